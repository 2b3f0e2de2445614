#include "image/latlong_to_cross.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>

#include "image/cube_cross_layout.h"
#include "image/float_image.h"

namespace {

constexpr double kPi = 3.141592653589793;

// A latlong picture whose pixel centres show (0.5 + 0.5 x, 0.5 + 0.5 y,
// 0.5 + 0.5 z) of their world direction: each channel follows one axis, so any
// flip or swap of axes shows.
void FillAxisPicture(FloatImage& image, int width, int height) {
  image.Allocate(width, height);
  for (int j = 0; j < height; ++j) {
    const double el = kPi / 2 - (j + 0.5) * kPi / height;
    for (int i = 0; i < width; ++i) {
      const double az = -kPi + (i + 0.5) * 2 * kPi / width;
      float* p = image.Pixel(j, i);
      p[0] = static_cast<float>(0.5 + 0.5 * std::cos(az) * std::cos(el));
      p[1] = static_cast<float>(0.5 + 0.5 * std::sin(az) * std::cos(el));
      p[2] = static_cast<float>(0.5 + 0.5 * std::sin(el));
    }
  }
}

Vec3 Unit(const Vec3& d) {
  const double len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  return Vec3(static_cast<float>(d.x / len), static_cast<float>(d.y / len), static_cast<float>(d.z / len));
}

TEST(LatLongToCross, EveryTexelShowsTheColourOfItsDirection) {
  const int n = 16;
  FloatImage latlong, cross;
  FillAxisPicture(latlong, 256, 128);
  ASSERT_EQ(CrossFromLatLong(latlong, n, cross, 3), 1);
  ASSERT_EQ(cross.m_width, 3 * n);
  ASSERT_EQ(cross.m_height, 4 * n);
  for (int y = 0; y < cross.m_height; ++y) {
    for (int x = 0; x < cross.m_width; ++x) {
      const float* p = cross.Pixel(y, x);
      const CrossCell cell{x / n, y / n};
      SCOPED_TRACE(testing::Message() << "texel " << x << "," << y);
      if (!CrossCellHoldsFace(cell.column, cell.row)) {
        ASSERT_EQ(p[0], 0.0f);
        ASSERT_EQ(p[1], 0.0f);
        ASSERT_EQ(p[2], 0.0f);
        continue;
      }
      const Vec3 d = Unit(CrossTexelDirection(cell, x % n, y % n, n));
      // Each texel is the mean over its footprint, some 4 pixels (5.6
      // degrees) across: a smooth channel's mean departs from its centre value
      // by the second-order term, up to 0.5 * 0.049^2 = 1.2e-3. Near the
      // poles, whose footprints take whole rings of pixels, x and y move by up
      // to 0.5 sin(2.8 degrees) = 2.4e-2.
      const double tol = std::fabs(d.z) > 0.99 ? 2.5e-2 : 2e-3;
      ASSERT_NEAR(p[0], 0.5 + 0.5 * d.x, tol);
      ASSERT_NEAR(p[1], 0.5 + 0.5 * d.y, tol);
      ASSERT_NEAR(p[2], 0.5 + 0.5 * d.z, tol);
    }
  }
}

TEST(LatLongToCross, FaceCentresShowTheSixAxisColours) {
  // Odd faces have a texel on each axis. The latlong picture is 8 x 4 pixels
  // of regions: columns in pairs red, green, blue, yellow from azimuth -180
  // degrees; the top row cyan, the bottom row magenta. Each axis sits on a
  // column seam (8 columns of 45 degrees), so it shows the mean of two regions.
  const int n = 9;
  FloatImage latlong, cross;
  latlong.Allocate(8, 4);
  const float kRegion[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 0}, {0, 1, 1}, {1, 0, 1}};
  for (int j = 0; j < 4; ++j) {
    for (int i = 0; i < 8; ++i) std::memcpy(latlong.Pixel(j, i), kRegion[j == 0 ? 4 : (j == 3 ? 5 : i / 2)], 12);
  }
  struct Case {
    Vec3 axis;
    float rgb[3];
    const char* name;
  };
  const Case cases[] = {
      {{1, 0, 0}, {0, 0.5f, 0.5f}, "+x between columns 3 and 4"},
      {{0, 1, 0}, {0.5f, 0.5f, 0.5f}, "+y between columns 5 and 6"},
      {{0, -1, 0}, {0.5f, 0.5f, 0}, "-y between columns 1 and 2"},
      {{-1, 0, 0}, {1, 0.5f, 0}, "-x between columns 7 and 0 (wrap)"},
      {{0, 0, 1}, {0, 1, 1}, "+z clamped to row 0"},
      {{0, 0, -1}, {1, 0, 1}, "-z clamped to row 3"},
  };
  ASSERT_EQ(CrossFromLatLong(latlong, n, cross, 1), 1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CrossPixel px = CrossPixelFromDirection(c.axis, n);
    const float* p = cross.Pixel(static_cast<int>(px.row), static_cast<int>(px.column));
    // Float trigonometry puts the sample within 1e-5 of a pixel of the seam.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], c.rgb[k], 1e-4) << "channel " << k;
  }
}

TEST(LatLongToCross, SeamsBetweenFacesAreContinuous) {
  // Across every edge between two face cells the neighbouring texels differ no
  // more than neighbours inside a face: walk each cube edge from both sides.
  const int n = 32;
  FloatImage latlong, cross;
  FillAxisPicture(latlong, 512, 256);
  ASSERT_EQ(CrossFromLatLong(latlong, n, cross, 2), 1);
  // One texel step is 2/32 of a face at most; the colours move by half the
  // direction change, below 0.04 per step.
  const double step = 0.04;
  int pairs = 0;
  for (int f = 0; f < kCrossFaceCount; ++f) {
    const CrossCell cell = CrossFaceCell(f);
    for (int t = 0; t < n; ++t) {
      // Edge texel and the direction (along right, along down) out of the face.
      const int edges[4][4] = {{t, 0, 0, -1}, {t, n - 1, 0, 1}, {0, t, -1, 0}, {n - 1, t, 1, 0}};
      for (const auto& e : edges) {
        // Push the edge texel's direction one texel over the edge and find its
        // neighbour in the adjoining face.
        const Vec3 d = CrossTexelDirection(cell, e[0], e[1], n);
        const CrossCellFrame fr = CrossFrameOfCell(cell);
        const float pa = 2.0f / n * e[2], pb = 2.0f / n * e[3];
        const Vec3 over(d.x + pa * fr.right.x + pb * fr.down.x, d.y + pa * fr.right.y + pb * fr.down.y,
                        d.z + pa * fr.right.z + pb * fr.down.z);
        const CrossPixel q = CrossPixelFromDirection(over, n);
        ASSERT_FALSE(q.cell.column == cell.column && q.cell.row == cell.row);
        const int qx = std::min(static_cast<int>(q.column), (q.cell.column + 1) * n - 1);
        const int qy = std::min(static_cast<int>(q.row), (q.cell.row + 1) * n - 1);
        const float* a = cross.Pixel(cell.row * n + e[1], cell.column * n + e[0]);
        const float* b = cross.Pixel(qy, qx);
        for (int k = 0; k < 3; ++k) {
          ASSERT_NEAR(a[k], b[k], step) << "face " << f << " texel " << e[0] << "," << e[1];
        }
        ++pairs;
      }
    }
  }
  // Four edges of n texels per face (corner texels once for each of their edges).
  EXPECT_EQ(pairs, 6 * 4 * n);
}

TEST(LatLongToCross, AzimuthWrapsAndPolesClamp) {
  // Columns: first red, last blue, the rest black. The back (-x) is azimuth
  // +-180 degrees, halfway between the last and the first column centres.
  FloatImage latlong, cross;
  latlong.Allocate(16, 8);
  std::memset(latlong.m_rows[0], 0, latlong.FloatCount() * sizeof(float));
  for (int j = 0; j < 8; ++j) {
    latlong.Pixel(j, 0)[0] = 1.0f;
    latlong.Pixel(j, 15)[2] = 1.0f;
  }
  float rgb[3];
  SampleLatLong(latlong, Vec3(-1, 0, 0.1f), rgb);
  EXPECT_NEAR(rgb[0], 0.5f, 1e-4);
  EXPECT_NEAR(rgb[2], 0.5f, 1e-4);
  // A bit toward +y (azimuth just below +180): more of the last column.
  SampleLatLong(latlong, Vec3(-1, 0.05f, 0.1f), rgb);
  EXPECT_GT(rgb[2], rgb[0]);
  // Straight up and down read only the first and last rows, whatever the azimuth.
  for (int i = 0; i < 16; ++i) {
    latlong.Pixel(0, i)[1] = 0.75f;
    latlong.Pixel(7, i)[1] = 0.25f;
  }
  SampleLatLong(latlong, Vec3(0, 0, 1), rgb);
  EXPECT_FLOAT_EQ(rgb[1], 0.75f);
  SampleLatLong(latlong, Vec3(0.001f, -0.002f, -1), rgb);
  EXPECT_FLOAT_EQ(rgb[1], 0.25f);
}

TEST(LatLongToCross, ThreadCountAndAliasingDoNotChangeTheResult) {
  FloatImage latlong, one, four;
  FillAxisPicture(latlong, 64, 32);
  ASSERT_EQ(CrossFromLatLong(latlong, 10, one, 1), 1);
  ASSERT_EQ(CrossFromLatLong(latlong, 10, four, 4), 1);
  EXPECT_EQ(std::memcmp(one.m_rows[0], four.m_rows[0], one.FloatCount() * sizeof(float)), 0);
  ASSERT_EQ(CrossFromLatLong(latlong, 10, latlong, 2), 1);
  ASSERT_EQ(latlong.m_width, 30);
  EXPECT_EQ(std::memcmp(one.m_rows[0], latlong.m_rows[0], one.FloatCount() * sizeof(float)), 0);
}

TEST(LatLongToCross, OnePixelPictureFillsEveryFace) {
  FloatImage latlong, cross;
  latlong.Allocate(1, 1);
  latlong.Pixel(0, 0)[0] = 0.25f;
  latlong.Pixel(0, 0)[1] = 0.5f;
  latlong.Pixel(0, 0)[2] = 2.0f;
  ASSERT_EQ(CrossFromLatLong(latlong, 3, cross, 1), 1);
  for (int f = 0; f < kCrossFaceCount; ++f) {
    const CrossCell cell = CrossFaceCell(f);
    const float* p = cross.Pixel(cell.row * 3 + 1, cell.column * 3 + 2);
    EXPECT_EQ(p[0], 0.25f);
    EXPECT_EQ(p[1], 0.5f);
    EXPECT_EQ(p[2], 2.0f);
  }
}

TEST(LatLongToCross, RejectsEmptyPicturesAndBadFaceSizes) {
  FloatImage empty, good, cross;
  FillAxisPicture(good, 8, 4);
  struct Case {
    const FloatImage* image;
    int size;
    const char* name;
  };
  for (const Case& c : {Case{&empty, 4, "empty"}, Case{&good, 0, "size 0"}, Case{&good, -1, "negative"},
                        Case{&good, kMaxCrossFaceSize + 1, "too large"}}) {
    SCOPED_TRACE(c.name);
    cross.Allocate(3, 4);
    EXPECT_EQ(CrossFromLatLong(*c.image, c.size, cross, 1), 0);
    EXPECT_EQ(cross.m_rows, nullptr);
  }
}

}  // namespace
