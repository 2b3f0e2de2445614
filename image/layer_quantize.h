// The three 8-bit layers of a normalised, gamma-encoded value v (0 <= v < 1):
// fine = trunc(65536 v) & 0xFF, middle = min(255, trunc(4096 v) & 0xF0),
// coarse = trunc(256 v), so that trunc(65536 v) = 256 coarse + fine.
//
// Conventions: the byte image has the source's size and row order; red goes to
// byte 2 of a pixel, green to byte 1, blue to byte 0. Held by
// tests/image/layer_quantize_test.cpp.
#pragma once

#include <bit>
#include <cstdint>

class ByteImage;
class FloatImage;

// The upper clamp of normalised values, 1 - 17 * 2^-24 (bits 0x3F7FFFEF): it
// stays below 1 so that the coarse layer never exceeds 255.
inline constexpr float LayerMaxValue = std::bit_cast<float>(std::uint32_t{0x3F7FFFEF});

// n = trunc(scale * 256 * c); the byte is 255 if n > 255, else n & mask.
void QuantizeLayer(const FloatImage& src, ByteImage& dst, float scale, unsigned mask);
// The same without the saturation: the byte is n & mask.
void QuantizeLayerWrapped(const FloatImage& src, ByteImage& dst, float scale, unsigned mask);

// The three layers of one row of `width` pixels (red, green, blue floats) at
// once, as 32-bit DIB pixels (blue, green, red, 0): `fine` as
// QuantizeLayerWrapped(256, 0xFF), `middle` as QuantizeLayer(16, 0xF0),
// `coarse` as QuantizeLayer(1, 0xFF) give them, byte for byte.
void QuantizeLayerRow(const float* rgb, int width, std::uint32_t* fine, std::uint32_t* middle, std::uint32_t* coarse);
