#include "image/ibl_cube_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

constexpr double kPi = 3.141592653589793;

// The face table both ways: a texel's centre direction lands on its own face
// at its own (u, v).
TEST(IblCubeGeometry, FaceDirectionAndCoordinatesAreInverse) {
  std::mt19937 random(15);
  std::uniform_real_distribution<float> uv(-0.999f, 0.999f);
  for (int face = 0; face < kIblFaceCount; ++face) {
    SCOPED_TRACE(face);
    for (int i = 0; i < 200; ++i) {
      const float u = uv(random), v = uv(random);
      float d[3], gu, gv;
      IblFaceDirection(face, u, v, d);
      ASSERT_EQ(IblFaceCoordinates(d, gu, gv), face);
      // Float division of components near 1: a few ulps.
      EXPECT_NEAR(gu, u, 1e-6);
      EXPECT_NEAR(gv, v, 1e-6);
    }
  }
}

// Spot checks against the Vulkan table: +X is sc = -rz, tc = -ry; -Z is
// sc = -rx, tc = -ry; +Y is sc = rx, tc = rz.
TEST(IblCubeGeometry, FollowsTheStandardFaceTable) {
  float u, v;
  const float right[3] = {1, 0.5f, -0.25f};
  EXPECT_EQ(IblFaceCoordinates(right, u, v), 0);
  EXPECT_FLOAT_EQ(u, 0.25f);
  EXPECT_FLOAT_EQ(v, -0.5f);
  const float front[3] = {0.5f, -0.25f, -1};
  EXPECT_EQ(IblFaceCoordinates(front, u, v), 5);
  EXPECT_FLOAT_EQ(u, -0.5f);
  EXPECT_FLOAT_EQ(v, 0.25f);
  const float up[3] = {0.5f, 1, 0.25f};
  EXPECT_EQ(IblFaceCoordinates(up, u, v), 2);
  EXPECT_FLOAT_EQ(u, 0.5f);
  EXPECT_FLOAT_EQ(v, 0.25f);
}

TEST(IblCubeGeometry, ViewerAndEngineFramesFollowTheReadmeFormula) {
  const double ahead[3] = {1, 0, 0}, rightward[3] = {0, 1, 0}, up[3] = {0, 0, 1};
  double e[3], back[3];
  IblEngineFromViewer(ahead, e);
  EXPECT_EQ(e[0], 0);
  EXPECT_EQ(e[1], 0);
  EXPECT_EQ(e[2], -1);  // in front is -Z
  IblEngineFromViewer(rightward, e);
  EXPECT_EQ(e[0], 1);  // to the right is +X
  IblEngineFromViewer(up, e);
  EXPECT_EQ(e[1], 1);  // up is +Y
  const double w[3] = {0.3, -0.7, 0.2};
  IblEngineFromViewer(w, e);
  IblViewerFromEngine(e, back);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], w[i]);
}

TEST(IblCubeGeometry, TurnBringsAzimuthDegToTheFrontAndInvertsExactly) {
  for (double degrees : {0.0, 33.0, 90.0, -90.0, 180.0, 270.0, 720.0 + 45.0}) {
    SCOPED_TRACE(degrees);
    const IblRotation r = IblRotationAboutUp(degrees);
    const double front[3] = {0, 0, -1};
    double src[3], w[3];
    IblRotate(r, front, src);
    IblViewerFromEngine(src, w);
    EXPECT_NEAR(std::atan2(w[1], w[0]), std::remainder(degrees * kPi / 180, 2 * kPi), 1e-12);
    double back[3];
    IblRotateInverse(r, src, back);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(back[i], front[i], 1e-15);
  }
  // Whole quarter turns are exact, so they move texels without resampling.
  for (double v : IblRotationAboutUp(90).m) EXPECT_TRUE(v == 0 || v == 1 || v == -1);
  for (double v : IblRotationAboutUp(-270).m) EXPECT_TRUE(v == 0 || v == 1 || v == -1);
}

TEST(IblCubeGeometry, TexelSolidAnglesCoverTheSphere) {
  for (int n : {1, 3, 16}) {
    SCOPED_TRACE(n);
    std::vector<double> table(n * n);
    IblFaceSolidAngles(n, table.data(), 2);
    double sum = 0;
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) {
        EXPECT_NEAR(table[r * n + c], IblTexelSolidAngle(n, c, r), 1e-15);
        sum += table[r * n + c];
      }
    }
    EXPECT_NEAR(6 * sum, 4 * kPi, 1e-12);
  }
}

}  // namespace
