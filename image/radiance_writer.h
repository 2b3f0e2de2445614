// Radiance RGBE picture writer: "#?RADIANCE", FORMAT=32-bit_rle_rgbe, an empty
// line, "-Y height +X width", then one scanline per image row, row 0 first.
//
// Conventions: scanlines are run-length coded (2, 2, hi, lo, four component
// streams) when asked and the width is 8..32767, else written flat. Held by
// tests/image/radiance_writer_test.cpp.
#pragma once

#include <string>

class FloatImage;

// Float to RGBE with the shared exponent of the largest channel; the mantissas
// are truncated, so the reader's added half restores the cell's centre.
// Negative and NaN channels count as 0; values beyond the RGBE range saturate.
void ColorToRgbe(const float color[3], unsigned char rgbe[4]);

// Writes the image through AtomicFileWriter; 1 success, 0 failure (empty
// image, unwritable path, short write) with *error = "PATH: reason".
int WriteHdr(const FloatImage& image, const char* path, bool runLength, std::string* error = nullptr);
