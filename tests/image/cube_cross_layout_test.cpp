#include "image/cube_cross_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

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

TEST(CubeCrossLayout, RandomDirectionsLandOnPixelsWhoseDirectionIsTheirs) {
  std::mt19937 rng(12345);
  std::normal_distribution<double> g(0.0, 1.0);
  const int n = 64;
  for (int i = 0; i < 20000; ++i) {
    const Vec3 d(static_cast<float>(g(rng)), static_cast<float>(g(rng)), static_cast<float>(g(rng)));
    const CrossPixel p = CrossPixelFromDirection(d, n);
    SCOPED_TRACE(testing::Message() << "d " << d.x << " " << d.y << " " << d.z);
    // The pixel lies inside the cell it names.
    EXPECT_GE(p.column, p.cell.column * n);
    EXPECT_LE(p.column, (p.cell.column + 1) * n);
    EXPECT_GE(p.row, p.cell.row * n);
    EXPECT_LE(p.row, (p.cell.row + 1) * n);
    EXPECT_TRUE(CrossCellHoldsFace(p.cell.column, p.cell.row));
    // The direction through that point of the cell is d's, scaled.
    double back[3];
    DirectionFromCross(p.cell, 2.0 * (p.column / n - p.cell.column) - 1.0, 2.0 * (p.row / n - p.cell.row) - 1.0,
                       back);
    const double forward[3] = {d.x, d.y, d.z};
    const double scale = std::sqrt(back[0] * back[0] + back[1] * back[1] + back[2] * back[2]) /
                         std::sqrt(forward[0] * forward[0] + forward[1] * forward[1] + forward[2] * forward[2]);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], scale * forward[k], 1e-6 * scale) << k;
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
