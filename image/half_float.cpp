// binary32 <-> binary16; conventions in half_float.h.
#include "image/half_float.h"

#include <cstring>

std::uint16_t HalfFromFloat(float f) {
  std::uint32_t x;
  std::memcpy(&x, &f, 4);
  const std::uint16_t sign = static_cast<std::uint16_t>((x >> 16) & 0x8000u);
  const std::uint32_t a = x & 0x7FFFFFFFu;
  if (a > 0x7F800000u) return static_cast<std::uint16_t>(sign | 0x7E00u);  // NaN
  if (a == 0x7F800000u) return static_cast<std::uint16_t>(sign | 0x7C00u);
  if (a >= 0x477FF000u) return static_cast<std::uint16_t>(sign | 0x7BFFu);  // rounds past 65504
  if (a < 0x38800000u) {
    // Subnormal half (or zero): the value in units of 2^-24, rounded to even.
    if (a < 0x33000000u) return sign;  // below half the smallest subnormal
    const std::uint32_t mant = (a & 0x007FFFFFu) | 0x00800000u;
    const int shift = 126 - static_cast<int>(a >> 23);  // 14 .. 24
    std::uint32_t h = mant >> shift;
    const std::uint32_t rest = mant & ((1u << shift) - 1u), halfway = 1u << (shift - 1);
    if (rest > halfway || (rest == halfway && (h & 1u))) ++h;
    return static_cast<std::uint16_t>(sign | h);
  }
  // Normal: rebias the exponent, round the 13 dropped bits to even.
  std::uint32_t h = ((a >> 13) - ((127u - 15u) << 10));
  const std::uint32_t rest = a & 0x1FFFu;
  if (rest > 0x1000u || (rest == 0x1000u && (h & 1u))) ++h;
  return static_cast<std::uint16_t>(sign | h);
}

float FloatFromHalf(std::uint16_t h) {
  const std::uint32_t sign = (h & 0x8000u) << 16;
  const std::uint32_t exp = (h >> 10) & 0x1Fu, mant = h & 0x3FFu;
  std::uint32_t x;
  if (exp == 0x1Fu) {
    x = sign | 0x7F800000u | (mant << 13);
  } else if (exp != 0) {
    x = sign | ((exp + 112u) << 23) | (mant << 13);
  } else if (mant == 0) {
    x = sign;
  } else {
    // Subnormal: normalise.
    int e = -1;
    std::uint32_t m = mant;
    do {
      ++e;
      m <<= 1;
    } while (!(m & 0x400u));
    x = sign | ((112u - e) << 23) | ((m & 0x3FFu) << 13);
  }
  float f;
  std::memcpy(&f, &x, 4);
  return f;
}
