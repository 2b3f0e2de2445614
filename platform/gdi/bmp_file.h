// 24-bit BMP files: the two headers and the pixel block of an uncompressed
// bottom-up DIB, read and written as they lie in the file. ByteImage keeps
// its pictures in this form and the Direct3D utility library loads its
// textures from it, so the reader lives here, below both.
//
// Conventions: rows are 3 bytes a pixel (blue, green, red), padded to a
// multiple of 4 bytes, the picture's bottom row first.
// Held by tests/platform/gdi/bmp_file_test.cpp.
#pragma once

#include <cstdio>

#include "platform/api/wingdi.h"

// Reads the 14-byte file header and the 40-byte info header, then seeks to the
// pixel data. 1 success, 0 failure.
int ReadBmpHeaders(FILE* file, BITMAPINFOHEADER& info);
// Writes the 14-byte file header and the 40-byte info header. 1 success, 0 failure.
int WriteBmpHeaders(const BITMAPINFOHEADER& info, FILE* file);

// Bytes of one padded row of a 24-bit picture `width` pixels wide.
constexpr long long Bmp24Stride(long long width) { return (3 * width + 3) & ~3LL; }

enum class Bmp24Read {
  Ok,
  Unusable,    // no such file, headers cut short, or not an uncompressed 24-bit bottom-up picture
  PixelsLost,  // the headers were usable but the pixels could not all be read
};

// Reads an uncompressed 24-bit bottom-up BMP file. Once the headers are found
// usable, and the file holds as many bytes as they declare, `block(width,
// height)` is asked for stride × height bytes (nullptr when it cannot give
// them: PixelsLost), which are filled with the pixel rows as stored.
template <class Block>
Bmp24Read ReadBmp24(const char* path, BITMAPINFOHEADER& info, Block&& block);

namespace bmp_file_detail {
// The checks and reads of ReadBmp24, apart from the allocation.
FILE* OpenBmp24(const char* path, BITMAPINFOHEADER& info, Bmp24Read& failure);
Bmp24Read ReadBmp24Pixels(FILE* file, const BITMAPINFOHEADER& info, void* pixels);
}  // namespace bmp_file_detail

template <class Block>
Bmp24Read ReadBmp24(const char* path, BITMAPINFOHEADER& info, Block&& block) {
  Bmp24Read failure = Bmp24Read::Unusable;
  FILE* file = bmp_file_detail::OpenBmp24(path, info, failure);
  if (!file) return failure;
  void* pixels = block(static_cast<int>(info.biWidth), static_cast<int>(info.biHeight));
  if (!pixels) {
    std::fclose(file);
    return Bmp24Read::PixelsLost;
  }
  return bmp_file_detail::ReadBmp24Pixels(file, info, pixels);
}
