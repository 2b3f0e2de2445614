#include "image/ibl_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

#include "tests/image/ibl_reference.h"

namespace {

using namespace ibl_test;

double Mean(const IblSourceCube& s, int level, int channel) {
  double sum = 0, w = 0;
  for (int f = 0; f < 6; ++f) {
    for (int r = 0; r < s.Size(level); ++r) {
      for (int c = 0; c < s.Size(level); ++c) {
        sum += s.SolidAngle(level, c, r) * s.Texel(level, f, c, r)[channel];
        w += s.SolidAngle(level, c, r);
      }
    }
  }
  return sum / w;
}

// Sizes halve with odd ones rounded up, and every level keeps the map's
// solid-angle mean: the halving weighs texels by their solid angle.
TEST(IblSource, LevelsHalveAndKeepTheMean) {
  for (int size : {16, 12, 5}) {
    SCOPED_TRACE(size);
    FloatImage cross;
    std::vector<SourceTexel> texels;
    MakeCross(size, SmoothSky, cross, texels);
    IblSourceCube source;
    ASSERT_TRUE(source.Build(cross, 3));
    int expect = size, levels = 0;
    for (int l = 0; l < source.LevelCount(); ++l, ++levels) {
      EXPECT_EQ(source.Size(l), expect);
      expect = (expect + 1) / 2;
    }
    EXPECT_EQ(source.Size(source.LevelCount() - 1), 1);
    const double top = Mean(source, 0, 0);
    for (int l = 1; l < source.LevelCount(); ++l) EXPECT_NEAR(Mean(source, l, 0), top, 1e-5 * top) << l;
  }
}

// Level 0 holds the cross's texels themselves, in the face table's layout.
TEST(IblSource, TopLevelIsTheCrossTexelForTexel) {
  FloatImage cross;
  std::vector<SourceTexel> texels;
  MakeCross(8, SmoothSky, cross, texels);
  IblSourceCube source;
  ASSERT_TRUE(source.Build(cross, 1));
  for (const SourceTexel& t : texels) {
    const TableTexel at = TableLookup(t.e, 8);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(source.Texel(0, at.face, at.column, at.row)[k], static_cast<float>(t.rgb[k]));
  }
}

// Bilinear lookups blend across face edges: the value jumps there by far
// less than it changes over one texel inside a face, and stays near the
// map's own value there (an edge blended with anything else would not).
TEST(IblSource, LookupsAreContinuousAcrossFaceEdges) {
  FloatImage cross;
  std::vector<SourceTexel> texels;
  MakeCross(16, SmoothSky, cross, texels);
  IblSourceCube source;
  ASSERT_TRUE(source.Build(cross, 2));
  const float eps = 1e-4f;
  for (int level = 0; level + 2 < source.LevelCount(); ++level) {
    SCOPED_TRACE(testing::Message() << "level " << level);
    const float texel = 2.0f / source.Size(level);
    double jump = 0, step = 0, off = 0;
    for (int f = 0; f < 6; ++f) {
      for (float t = -0.95f; t < 1.0f; t += 0.1f) {
        float a[3], b[3], c[3], ua, va, ub, vb, uc, vc;
        IblFaceDirection(f, 1.0f - eps, t, a);
        IblFaceDirection(f, 1.0f + eps, t, b);
        IblFaceDirection(f, 1.0f - texel, t, c);
        const int fa = IblFaceCoordinates(a, ua, va), fb = IblFaceCoordinates(b, ub, vb);
        const int fc = IblFaceCoordinates(c, uc, vc);
        ASSERT_NE(fa, fb);
        float ra[3], rb[3], rc[3];
        source.Bilinear(level, fa, ua, va, ra);
        source.Bilinear(level, fb, ub, vb, rb);
        source.Bilinear(level, fc, uc, vc, rc);
        double want[3];
        SmoothSky(Unit({a[0], a[1], a[2]}), want);
        for (int k = 0; k < 3; ++k) {
          jump = std::max(jump, std::fabs(double(ra[k]) - rb[k]));
          step = std::max(step, std::fabs(double(ra[k]) - rc[k]));
          off = std::max(off, std::fabs(ra[k] - want[k]) / want[k]);
        }
      }
    }
    EXPECT_LE(jump, 0.25 * step);
    // The texels are means over their area (a quarter face at the smallest
    // level tested), the map's value is at a point; an edge blended with a
    // wrong border is off by tens of percent.
    EXPECT_LE(off, 0.06);
  }
}

// A cross of oblong cells (the viewer takes any aspect) is resampled to
// square faces of its larger side.
TEST(IblSource, OblongCellsGiveSquareFaces) {
  FloatImage cross;
  cross.Allocate(3 * 8, 4 * 6);
  for (int y = 0; y < cross.m_height; ++y)
    for (int x = 0; x < cross.m_width; ++x) {
      float* p = cross.Pixel(y, x);
      p[0] = 2.0f, p[1] = 3.0f, p[2] = 4.0f;
    }
  IblSourceCube source;
  ASSERT_TRUE(source.Build(cross, 2));
  EXPECT_EQ(source.Size(0), 8);
  for (int f = 0; f < 6; ++f)
    for (int r = 0; r < 8; ++r)
      for (int c = 0; c < 8; ++c) EXPECT_EQ(source.Texel(0, f, c, r)[1], 3.0f);
}

TEST(IblSource, BadRadianceReadsAsZeroAndEmptyCrossFails) {
  FloatImage cross;
  std::vector<SourceTexel> texels;
  MakeCross(4, [](const Dir&, double* rgb) { rgb[0] = 1, rgb[1] = 1, rgb[2] = 1; }, cross, texels);
  cross.Pixel(4, 4)[0] = std::numeric_limits<float>::quiet_NaN();
  cross.Pixel(4, 5)[1] = -5.0f;
  cross.Pixel(4, 6)[2] = std::numeric_limits<float>::infinity();
  IblSourceCube source;
  ASSERT_TRUE(source.Build(cross, 1));
  int zeros = 0;
  for (int f = 0; f < 6; ++f)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        for (int k = 0; k < 3; ++k) {
          const float v = source.Texel(0, f, c, r)[k];
          EXPECT_TRUE(v == 0.0f || v == 1.0f);
          zeros += v == 0.0f;
        }
  EXPECT_EQ(zeros, 3);
  FloatImage empty;
  EXPECT_FALSE(source.Build(empty, 1));
  EXPECT_TRUE(source.Empty());
}

}  // namespace
