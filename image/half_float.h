// IEEE 754 binary16 from binary32, rounded to nearest even.
//
// Conventions: finite values beyond the largest half (65504) become 65504 of
// their sign rather than infinity, so a very bright sun stays a finite light;
// infinities stay infinite and NaN stays NaN. Held by
// tests/image/half_float_test.cpp.
#pragma once

#include <cstdint>

std::uint16_t HalfFromFloat(float f);
float FloatFromHalf(std::uint16_t h);
