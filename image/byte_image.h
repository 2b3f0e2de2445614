// ByteImage: a 24-bit bottom-up Windows DIB with its own BMP info header.
//
// Conventions: 3 bytes per pixel in the order blue, green, red; rows padded to
// a multiple of 4 bytes (`m_stride`); all rows in one block, row 0 first in
// memory and in a BMP file, which DIB functions show as the bottom row of the
// picture. Held by tests/image/byte_image_test.cpp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

#include "platform/gdi/wingdi.h"

class ByteStream;

class ByteImage {
 public:
  ByteImage() = default;
  ~ByteImage();
  ByteImage(const ByteImage&) = delete;
  ByteImage& operator=(const ByteImage&) = delete;

  // Keeps pixels and header when the size is unchanged; otherwise frees and
  // allocates uninitialised rows. A zero or negative size leaves the image
  // empty, and so does a failed or overflowing allocation.
  void Allocate(int width, int height);
  void Free();
  BYTE* Bits() const { return m_rows ? m_rows[0] : nullptr; }
  void SetStandardHeader();

  int LoadBmp(const char* path);  // 1 success, 0 failure
  // The same reader over a stream, read front to back without seeking;
  // *failure gets a short reason on failure. The image is untouched when the
  // headers cannot be used and empty after any later failure.
  int ReadBmp(ByteStream& stream, std::string* failure = nullptr);
  // 1 success, 0 failure with *error = "PATH: reason". Written through
  // AtomicFileWriter: a failed save keeps the previous file.
  int SaveBmp(const char* path, std::string* error = nullptr) const;

  // Bilinear samplers of the panorama view.
  void SampleCentered(float x, float y, BYTE out[3]) const;
  void SampleWrapped(float x, float y, BYTE out[3]) const;

  // Halves the image by averaging 2 × 2 blocks (rounding down).
  void Downsample2x();
  // Exchanges every member with `other`.
  void Swap(ByteImage& other);

  BYTE** m_rows = nullptr;
  int m_width = 0;
  int m_height = 0;
  int m_stride = 0;
  BITMAPINFOHEADER m_header{};
};

// The checks ByteImage::ReadBmp makes of the 54 header bytes before it reads
// a pixel: a positive size, 24 bits, no compression, and (when `fileSize`,
// the whole file's, is not -1) pixel data the file can hold. Empty when they
// pass, else the reason; *info gets the info header either way.
std::string CheckBmpHeaders(const unsigned char headers[54], long long fileSize, BITMAPINFOHEADER* info);

// The 14-byte file header and the 40-byte info header of a file for `info`.
constexpr int kBmpHeaderBytes = 54;
void BuildBmpHeaders(const BITMAPINFOHEADER& info, unsigned char out[kBmpHeaderBytes]);
