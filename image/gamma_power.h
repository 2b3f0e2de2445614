// The gamma power of the layer encoding: FloatImage::Power(e) for the two
// gamma exponents, equal to it bit for bit but several times faster, with an
// AVX2 or AVX-512 path where the processor has one. Held by tests/image/gamma_power_test.cpp.
#pragma once

#include <cstddef>

#include "image/float_image.h"

// Gamma exponents: the nearest double to 1 / 2.2, and 2.2.
constexpr double kGammaEncode = 0.45454545454545453;
constexpr double kGammaDecode = 2.2;

// FloatImage::Power(e), bit for bit: for the two gamma exponents, positive
// normal values below 1 (the whole range of a normalised map) take a
// table-driven pow whose result is accepted only when it lies far from a float
// rounding boundary; everything else and every other exponent takes std::pow.
void GammaPower(FloatImage& image, double e);
// The same over `count` values in place.
void GammaPowerValues(float* values, std::size_t count, double e);
// GammaPowerValues(values, count, kGammaEncode), and linear[i] = the encoded
// values[i] raised to kGammaDecode as GammaPowerValues gives it, for little
// more than the price of the first: what the halving of a mip level needs.
void GammaEncodeAndDecode(float* values, float* linear, std::size_t count);
// The same for one value.
float GammaPowerValue(float x, double e);

namespace gamma_power_testing {
// Keeps the paths to vectors of at most `bits` bits (512: any, 256: AVX2,
// 0: none), so that each path can be compared on one machine.
void LimitVectorWidth(int bits);
}  // namespace gamma_power_testing
