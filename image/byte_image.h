// ByteImage: a 24-bit bottom-up Windows DIB with its own BMP info header.
//
// Conventions: 3 bytes per pixel in the order blue, green, red; rows padded to
// a multiple of 4 bytes (`m_stride`); all rows in one block, row 0 first in
// memory and in a BMP file, which DIB functions show as the bottom row of the
// picture. Held by tests/image/byte_image_test.cpp.
#pragma once

#include <cstddef>
#include <cstdio>

#include "core/bgr_pixels.h"
#include "platform/gdi/bmp_file.h"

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
  int SaveBmp(const char* path) const;  // 1 success, 0 failure

  // The pixels as the bilinear sampler reads them (core/bilinear_sampler.h).
  BgrPixels Pixels() const { return BgrPixels{Bits(), m_width, m_height, m_stride}; }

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
