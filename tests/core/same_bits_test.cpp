/*
 * Checks that SameBits compares representations: a NaN matches itself, while 0.0f and -0.0f differ
 * although they compare equal.
 */
#include "core/same_bits.h"

#include <gtest/gtest.h>

#include <limits>

TEST(SameBits, ComparesTheBitsNotTheValues) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(SameBits(nan, nan));
  EXPECT_FALSE(SameBits(0.0f, -0.0f));
  EXPECT_TRUE(SameBits(1.5f, 1.5f));
  EXPECT_FALSE(SameBits(1.5f, 1.5000001f));
  EXPECT_TRUE(SameBits(7, 7));
}
