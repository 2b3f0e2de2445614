// 24-bit BMP files: the two headers and the pixel block of an uncompressed
// bottom-up DIB, read and written as they lie in the file. ByteImage keeps
// its pictures in this form and the Direct3D utility library loads its
// textures from it, so the reader lives here, below both.
//
// Conventions: rows are 3 bytes a pixel (blue, green, red), padded to a
// multiple of 4 bytes, the picture's bottom row first. Files are read front
// to back, never seeked, so a pipe or FIFO reads like a file.
// Held by tests/platform/gdi/bmp_file_test.cpp.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

#include "platform/api/wingdi.h"

constexpr int kBmpHeaderBytes = 54;

// Reads the 14-byte file header and the 40-byte info header, then seeks to the
// pixel data. 1 success, 0 failure.
int ReadBmpHeaders(FILE* file, BITMAPINFOHEADER& info);
// The 14-byte file header and the 40-byte info header of a file for `info`.
void BuildBmpHeaders(const BITMAPINFOHEADER& info, unsigned char out[kBmpHeaderBytes]);
// Writes them. 1 success, 0 failure.
int WriteBmpHeaders(const BITMAPINFOHEADER& info, FILE* file);

// Bytes of one padded row of a 24-bit picture `width` pixels wide.
constexpr long long Bmp24Stride(long long width) { return (3 * width + 3) & ~3LL; }

// The checks made of the 54 header bytes before a pixel is read: a positive
// size, 24 bits, no compression, and (when `fileSize`, the whole file's, is
// not -1) pixel data the file can hold. Empty when they pass, else the
// reason; *info gets the info header either way.
std::string CheckBmpHeaders(const unsigned char headers[kBmpHeaderBytes], long long fileSize,
                            BITMAPINFOHEADER* info);

enum class Bmp24Read {
  Ok,
  Unusable,    // no such file, headers cut short, or not an uncompressed 24-bit bottom-up picture
  PixelsLost,  // the headers were usable but the pixels could not all be read
};

// A file's bytes front to back: up to n bytes into dst, 0 at the end.
using BmpByteSource = std::function<std::size_t(void* dst, std::size_t n)>;

// Reads an uncompressed 24-bit bottom-up BMP from `read`; `fileSize` is the
// whole file's size, -1 when it cannot be told (a pipe). Once the headers are
// found usable, and the file holds as many bytes as they declare,
// `block(width, height)` is asked for stride × height bytes (nullptr when it
// cannot give them: PixelsLost), which are filled with the pixel rows as
// stored: from bfOffBits on, an offset inside the headers taking their last
// bytes first as a seek back would. *reason says why on failure.
template <class Block>
Bmp24Read ReadBmp24From(const BmpByteSource& read, long long fileSize, BITMAPINFOHEADER& info, Block&& block,
                        std::string* reason = nullptr);
// The same from a file (a FIFO or /dev/stdin as well).
template <class Block>
Bmp24Read ReadBmp24(const char* path, BITMAPINFOHEADER& info, Block&& block, std::string* reason = nullptr);

namespace bmp_file_detail {
// The checks and reads of ReadBmp24From, apart from the allocation.
struct Headers {
  unsigned char bytes[kBmpHeaderBytes];
  std::size_t offset = 0;  // bfOffBits
};
Bmp24Read ReadBmp24Headers(const BmpByteSource& read, long long fileSize, BITMAPINFOHEADER& info, Headers& headers,
                           std::string& reason);
Bmp24Read ReadBmp24Pixels(const BmpByteSource& read, const BITMAPINFOHEADER& info, const Headers& headers,
                          void* pixels, std::string& reason);
// Opens `path` with its size (-1 when not a regular file); null with the reason.
FILE* OpenBmpFile(const char* path, long long& size, std::string& reason);
}  // namespace bmp_file_detail

template <class Block>
Bmp24Read ReadBmp24From(const BmpByteSource& read, long long fileSize, BITMAPINFOHEADER& info, Block&& block,
                        std::string* reason) {
  std::string unused;
  std::string& why = reason ? *reason : unused;
  bmp_file_detail::Headers headers;
  const Bmp24Read result = bmp_file_detail::ReadBmp24Headers(read, fileSize, info, headers, why);
  if (result != Bmp24Read::Ok) return result;
  void* pixels = block(static_cast<int>(info.biWidth), static_cast<int>(info.biHeight));
  if (!pixels) {
    why = "not enough memory for the picture";
    return Bmp24Read::PixelsLost;
  }
  return bmp_file_detail::ReadBmp24Pixels(read, info, headers, pixels, why);
}

template <class Block>
Bmp24Read ReadBmp24(const char* path, BITMAPINFOHEADER& info, Block&& block, std::string* reason) {
  std::string unused;
  std::string& why = reason ? *reason : unused;
  long long size = -1;
  FILE* file = bmp_file_detail::OpenBmpFile(path, size, why);
  if (!file) return Bmp24Read::Unusable;
  const BmpByteSource read = [file](void* dst, std::size_t n) { return std::fread(dst, 1, n, file); };
  const Bmp24Read result = ReadBmp24From(read, size, info, block, &why);
  std::fclose(file);
  return result;
}
