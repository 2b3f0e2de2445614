#include "image/cube_cross_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <utility>

namespace {

// The frame renderer's CubeCrossCoordinates table, with its 0.16666 literal,
// written out here as the reference the layout must agree with.
std::pair<double, double> ReferenceCubeCrossCoordinates(double x, double y, double z) {
  const double ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  int f = ax > ay ? (az < ax ? 0 : 2) : (az < ay ? 1 : 2);
  if ((f == 0 && x < 0) || (f == 1 && y < 0) || (f == 2 && z < 0)) f += 3;
  switch (f) {
    case 0: return {0.16666 * (z / x) + 0.8333333333333334, -0.125 * (y / x) + 0.375};
    case 1: return {0.16666 * (x / y) + 0.5, -0.125 * (z / y) + 0.125};
    case 2: return {0.16666 * (x / z) + 0.5, 0.125 * (y / z) + 0.875};
    case 3: return {0.16666 * (z / x) + 0.16666, 0.125 * (y / x) + 0.375};
    case 4: return {-0.16666 * (x / y) + 0.5, -0.125 * (z / y) + 0.625};
    default: return {-0.16666 * (x / z) + 0.5, 0.125 * (y / z) + 0.375};
  }
}

struct AxisCase {
  Vec3 world;
  int column;
  int row;
  const char* name;
};

const AxisCase kAxes[] = {
    {{1, 0, 0}, 1, 1, "+x front"},  {{-1, 0, 0}, 1, 3, "-x back"},
    {{0, 1, 0}, 2, 1, "+y right"},  {{0, -1, 0}, 0, 1, "-y left"},
    {{0, 0, 1}, 1, 0, "+z top"},    {{0, 0, -1}, 1, 2, "-z below"},
};

TEST(CubeCrossLayout, WorldAxesLandOnTheCentresOfTheirCells) {
  const int n = 8;
  for (const AxisCase& c : kAxes) {
    SCOPED_TRACE(c.name);
    const CrossPixel p = CrossPixelFromDirection(c.world, n);
    EXPECT_EQ(p.cell.column, c.column);
    EXPECT_EQ(p.cell.row, c.row);
    EXPECT_DOUBLE_EQ(p.column, (c.column + 0.5) * n);
    EXPECT_DOUBLE_EQ(p.row, (c.row + 0.5) * n);
    // The automatic exposure's swizzle puts the same axis at the same place.
    const auto [u, v] = ReferenceCubeCrossCoordinates(c.world.y, c.world.z, -c.world.x);
    EXPECT_NEAR(u, (c.column + 0.5) / 3.0, 1e-4);
    EXPECT_DOUBLE_EQ(v, (c.row + 0.5) / 4.0);
  }
}

TEST(CubeCrossLayout, FaceTableListsSixDistinctCells) {
  int faces = 0;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) faces += CrossCellHoldsFace(column, row) ? 1 : 0;
  }
  EXPECT_EQ(faces, kCrossFaceCount);
  for (int f = 0; f < kCrossFaceCount; ++f) {
    SCOPED_TRACE(kAxes[f].name);
    EXPECT_EQ(CrossFaceCell(f).column, kAxes[f].column);
    EXPECT_EQ(CrossFaceCell(f).row, kAxes[f].row);
  }
  EXPECT_FALSE(CrossCellHoldsFace(0, 0));
  EXPECT_FALSE(CrossCellHoldsFace(2, 3));
  EXPECT_FALSE(CrossCellHoldsFace(3, 1));
}

TEST(CubeCrossLayout, FrontViewIsUprightWithRightTowardPlusY) {
  // Looking along +x with z up, the screen's right is +y: in the cross a turn
  // to +y moves right and a tilt to +z moves up (toward row 0).
  const int n = 16;
  const CrossPixel centre = CrossPixelFromDirection(Vec3(1, 0, 0), n);
  const CrossPixel right = CrossPixelFromDirection(Vec3(1, 0.2f, 0), n);
  const CrossPixel up = CrossPixelFromDirection(Vec3(1, 0, 0.2f), n);
  EXPECT_GT(right.column, centre.column);
  EXPECT_DOUBLE_EQ(right.row, centre.row);
  EXPECT_LT(up.row, centre.row);
  EXPECT_DOUBLE_EQ(up.column, centre.column);
}

TEST(CubeCrossLayout, TexelDirectionAndPixelAreInverseOnEveryTexelCentre) {
  for (int n : {1, 5, 8}) {
    for (int f = 0; f < kCrossFaceCount; ++f) {
      const CrossCell cell = CrossFaceCell(f);
      for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
          SCOPED_TRACE(testing::Message() << "n " << n << " face " << f << " texel " << x << "," << y);
          const CrossPixel p = CrossPixelFromDirection(CrossTexelDirection(cell, x, y, n), n);
          EXPECT_EQ(p.cell.column, cell.column);
          EXPECT_EQ(p.cell.row, cell.row);
          // The direction is stored in floats: 1e-6 of a face covers it.
          EXPECT_NEAR(p.column, cell.column * n + x + 0.5, 1e-6 * n);
          EXPECT_NEAR(p.row, cell.row * n + y + 0.5, 1e-6 * n);
        }
      }
    }
  }
}

TEST(CubeCrossLayout, RectangularFacesKeepTheirOwnSizes) {
  // A 7 x 5 face: cell (2, 1) texel (6, 4) is the bottom-right texel of the +y face.
  const Vec3 d = CrossTexelDirection(CrossCell{2, 1}, 6, 4, 7, 5);
  EXPECT_FLOAT_EQ(d.y, 1.0f);
  EXPECT_FLOAT_EQ(d.x, -(13.0f / 7.0f - 1.0f));  // right of +y is world -x
  EXPECT_FLOAT_EQ(d.z, -(9.0f / 5.0f - 1.0f));   // down is world -z
  const CrossPixel p = CrossPixelFromDirection(d, 7, 5);
  EXPECT_NEAR(p.column, 2 * 7 + 6.5, 1e-5);
  EXPECT_NEAR(p.row, 1 * 5 + 4.5, 1e-5);
}

TEST(CubeCrossLayout, RandomDirectionsAgreeWithCubeCrossCoordinates) {
  std::mt19937 rng(12345);
  std::normal_distribution<double> g(0.0, 1.0);
  const int n = 64;
  for (int i = 0; i < 20000; ++i) {
    const Vec3 d(static_cast<float>(g(rng)), static_cast<float>(g(rng)), static_cast<float>(g(rng)));
    const CrossPixel p = CrossPixelFromDirection(d, n);
    const auto [u, v] = ReferenceCubeCrossCoordinates(d.y, d.z, -d.x);
    SCOPED_TRACE(testing::Message() << "d " << d.x << " " << d.y << " " << d.z);
    // 0.16666 differs from 1/6 by 6.7e-6; the u term reaches two of them
    // (ratio and offset, each at most 1) so u may differ by 1.4e-5. v has exact
    // coefficients; 1e-9 covers rounding.
    EXPECT_NEAR(p.column / (3.0 * n), u, 1.4e-5);
    EXPECT_NEAR(p.row / (4.0 * n), v, 1e-9);
    // The face: the pixel lies inside the cell it names.
    EXPECT_GE(p.column, p.cell.column * n);
    EXPECT_LE(p.column, (p.cell.column + 1) * n);
    EXPECT_GE(p.row, p.cell.row * n);
    EXPECT_LE(p.row, (p.cell.row + 1) * n);
    EXPECT_TRUE(CrossCellHoldsFace(p.cell.column, p.cell.row));
  }
}

TEST(CubeCrossLayout, TiesFollowTheMajorAxisRule) {
  // Ties go to y over x and to z over both, in cross space: world (0, 1, 1) is
  // cross (1, 1, 0), so cross y (world +z, the top cell) wins; world (-1, 1, 0)
  // is cross (1, 0, 1), so cross z (world -x, the bottom cell) wins.
  const CrossPixel top = CrossPixelFromDirection(Vec3(0, 1, 1), 4);
  EXPECT_EQ(top.cell.column, 1);
  EXPECT_EQ(top.cell.row, 0);
  const CrossPixel back = CrossPixelFromDirection(Vec3(-1, 1, 0), 4);
  EXPECT_EQ(back.cell.column, 1);
  EXPECT_EQ(back.cell.row, 3);
}

TEST(CubeCrossLayout, DegenerateDirectionsGiveTheFrontCentre) {
  for (const Vec3& d : {Vec3(0, 0, 0), Vec3(NAN, 0, 1), Vec3(INFINITY, 0, 0)}) {
    const CrossPixel p = CrossPixelFromDirection(d, 10);
    EXPECT_EQ(p.cell.column, 1);
    EXPECT_EQ(p.cell.row, 1);
    EXPECT_DOUBLE_EQ(p.column, 15.0);
    EXPECT_DOUBLE_EQ(p.row, 15.0);
  }
}

TEST(CubeCrossLayout, FaceSizeComesFromIntegerDivision) {
  int w = 0, h = 0;
  EXPECT_TRUE(CrossFaceSize(770, 1026, w, h));
  EXPECT_EQ(w, 256);
  EXPECT_EQ(h, 256);
  EXPECT_FALSE(CrossFaceSize(2, 400, w, h));
  EXPECT_FALSE(CrossFaceSize(300, 3, w, h));
}

}  // namespace
