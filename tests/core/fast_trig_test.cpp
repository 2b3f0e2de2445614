/*
 * Measures fast_trig::Atan2 against the double std::atan2 in units of float spacing, then pins its
 * results on the axes, at the origin and for NaN.
 */
#include "core/fast_trig.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

// Distance in float ulps between a float and the exact (double) value.
double UlpError(float got, double exact) {
  // The unit is the gap from the nearest float to the next larger magnitude. The error is taken
  // from the unrounded value, so even a correctly rounded result can score up to about half a
  // unit.
  const float near = static_cast<float>(exact);
  const double ulp = std::nextafter(std::fabs(near), INFINITY) - std::fabs(near);
  return std::fabs(got - exact) / ulp;
}

TEST(FastAtan2, WithinThreeUlpsOverAllQuadrants) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> component(-10.0f, 10.0f);
  double worst = 0.0;
  for (int i = 0; i < 200000; ++i) {
    const float y = component(rng), x = component(rng);
    worst = std::max(worst, UlpError(fast_trig::Atan2(y, x), std::atan2(double{y}, double{x})));
  }
  EXPECT_LE(worst, 3.0);
}

TEST(FastAtan2, ExactOnAxesAndNanPropagates) {
  EXPECT_EQ(fast_trig::Atan2(0.0f, 5.0f), 0.0f);
  EXPECT_EQ(fast_trig::Atan2(5.0f, 0.0f), 1.5707964f);
  EXPECT_EQ(fast_trig::Atan2(-5.0f, 0.0f), -1.5707964f);
  EXPECT_EQ(fast_trig::Atan2(0.0f, -5.0f), 3.1415927f);
  EXPECT_EQ(fast_trig::Atan2(0.0f, 0.0f), 0.0f);
  EXPECT_TRUE(std::isnan(fast_trig::Atan2(std::nanf(""), 1.0f)));
  EXPECT_TRUE(std::isnan(fast_trig::Atan2(1.0f, std::nanf(""))));
}

}  // namespace
