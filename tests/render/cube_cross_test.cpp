// Cube-cross coordinates: the fixed points of the layout, the tie rules and
// the seams between faces that touch in the picture.
#include "render/cube_cross.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(MajorAxis, LargestMagnitudeWithTiesToYThenZ) {
  struct Case {
    Vec3 d;
    int axis;
  };
  const Case cases[] = {
      {{1, 0, 0}, 0},  {{-3, 2, 1}, 0}, {{0, -1, 0}, 1},  {{0.5f, 1, -0.9f}, 1},
      {{0, 0, -1}, 2}, {{1, 1, 0}, 1},  {{1, 1, 1}, 2},   {{2, 1, 2}, 2},
      {{1, 2, 2}, 2},  {{-1, 1, 0}, 1}, {{0, 0, 0}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d.x << ", " << c.d.y << ", " << c.d.z);
    EXPECT_EQ(MajorAxis(c.d), c.axis);
  }
}

TEST(CubeCrossCoordinates, FaceCentresSitInTheirCells) {
  struct Case {
    Vec3 d;
    double u, v;
  };
  const Case cases[] = {
      {{1, 0, 0}, 0.8333333333333334, 0.375},  // +x, right of the centre
      {{0, 0, -1}, 0.5, 0.375},                // -z, the centre cell
      {{0, 0, 1}, 0.5, 0.875},                 // +z, bottom
      {{0, 1, 0}, 0.5, 0.125},                 // +y, top
      {{-1, 0, 0}, 0.16666, 0.375},            // -x, left: the literal, not 1/6
      {{0, -1, 0}, 0.5, 0.625},                // -y, below the centre
      {{0, 0, -2}, 0.5, 0.375},                // length does not matter
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.d.x << ", " << c.d.y << ", " << c.d.z);
    const CubeCrossPoint p = CubeCrossCoordinates(c.d);
    EXPECT_EQ(p.u, c.u);
    EXPECT_EQ(p.v, c.v);
  }
}

TEST(CubeCrossCoordinates, OffCentreDirectionsUseTheFaceFormulas) {
  // Asymmetric components catch a swapped or sign-flipped ratio.
  const CubeCrossPoint px = CubeCrossCoordinates({2, 0.5f, 1});
  EXPECT_DOUBLE_EQ(px.u, 0.16666 * 0.5 + 0.8333333333333334);
  EXPECT_DOUBLE_EQ(px.v, -0.125 * 0.25 + 0.375);
  const CubeCrossPoint nz = CubeCrossCoordinates({0.5f, 0.25f, -1});
  EXPECT_DOUBLE_EQ(nz.u, -0.16666 * -0.5 + 0.5);
  EXPECT_DOUBLE_EQ(nz.v, 0.125 * -0.25 + 0.375);
  const CubeCrossPoint ny = CubeCrossCoordinates({0.5f, -1, 0.25f});
  EXPECT_DOUBLE_EQ(ny.u, -0.16666 * -0.5 + 0.5);
  EXPECT_DOUBLE_EQ(ny.v, -0.125 * -0.25 + 0.625);
}

TEST(CubeCrossCoordinates, FacesThatTouchInThePictureMeetAtTheirSeam) {
  // A direction just to either side of a cube edge must land on nearly the
  // same spot when the two faces are neighbours in the cross.
  struct Seam {
    const char* name;
    Vec3 edge;     // a direction on the cube edge
    Vec3 towardA;  // small step onto the first face
  };
  const Seam seams[] = {
      {"-z | +x", {1, 0, -1}, {0, 0, -1}}, {"-z | -x", {-1, 0, -1}, {0, 0, -1}},
      {"-z | +y", {0, 1, -1}, {0, 0, -1}}, {"-z | -y", {0, -1, -1}, {0, 0, -1}},
      {"-y | +z", {0, -1, 1}, {0, -1, 0}},
  };
  const float step = 1e-3f;
  for (const Seam& s : seams) {
    SCOPED_TRACE(s.name);
    const Vec3 a(s.edge.x + step * s.towardA.x, s.edge.y + step * s.towardA.y, s.edge.z + step * s.towardA.z);
    const Vec3 b(s.edge.x - step * s.towardA.x, s.edge.y - step * s.towardA.y, s.edge.z - step * s.towardA.z);
    ASSERT_NE(MajorAxis(a), MajorAxis(b));
    const CubeCrossPoint pa = CubeCrossCoordinates(a);
    const CubeCrossPoint pb = CubeCrossCoordinates(b);
    // A step of 1e-3 moves a point by at most 1e-3 · 1/6 across a face; the
    // 0.16666 literal adds 1e-5 at a face edge.
    EXPECT_NEAR(pa.u, pb.u, 5e-4);
    EXPECT_NEAR(pa.v, pb.v, 5e-4);
  }
}

TEST(CubeCrossCoordinates, EveryUnitDirectionLandsInsideThePicture) {
  for (int i = 0; i < 64; ++i) {
    for (int j = -16; j <= 16; ++j) {
      const double a = i * 3.141592653589793 / 32.0, b = j * 3.141592653589793 / 32.0;
      const Vec3 d(static_cast<float>(std::cos(a) * std::cos(b)), static_cast<float>(std::sin(a) * std::cos(b)),
                   static_cast<float>(std::sin(b)));
      const CubeCrossPoint p = CubeCrossCoordinates(d);
      EXPECT_GE(p.u, 0.0);
      EXPECT_LE(p.u, 1.0);
      EXPECT_GE(p.v, 0.0);
      EXPECT_LE(p.v, 1.0);
    }
  }
}

}  // namespace
