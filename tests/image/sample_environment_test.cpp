/*
 * Checks a generated scene of sky, sun, pillar and checkered ground in two ways: by asking
 * SampleEnvironmentRadiance for the light along a direction, and by reading the texels of the cube
 * cross that MakeSampleEnvironment renders. CrossFaceCell, CrossCellHoldsFace and
 * CrossTexelDirection link the two, from face to cell and from texel to direction. Most scene
 * checks use ratios and wide bounds, so they hold the look of the scene without fixing its exact
 * colours.
 */
#include "image/sample_environment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/cube_cross_layout.h"
#include "image/float_image.h"

namespace {

// Gives a unit vector for angles in radians: azimuth turns from +x towards +y, and elevation rises
// from the xy plane to +z.
Vec3 FromAngles(double azimuth, double elevation) {
  return Vec3(static_cast<float>(std::cos(azimuth) * std::cos(elevation)),
              static_cast<float>(std::sin(azimuth) * std::cos(elevation)),
              static_cast<float>(std::sin(elevation)));
}

struct Color {
  float r, g, b;
  // The weights add up to 1, so a grey has its channel value as luminance.
  double Luminance() const { return 0.299 * r + 0.587 * g + 0.114 * b; }
};

// The default blur is far narrower than a texel, which spans about 2 / 64 = 0.03 on a face of 64,
// so edges in the scene stay sharp.
Color At(const Vec3& d, double blur = 1e-4) {
  float c[3];
  SampleEnvironmentRadiance(d, blur, c);
  return {c[0], c[1], c[2]};
}

constexpr double kDeg = 3.141592653589793 / 180.0;

TEST(SampleEnvironment, CrossHasTheLoaderLayoutWithBlackUnusedCells) {
  FloatImage cross;
  // The cross is three cells wide and four high, 3 x 16 = 48 by 4 x 16 = 64 texels, so dividing x
  // and y by 16 gives the cell.
  ASSERT_EQ(MakeSampleEnvironment(cross, 16, 2), 1);
  ASSERT_EQ(cross.m_width, 48);
  ASSERT_EQ(cross.m_height, 64);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 48; ++x) {
      const float* p = cross.Pixel(y, x);
      if (CrossCellHoldsFace(x / 16, y / 16)) {
        for (int c = 0; c < 3; ++c) {
          ASSERT_TRUE(std::isfinite(p[c]) && p[c] > 0.0f) << "x " << x << " y " << y;
        }
      } else {
        ASSERT_EQ(p[0], 0.0f) << "x " << x << " y " << y;
        ASSERT_EQ(p[1], 0.0f);
        ASSERT_EQ(p[2], 0.0f);
      }
    }
  }
}

TEST(SampleEnvironment, TexelsShowTheSceneAlongTheirDirectionForAnyThreadCount) {
  const int n = 12;
  FloatImage one, three;
  ASSERT_EQ(MakeSampleEnvironment(one, n, 1), 1);
  ASSERT_EQ(MakeSampleEnvironment(three, n, 3), 1);
  // The split into threads may not change even the last bit. Comparing everything as one block
  // relies on the rows lying contiguously from m_rows[0].
  ASSERT_EQ(std::memcmp(one.m_rows[0], three.m_rows[0], one.FloatCount() * sizeof(float)), 0);
  for (int f = 0; f < kCrossFaceCount; ++f) {
    const CrossCell cell = CrossFaceCell(f);
    // Two opposite corners and a texel near the centre; column and row differ in each, so a
    // transposed face shows.
    for (int t : {0, 5, 11}) {
      SCOPED_TRACE(testing::Message() << "face " << f << " texel " << t);
      const Vec3 d = CrossTexelDirection(cell, t, 11 - t, n);
      const double len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
      float expected[3];
      // A face spans 2 units over n texels, so a texel at distance len covers an angle of about 2
      // / (n * len), or 0.17 for n = 12 and a len of 1. The exact comparison below needs the very
      // blur that the renderer uses.
      SampleEnvironmentRadiance(d, 2.0 / (n * len), expected);
      const float* p = one.Pixel(cell.row * n + 11 - t, cell.column * n + t);
      EXPECT_EQ(p[0], expected[0]);
      EXPECT_EQ(p[1], expected[1]);
      EXPECT_EQ(p[2], expected[2]);
    }
  }
}

TEST(SampleEnvironment, SunIsASmallDiscThousandsOfTimesBrighterThanTheSky) {
  const int n = 64;
  FloatImage cross;
  ASSERT_EQ(MakeSampleEnvironment(cross, n), 1);
  int bestX = 0, bestY = 0;
  float best = 0.0f;
  std::vector<float> sky;
  for (int y = 0; y < cross.m_height; ++y) {
    for (int x = 0; x < cross.m_width; ++x) {
      const float g = cross.Pixel(y, x)[1];
      if (g > best) {
        best = g;
        bestX = x;
        bestY = y;
      }
      // Half of the cross holds no face and is black; counting those texels would pull the median
      // down towards 0.
      if (CrossCellHoldsFace(x / n, y / n)) sky.push_back(g);
    }
  }
  // nth_element puts just the middle value in its sorted place, which is enough for the median. It
  // reorders sky, but the count of bright texels below doesn't depend on order.
  std::nth_element(sky.begin(), sky.begin() + sky.size() / 2, sky.end());
  const float median = sky[sky.size() / 2];
  EXPECT_GT(median, 0.1f);
  EXPECT_LT(median, 1.2f);
  EXPECT_GT(best / median, 1000.0f);
  // The brightest texel looks at the sun: within its radius and one texel.
  const Vec3 d = CrossTexelDirection(CrossCell{bestX / n, bestY / n}, bestX % n, bestY % n, n);
  const Vec3 sun = FromAngles(kSampleSunAzimuth, kSampleSunElevation);
  // sun already has length 1, so only the length of d is divided out.
  const double cosAngle = (d.x * sun.x + d.y * sun.y + d.z * sun.z) /
                          std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  // Rounding can push the cosine slightly above 1, where acos gives NaN, hence the cap.
  EXPECT_LT(std::acos(std::min(cosAngle, 1.0)), kSampleSunRadius + 2.0 / n);
  // Most of the sky is far below the sun: only a few texels are that bright.
  int bright = 0;
  for (float v : sky) bright += v > 1000.0f ? 1 : 0;
  EXPECT_GE(bright, 1);
  EXPECT_LT(bright, 40);
}

TEST(SampleEnvironment, DefaultViewShowsTheLandmarkButNotTheSun) {
  // The default camera looks along +x with about 86 x 70 degrees of view.
  for (double az = -45.0; az <= 45.0; az += 1.0) {
    for (double el = -36.0; el <= 36.0; el += 1.0) {
      const Color c = At(FromAngles(az * kDeg, el * kDeg));
      ASSERT_LT(std::max({c.r, c.g, c.b}), 5.0f) << "az " << az << " el " << el;
    }
  }
  const Color pillar = At(FromAngles(0.0, 5.0 * kDeg));
  EXPECT_GT(pillar.r, 3.0f * pillar.g);
  EXPECT_GT(pillar.r, 3.0f * pillar.b);
  for (double az : {-6.0, 6.0}) {
    SCOPED_TRACE(az);
    const Color beside = At(FromAngles(az * kDeg, 5.0 * kDeg));
    EXPECT_GT(beside.b, beside.r);  // sky, not pillar
  }
  // A turn to the sun's azimuth finds it.
  EXPECT_GT(At(FromAngles(kSampleSunAzimuth, kSampleSunElevation)).g, 4000.0f);
}

TEST(SampleEnvironment, SkyIsDeeperBlueAtTheZenithThanAtTheHorizon) {
  const double away = kSampleSunAzimuth - 3.141592653589793;  // no sun glow
  const Color high = At(FromAngles(away, 80.0 * kDeg));
  const Color low = At(FromAngles(away, 5.0 * kDeg));
  EXPECT_LT(high.Luminance(), low.Luminance());
  // Blue over red measures the hue apart from the brightness, which differs between the two
  // heights as well.
  EXPECT_GT(high.b / high.r, 1.5f * (low.b / low.r));
  // The horizon: the ground just below is darker than the sky just above.
  EXPECT_LT(At(FromAngles(away, -1.0 * kDeg)).Luminance(), 0.8 * At(FromAngles(away, 1.0 * kDeg)).Luminance());
}

TEST(SampleEnvironment, GroundIsACheckerOfUnitSquares) {
  // Directions to ground points one unit below the eye: squares (0,0) and
  // (-1,-1) share a colour, (1,0) and (0,1) have the other one. Pairs at equal
  // distances see the same haze.
  const Color a = At(Vec3(0.5f, 0.5f, -1.0f));
  const Color b = At(Vec3(1.5f, 0.5f, -1.0f));
  const Color c = At(Vec3(0.5f, 1.5f, -1.0f));
  const Color d = At(Vec3(-0.5f, -0.5f, -1.0f));
  EXPECT_NEAR(a.Luminance(), d.Luminance(), 0.01 * a.Luminance());
  EXPECT_NEAR(b.Luminance(), c.Luminance(), 0.01 * b.Luminance());
  // Larger over smaller, so it doesn't matter which of the squares is the light one.
  const double ratio = std::max(a.Luminance(), b.Luminance()) / std::min(a.Luminance(), b.Luminance());
  EXPECT_GT(ratio, 2.0);
}

TEST(SampleEnvironment, RejectsFaceSizesOutsideTheRange) {
  for (int size : {0, -3, kMaxCrossFaceSize + 1}) {
    SCOPED_TRACE(size);
    FloatImage cross;
    // The image starts with pixels, which shows that a refusal also clears what it held before.
    cross.Allocate(6, 8);
    EXPECT_EQ(MakeSampleEnvironment(cross, size), 0);
    EXPECT_EQ(cross.m_rows, nullptr);
    EXPECT_EQ(cross.m_width, 0);
  }
}

TEST(SampleEnvironment, DegenerateDirectionIsBlack) {
  // A zero vector can't be normalised. Comparing with 0 also rules out NaN, which equals nothing.
  const Color c = At(Vec3(0, 0, 0));
  EXPECT_EQ(c.r, 0.0f);
  EXPECT_EQ(c.g, 0.0f);
  EXPECT_EQ(c.b, 0.0f);
}

}  // namespace
