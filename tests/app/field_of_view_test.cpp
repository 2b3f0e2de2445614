#include "app/field_of_view.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.141592653589793;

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
