#include "camera/angles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.141592653589793;

TEST(AnglesFromDirection, AxesAndSpecialVectors) {
  struct Case {
    Vec3 v;
    float azimuth, elevation;
  };
  const Case cases[] = {
      {Vec3(1, 0, 0), 0.0f, 0.0f},
      {Vec3(-1, 0, 0), 3.1415927f, 0.0f},  // pi, not -pi
      {Vec3(0, 1, 0), 1.5707964f, 0.0f},
      {Vec3(0, -2, 0), -1.5707964f, 0.0f},
      {Vec3(0, 0, 3), 0.0f, 1.5707964f},
      {Vec3(0, 0, -1), 0.0f, -1.5707964f},
      {Vec3(0, 0, 0), 0.0f, 0.0f},
      {Vec3(-1, -0.0f, 0), 3.1415927f, 0.0f},
      {Vec3(2, 2, 0), 0.78539819f, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.v.x << " " << c.v.y << " " << c.v.z);
    const DirectionAngles a = AnglesFromDirection(c.v);
    EXPECT_EQ(a.azimuth, c.azimuth);
    EXPECT_EQ(a.elevation, c.elevation);
  }
}

TEST(AnglesFromDirection, NanGivesNan) {
  const float nan = std::nanf("");
  const DirectionAngles a = AnglesFromDirection(Vec3(nan, 0.0f, 1.0f));
  EXPECT_TRUE(std::isnan(a.azimuth));
  EXPECT_TRUE(std::isnan(a.elevation));
}

TEST(AnglesFromDirection, InvertsSetFromAnglesOnRandomDirections) {
  std::mt19937 rng(20261222);
  std::uniform_real_distribution<float> azimuth(-3.1f, 3.1f);
  std::uniform_real_distribution<float> elevation(-1.55f, 1.55f);
  std::uniform_real_distribution<float> length(0.01f, 100.0f);
  for (int i = 0; i < 2000; ++i) {
    const float a = azimuth(rng), b = elevation(rng);
    Vec3 v;
    v.SetFromAngles(a, b);
    v.Scale(length(rng));
    const DirectionAngles back = AnglesFromDirection(v);
    SCOPED_TRACE(testing::Message() << a << " " << b);
    // Rounding v's components to float moves the direction by about 1e-7
    // rad; the float atan2 adds at most 3 ulps of pi (8e-7). 2e-6 covers both.
    EXPECT_NEAR(back.azimuth, a, 2e-6);
    EXPECT_NEAR(back.elevation, b, 2e-6);
  }
}

TEST(FovFromOtherAxis, DefaultViewGivesTheVerticalFieldOfView) {
  const float fovY = static_cast<float>(FovFromOtherAxis(1.4959965f, 320.0f, 240.0f));
  EXPECT_NEAR(fovY, 1.2159357f, 1e-6);
  EXPECT_EQ(std::round(fovY * 180.0 / kPi * 100.0) / 100.0, 69.67);
  // And back: the horizontal one from the vertical one.
  EXPECT_NEAR(FovFromOtherAxis(fovY, 240.0f, 320.0f), 1.4959965, 1e-6);
  EXPECT_DOUBLE_EQ(FovFromOtherAxis(1.0f, 100.0f, 100.0f), 1.0);
}


TEST(FovFromOtherAxis, GivesTheStartingVerticalFieldOfView) {
  EXPECT_EQ(static_cast<float>(FovFromOtherAxis(1.4959965f, 320.0f, 240.0f)), 1.2159357f);
}

TEST(FovFromOtherAxis, NinetyDegreesAcrossFourByThreeIsSeventyThreePointSevenFour) {
  double y = FovFromOtherAxis(static_cast<float>(90.0 * kPi / 180.0), 320.0f, 240.0f);
  EXPECT_NEAR(y * 180.0 / kPi, 73.7398, 1e-4);
}

TEST(FovFromOtherAxis, MirroredCallsUndoEachOther) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> fov(0.01f, 2.5f), size(160.0f, 1280.0f);
  for (int i = 0; i < 200; ++i) {
    float a = fov(random), w = size(random), h = size(random);
    float b = static_cast<float>(FovFromOtherAxis(a, w, h));
    // b is rounded to float (half an ulp, 1.2e-7 near 2); the way back scales that error by at
    // most the 8:1 aspect ratio, so 2e-6 leaves room.
    EXPECT_NEAR(FovFromOtherAxis(b, h, w), a, 2e-6) << a << " " << w << " " << h;
  }
}

}  // namespace
