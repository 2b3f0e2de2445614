#include "image/half_float.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

float Bits(std::uint32_t b) {
  float f;
  std::memcpy(&f, &b, 4);
  return f;
}

TEST(HalfFloat, RoundsToNearestEvenAndKeepsBrightValuesFinite) {
  struct Case {
    float in;
    std::uint16_t out;
  };
  const Case cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {0.5f, 0x3800},
      {65504.0f, 0x7BFF},
      {65519.0f, 0x7BFF},  // rounds down to the largest half
      {65520.0f, 0x7BFF},  // would round to infinity: kept at the largest
      {1e6f, 0x7BFF},
      {-1e9f, 0xFBFF},
      {std::numeric_limits<float>::infinity(), 0x7C00},
      {Bits(0x3F801000), 0x3C00},  // 1 + 2^-11: a tie, to the even 1.0
      {Bits(0x3F803000), 0x3C02},  // 1 + 3 * 2^-11: a tie, to the even 1 + 2^-9
      {Bits(0x3F801001), 0x3C01},  // just above the tie
      {Bits(0x33800000), 0x0001},  // 2^-24, the smallest subnormal
      {Bits(0x33000000), 0x0000},  // 2^-25: a tie, to the even 0
      {Bits(0x33C00000), 0x0002},  // 1.5 * 2^-24: a tie, to the even 2
      {Bits(0x38800000), 0x0400},  // 2^-14, the smallest normal
      {Bits(0x387FC000), 0x03FF},  // 1023 * 2^-24, the largest subnormal
      {Bits(0x387FF000), 0x0400},  // past the largest subnormal's half step: rounds up to a normal
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in);
    EXPECT_EQ(HalfFromFloat(c.in), c.out);
  }
  EXPECT_EQ(HalfFromFloat(std::numeric_limits<float>::quiet_NaN()) & 0x7C00, 0x7C00);
  EXPECT_NE(HalfFromFloat(std::numeric_limits<float>::quiet_NaN()) & 0x03FF, 0);
}

TEST(HalfFloat, EveryHalfSurvivesTheRoundTrip) {
  for (std::uint32_t h = 0; h < 0x10000; ++h) {
    const std::uint16_t half = static_cast<std::uint16_t>(h);
    const float f = FloatFromHalf(half);
    if (std::isnan(f)) {
      EXPECT_EQ(half & 0x7C00, 0x7C00);
      continue;
    }
    EXPECT_EQ(HalfFromFloat(f), half) << std::hex << h;
  }
  EXPECT_EQ(FloatFromHalf(0x3555), Bits(0x3EAAA000));  // 0.333251953125
  EXPECT_EQ(FloatFromHalf(0x0001), Bits(0x33800000));
}

}  // namespace
