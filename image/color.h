// Radiance RGBE scanlines and pixel conversion.
//
// Conventions: an RGBE pixel is 4 bytes (red, green, blue mantissa, shared
// exponent); a scanline is read flat, in the old form with repeat markers
// (1, 1, 1, n), or in the run-length form that starts with (2, 2, hi, lo).
// Held by tests/image/color_test.cpp.
#pragma once

#include <cstddef>
#include <vector>

class ByteStream;

// Reads one scanline of `length` pixels into a float row (3 floats a pixel).
// 0, or -1 on bad or missing data.
int ReadScanline(float* row, int length, ByteStream& stream);
// The same through a buffer of the caller's (grown as needed) instead of the
// process-wide one, so that readers may run side by side on threads.
int ReadScanline(float* row, int length, ByteStream& stream, std::vector<unsigned char>& scratch);
// Passes over one scanline (decoded into `scratch`, not converted); 0 or -1.
int SkipScanline(int length, ByteStream& stream, std::vector<unsigned char>& scratch);
// Reads one scanline of `length` RGBE pixels in whichever form it is coded.
int ReadRgbeScanline(unsigned char* buffer, int length, ByteStream& stream);
// Reads `length` pixels in the old form (flat pixels and repeat markers).
int ReadOldRgbeScanline(unsigned char* buffer, int length, ByteStream& stream);
// (mantissa + 0.5) * 2^(E - 136) per channel; exponent 0 is black.
void RgbeToColor(const unsigned char rgbe[4], float color[3]);
// The process-wide scanline buffer: at least n bytes, or null when it cannot
// grow. It never shrinks and is never freed.
unsigned char* GetScratchBuffer(std::size_t n);

namespace color_testing {
// Lets run-length scanlines take the 512-bit conversion where the processor
// has it (the default) or keeps them to the narrower one, so that both can
// be compared on one machine.
void UseWideVectors(bool use);
}  // namespace color_testing
