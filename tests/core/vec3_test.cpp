#include "core/vec3.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

TEST(Vec3, LayoutIsThreeFloatsInOrder) {
  const Vec3 v(1.0f, 2.0f, 3.0f);
  float raw[3];
  std::memcpy(raw, &v, sizeof raw);
  EXPECT_EQ(raw[0], 1.0f);
  EXPECT_EQ(raw[1], 2.0f);
  EXPECT_EQ(raw[2], 3.0f);
  const Vec3 splat(2.5f);
  EXPECT_EQ(splat.x, 2.5f);
  EXPECT_EQ(splat.y, 2.5f);
  EXPECT_EQ(splat.z, 2.5f);
  const Vec3 zero;
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);
}

TEST(Vec3, AddAndSubtractAreComponentwiseInFloat) {
  Vec3 v(1.0f, 16777216.0f, -2.0f);
  v.Add(Vec3(0.5f, 1.0f, 4.0f));
  EXPECT_EQ(v.x, 1.5f);
  EXPECT_EQ(v.y, 16777216.0f);  // 2^24 + 1 rounds back in float
  EXPECT_EQ(v.z, 2.0f);
  v.Subtract(Vec3(1.5f, 16.0f, 3.0f));
  EXPECT_EQ(v.x, 0.0f);
  EXPECT_EQ(v.y, 16777200.0f);
  EXPECT_EQ(v.z, -1.0f);
}

TEST(Vec3, ScaleByDoubleKeepsTheFactorsPrecision) {
  const float a = 16777215.0f;  // 2^24 - 1
  // 1 + 2^-24 is no float (it would round to 1); in double the product
  // 2^24 - 2^-24 rounds to 2^24.
  Vec3 d(a, -a, 0.0f);
  d.Scale(1.0 + 1.0 / 16777216.0);
  EXPECT_EQ(d.x, 16777216.0f);
  EXPECT_EQ(d.y, -16777216.0f);
  Vec3 f(a, 0.0f, -a);
  f.Scale(1.5f);
  EXPECT_EQ(f.x, 25165822.0f);  // 25165822.5 rounded to float
  EXPECT_EQ(f.y, 0.0f);
  EXPECT_EQ(f.z, -25165822.0f);
}

TEST(Vec3, DotSumsInDouble) {
  // In float 2^24 + 1 - 2^24 would give 0; in double it gives 1.
  const Vec3 a(16777216.0f, 1.0f, -16777216.0f);
  const Vec3 b(1.0f, 1.0f, 1.0f);
  EXPECT_EQ(a.Dot(b), 1.0);
  EXPECT_EQ(Vec3(1.0f, 2.0f, 3.0f).LengthSquared(), 14.0);
}

TEST(Vec3, NormalizeEdgeCases) {
  Vec3 zero(0.0f, 0.0f, 0.0f);
  EXPECT_EQ(zero.Normalize(), 0.0);
  EXPECT_EQ(zero.x, 0.0f);
  EXPECT_EQ(zero.y, 0.0f);
  EXPECT_EQ(zero.z, 0.0f);

  Vec3 z2(0.0f, 0.0f, 2.0f);
  EXPECT_EQ(z2.Normalize(), 2.0);
  EXPECT_EQ(z2.x, 0.0f);
  EXPECT_EQ(z2.z, 1.0f);

  // 0.6^2 + 0.8^2 in double from the floats is not exactly 1, but (1, 0, 0)
  // is: it must come back untouched with 1.0.
  Vec3 unit(1.0f, 0.0f, 0.0f);
  EXPECT_EQ(unit.Normalize(), 1.0);
  EXPECT_EQ(unit.x, 1.0f);

  Vec3 v(3.0f, 4.0f, 12.0f);
  EXPECT_EQ(v.Normalize(), 13.0);
  EXPECT_EQ(v.x, static_cast<float>(3.0 * (1.0 / 13.0)));
  EXPECT_EQ(v.y, static_cast<float>(4.0 * (1.0 / 13.0)));
  EXPECT_EQ(v.z, static_cast<float>(12.0 * (1.0 / 13.0)));
}

TEST(Vec3, CrossOfUpAndForwardIsScreenRight) {
  Vec3 up(0.0f, 0.0f, 1.0f);
  up.Cross(Vec3(1.0f, 0.0f, 0.0f));
  EXPECT_EQ(up.x, 0.0f);
  EXPECT_EQ(up.y, 1.0f);
  EXPECT_EQ(up.z, 0.0f);

  // An asymmetric pair catches swapped terms: (1,2,3) x (4,5,6) = (-3,6,-3).
  Vec3 a(1.0f, 2.0f, 3.0f);
  a.Cross(Vec3(4.0f, 5.0f, 6.0f));
  EXPECT_EQ(a.x, -3.0f);
  EXPECT_EQ(a.y, 6.0f);
  EXPECT_EQ(a.z, -3.0f);
}

TEST(Vec3, CrossIsComputedInDouble) {
  // y*v.z - v.y*z = 4097*4097 - 4096*4098 = 1 exactly in double; in float
  // both products round to the same value and the difference is 0.
  Vec3 a(0.0f, 4097.0f, 4098.0f);
  a.Cross(Vec3(0.0f, 4096.0f, 4097.0f));
  EXPECT_EQ(a.x, 1.0f);
}

TEST(Vec3, SetFromAngles) {
  Vec3 v;
  v.SetFromAngles(0.0f, 0.0f);
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 0.0f);

  v.SetFromAngles(0.0f, 1.5707964f);
  EXPECT_NEAR(v.x, 0.0f, 1e-7);
  EXPECT_EQ(v.y, 0.0f);
  EXPECT_EQ(v.z, 1.0f);

  const float a = 0.7f, b = -0.3f;
  v.SetFromAngles(a, b);
  EXPECT_EQ(v.x, static_cast<float>(std::cos(double{a}) * std::cos(double{b})));
  EXPECT_EQ(v.y, static_cast<float>(std::sin(double{a}) * std::cos(double{b})));
  EXPECT_EQ(v.z, static_cast<float>(std::sin(double{b})));
}

}  // namespace
