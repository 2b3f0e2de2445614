// Portable float and pixel maps written by skyvue-cli decode.
//
// Conventions: a PFM ("PF", scale -1.0: little-endian) stores its bottom row
// first, so the float image's row 0 is written last and shows on top; a PPM
// (P6, maxval 255) stores the top row first, which is the byte image's last
// row (a bottom-up DIB), in red, green, blue. Held by
// tests/tools/portable_maps_test.cpp.
#pragma once

#include <string>

class ByteImage;
class FloatImage;

// 1 success, 0 failure (empty image, unwritable path, short write) with
// *error = "PATH: reason"; written through AtomicFileWriter.
int WritePfm(const FloatImage& image, const char* path, std::string* error = nullptr);
int WritePpm(const ByteImage& image, const char* path, std::string* error = nullptr);
