/*
 * Checks the mapping between directions and cube faces, with s and t running from 0 to 1 across a
 * face. CubeFaceFromDirection picks the face from the largest component, ProjectOntoCubeFace takes
 * the face as given, and DirectionFromCubeFace goes back from a face position to a direction.
 * Random samples with fixed seeds tie the three together.
 */
#include "core/cube_face.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(CubeFace, AxesLandOnTheCentresOfTheirFaces) {
  const struct {
    float x, y, z;
    int face;
  } cases[] = {{1, 0, 0, 0}, {-1, 0, 0, 1}, {0, 1, 0, 2}, {0, -1, 0, 3}, {0, 0, 1, 4}, {0, 0, -1, 5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    // -1 lies outside the range of s and t, so an output left unwritten fails the checks.
    float s = -1, t = -1;
    EXPECT_EQ(CubeFaceFromDirection(c.x, c.y, c.z, s, t), c.face);
    EXPECT_EQ(s, 0.5f);
    EXPECT_EQ(t, 0.5f);
  }
  float s = -1, t = -1;
  // A zero direction still gets a defined place, the centre of face 0. Below, a NaN x does not win
  // the choice of axis, so y = 1 selects face 2.
  EXPECT_EQ(CubeFaceFromDirection(0, 0, 0, s, t), 0);
  EXPECT_EQ(s, 0.5f);
  EXPECT_EQ(CubeFaceFromDirection(std::nanf(""), 1, 0, s, t), 2);
}

TEST(CubeFace, TheFaceCornersFollowTheDirect3DLayout) {
  // Face +x: s grows toward -z, t toward -y; face +y: s toward +x, t toward +z.
  float s, t;
  // Here s = (0.5 / 1 + 1) / 2 = 0.75, from -z over the major component x, and t comes from -y in
  // the same way.
  ASSERT_EQ(CubeFaceFromDirection(1.0f, -0.5f, -0.5f, s, t), 0);
  EXPECT_EQ(s, 0.75f);
  EXPECT_EQ(t, 0.75f);
  ASSERT_EQ(CubeFaceFromDirection(0.5f, 1.0f, 0.5f, s, t), 2);
  EXPECT_EQ(s, 0.75f);
  EXPECT_EQ(t, 0.75f);
  ASSERT_EQ(CubeFaceFromDirection(-0.5f, 0.5f, -1.0f, s, t), 5);
  EXPECT_EQ(s, 0.75f);
  EXPECT_EQ(t, 0.25f);
}

TEST(CubeFace, DirectionFromCubeFaceInvertsBothMappings) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int face = 0; face < 6; ++face) {
    for (int i = 0; i < 200; ++i) {
      SCOPED_TRACE(testing::Message() << "face " << face << ", sample " << i);
      const float s = unit(rng), t = unit(rng);
      const Vec3 d = DirectionFromCubeFace(face, s, t);
      float s2, t2;
      ASSERT_TRUE(ProjectOntoCubeFace(face, d.x, d.y, d.z, s2, t2));
      EXPECT_NEAR(s2, s, 1e-6f);
      EXPECT_NEAR(t2, t, 1e-6f);
      if (s > 0.01f && s < 0.99f && t > 0.01f && t < 0.99f) {  // clear of the edges, where a tie picks the face
        EXPECT_EQ(CubeFaceFromDirection(d.x, d.y, d.z, s2, t2), face);
        EXPECT_NEAR(s2, s, 1e-6f);
        EXPECT_NEAR(t2, t, 1e-6f);
      }
    }
  }
}

TEST(CubeFace, ProjectingOntoTheChosenFaceGivesTheSameCoordinatesAndTheOppositeFaceNone) {
  std::mt19937 rng(8);
  std::uniform_real_distribution<float> any(-3.0f, 3.0f);
  for (int i = 0; i < 2000; ++i) {
    const float x = any(rng), y = any(rng), z = any(rng);
    SCOPED_TRACE(testing::Message() << x << ", " << y << ", " << z);
    float s, t, s2, t2;
    const int face = CubeFaceFromDirection(x, y, z, s, t);
    ASSERT_TRUE(ProjectOntoCubeFace(face, x, y, z, s2, t2));
    EXPECT_EQ(s2, s);
    EXPECT_EQ(t2, t);
    // Faces are numbered in opposite pairs, 0 and 1, 2 and 3, 4 and 5, so flipping the lowest bit
    // gives the face behind the direction.
    EXPECT_FALSE(ProjectOntoCubeFace(face ^ 1, x, y, z, s2, t2));
  }
}

}  // namespace
