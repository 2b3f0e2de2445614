#include "core/cube_cross.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

TEST(CubeCross, EachWorldAxisHasItsCellAndEachCellAtMostOneFace) {
  const struct {
    double x, y, z;
    int face, column, row;
  } cases[] = {{1, 0, 0, 0, 1, 1},  {-1, 0, 0, 1, 1, 3}, {0, 1, 0, 2, 2, 1},
               {0, -1, 0, 3, 0, 1}, {0, 0, 1, 4, 1, 0},  {0, 0, -1, 5, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.face);
    const CrossPoint p = CrossFromDirection(c.x, c.y, c.z);
    EXPECT_EQ(p.face, c.face);
    EXPECT_EQ(p.cell.column, c.column);
    EXPECT_EQ(p.cell.row, c.row);
    EXPECT_EQ(p.a, 0.0);
    EXPECT_EQ(p.b, 0.0);
    EXPECT_EQ(CrossFaceOfCell(CrossFaceCell(c.face)), c.face);
  }
  int cells = 0;
  for (int row = 0; row < 4; ++row) {
    for (int column = 0; column < 3; ++column) cells += CrossCellHoldsFace(column, row);
  }
  EXPECT_EQ(cells, kCrossFaceCount);
  EXPECT_EQ(CrossFaceOfCell(CrossCell{0, 0}), -1);
}

TEST(CubeCross, SideCellsReadUprightAndTheFrontLooksAlongX) {
  // In the front cell, right is world +y and down world -z; the cell above
  // the front continues it: its bottom edge (b = 1) meets the front's top.
  const CrossCellFrame front = CrossFrameOfCell(CrossCell{1, 1});
  EXPECT_EQ(front.right.y, 1.0f);
  EXPECT_EQ(front.down.z, -1.0f);
  double topEdge[3], frontEdge[3];
  DirectionFromCross(CrossCell{1, 0}, 0.3, 1.0, topEdge);
  DirectionFromCross(CrossCell{1, 1}, 0.3, -1.0, frontEdge);
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(topEdge[k], frontEdge[k]) << k;
}

TEST(CubeCross, DirectionFromCrossInvertsCrossFromDirection) {
  std::mt19937 rng(5);
  std::normal_distribution<double> g(0.0, 1.0);
  for (int i = 0; i < 20000; ++i) {
    const double d[3] = {g(rng), g(rng), g(rng)};
    SCOPED_TRACE(testing::Message() << d[0] << ", " << d[1] << ", " << d[2]);
    const CrossPoint p = CrossFromDirection(d[0], d[1], d[2]);
    ASSERT_LE(std::fabs(p.a), 1.0);
    ASSERT_LE(std::fabs(p.b), 1.0);
    double back[3];
    DirectionFromCross(p.cell, p.a, p.b, back);
    // back lies on the plane at distance 1 along d.
    const double major = std::fmax(std::fabs(d[0]), std::fmax(std::fabs(d[1]), std::fabs(d[2])));
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(back[k], d[k] / major, 1e-12) << k;
    const CrossPoint again = CrossFromDirection(back[0], back[1], back[2]);
    EXPECT_EQ(again.face, p.face);
    EXPECT_NEAR(again.a, p.a, 1e-12);
    EXPECT_NEAR(again.b, p.b, 1e-12);
  }
}

TEST(CubeCross, TiesFollowTheMajorAxisRuleAndAZeroDirectionHasNoPlace) {
  // Cross space s = (d.y, d.z, -d.x): world (0, 1, 1) is s (1, 1, 0), so s.y
  // (world +z) wins; world (-1, 1, 0) is s (1, 0, 1), so s.z (world -x) wins.
  EXPECT_EQ(CrossFromDirection(0, 1, 1).face, 4);
  EXPECT_EQ(CrossFromDirection(-1, 1, 0).face, 1);
  EXPECT_EQ(MajorAxis(Vec3(1, 1, 0)), 1);
  EXPECT_EQ(MajorAxis(Vec3(1, 1, 1)), 2);
  const CrossPoint zero = CrossFromDirection(0, 0, 0);
  EXPECT_TRUE(std::isnan(zero.a));
  EXPECT_TRUE(std::isnan(zero.b));
}

}  // namespace
