/*
 * Covers the steps between a decoded picture and a vertical cross: telling the layout from size
 * and OpenEXR attribute, then rearranging or resampling the pixels. The conversions work in place
 * on the image passed in, so the tests read the result from the same variable. Synthetic pictures
 * carry position or face numbers as pixel values, which lets a misplaced cell show up as a wrong
 * number.
 */
#include "image/environment_layout.h"

#include <gtest/gtest.h>

#include <string>

#include "image/cube_cross_layout.h"
#include "image/float_image.h"

namespace {

TEST(EnvironmentLayout, ShapesAreToldApartByAspectAndAttribute) {
  // The cell size comes from whole division on both axes: 770 / 3 and 1026 / 4 both give 256, and
  // the 2 pixels left over on each axis are tolerated. For 5 x 5 the cell is 1 and the width
  // leaves 2, which is not less than a cell, so the shape is refused. Panoramas may miss 2:1 by
  // one pixel of width (2047 or 2049 for 1024 rows), but 2050 is too far off.
  const struct {
    int width, height;
    ExrEnvmap envmap;
    EnvironmentLayout layout;
  } cases[] = {
      {768, 1024, ExrEnvmap::None, EnvironmentLayout::VerticalCross},
      {770, 1026, ExrEnvmap::None, EnvironmentLayout::VerticalCross},  // the division's remainder is not read
      {3, 4, ExrEnvmap::None, EnvironmentLayout::VerticalCross},
      {5, 5, ExrEnvmap::None, EnvironmentLayout::Unknown},  // the remainder must be less than a cell
      {4, 4, ExrEnvmap::None, EnvironmentLayout::Unknown},
      {6, 4, ExrEnvmap::None, EnvironmentLayout::Unknown},
      {13, 17, ExrEnvmap::None, EnvironmentLayout::VerticalCross},
      {1024, 768, ExrEnvmap::None, EnvironmentLayout::HorizontalCross},
      {4, 3, ExrEnvmap::None, EnvironmentLayout::HorizontalCross},
      {256, 1536, ExrEnvmap::None, EnvironmentLayout::CubeStrip},
      {256, 1537, ExrEnvmap::None, EnvironmentLayout::Unknown},
      {2048, 1024, ExrEnvmap::None, EnvironmentLayout::LatLong},
      {2049, 1024, ExrEnvmap::None, EnvironmentLayout::LatLong},
      {2047, 1024, ExrEnvmap::None, EnvironmentLayout::LatLong},
      {2050, 1024, ExrEnvmap::None, EnvironmentLayout::Unknown},
      {1000, 600, ExrEnvmap::None, EnvironmentLayout::Unknown},
      {512, 512, ExrEnvmap::None, EnvironmentLayout::Unknown},
      {2, 3, ExrEnvmap::None, EnvironmentLayout::Unknown},
      {0, 0, ExrEnvmap::None, EnvironmentLayout::Unknown},
      // The attribute decides: any shape is a panorama, a cube must be 1 : 6.
      {1000, 600, ExrEnvmap::LatLong, EnvironmentLayout::LatLong},
      {768, 1024, ExrEnvmap::LatLong, EnvironmentLayout::LatLong},
      {64, 384, ExrEnvmap::Cube, EnvironmentLayout::CubeStrip},
      {768, 1024, ExrEnvmap::Cube, EnvironmentLayout::Unknown},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " " + ExrEnvmapName(c.envmap));
    EXPECT_EQ(DetectEnvironmentLayout(c.width, c.height, c.envmap), c.layout);
  }
  EXPECT_STREQ(EnvironmentLayoutName(EnvironmentLayout::HorizontalCross), "horizontal-cross");
  EXPECT_STREQ(EnvironmentLayoutName(EnvironmentLayout::CubeStrip), "cube-strip");
}

// Each pixel tells its cell and its place in it.
void FillByPosition(FloatImage& image, int S) {
  for (int y = 0; y < image.m_height; ++y)
    for (int x = 0; x < image.m_width; ++x) {
      float* p = image.Pixel(y, x);
      // Red is the cell's column plus ten times its row. With S = 4, the pixel at x = 6, y = 13
      // lies in column 1, row 3 and holds 31, 2, 1.
      p[0] = static_cast<float>(x / S + 10 * (y / S));
      p[1] = static_cast<float>(x % S);
      p[2] = static_cast<float>(y % S);
    }
}

TEST(EnvironmentLayout, AHorizontalCrossHoldsTheVerticalCrossCellsInTheStandardPlaces) {
  const int S = 4;
  FloatImage vertical;
  vertical.Allocate(3 * S, 4 * S);
  FillByPosition(vertical, S);
  FloatImage horizontal;
  HorizontalCrossFromVertical(vertical, S, horizontal);
  ASSERT_EQ(horizontal.m_width, 4 * S);
  ASSERT_EQ(horizontal.m_height, 3 * S);
  // (column, row) of the horizontal cross -> (column, row) of the vertical one.
  const struct {
    int hc, hr, vc, vr;
    bool turned;
  } moves[] = {{0, 1, 0, 1, false}, {1, 1, 1, 1, false}, {2, 1, 2, 1, false},
               {1, 0, 1, 0, false}, {1, 2, 1, 2, false}, {3, 1, 1, 3, true}};
  // Five faces keep their column and row. The sixth moves from the bottom of the vertical cross to
  // the right end of the middle row and is turned by half a turn: with S = 4, the horizontal pixel
  // x = 12, y = 4 must equal the vertical pixel x = 7, y = 15, whose values are 31, 3, 3.
  for (const auto& m : moves) {
    SCOPED_TRACE(std::to_string(m.hc) + ", " + std::to_string(m.hr));
    for (int y = 0; y < S; ++y)
      for (int x = 0; x < S; ++x) {
        const float* h = horizontal.Pixel(m.hr * S + y, m.hc * S + x);
        const int vx = m.turned ? S - 1 - x : x, vy = m.turned ? S - 1 - y : y;
        const float* v = vertical.Pixel(m.vr * S + vy, m.vc * S + vx);
        ASSERT_EQ(h[0], v[0]);
        ASSERT_EQ(h[1], v[1]);
        ASSERT_EQ(h[2], v[2]);
      }
  }
  EXPECT_EQ(horizontal.Pixel(0, 0)[0], 0.0f);  // cells without a face are black
  EXPECT_EQ(horizontal.Pixel(2 * S, 3 * S)[0], 0.0f);

  // And back: the loaders' conversion restores the vertical cross's faces.
  std::string error;
  ASSERT_TRUE(ConvertToVerticalCross(horizontal, EnvironmentLayout::HorizontalCross, 0, error)) << error;
  ASSERT_EQ(horizontal.m_width, 3 * S);
  for (int y = 0; y < 4 * S; ++y)
    for (int x = 0; x < 3 * S; ++x) {
      // The vertical picture was filled in its faceless cells too, but those values are not
      // carried through the horizontal cross, so they cannot be compared.
      if (!CrossCellHoldsFace(x / S, y / S)) continue;
      for (int c = 0; c < 3; ++c) ASSERT_EQ(horizontal.Pixel(y, x)[c], vertical.Pixel(y, x)[c]) << x << ", " << y;
    }
}

TEST(EnvironmentLayout, CubeStripFacesLandOnTheCellsOfTheirWorldDirections) {
  // OpenEXR's +X, -X, +Y, -Y, +Z, -Z (y up) as world -y, +y, +z, -z, +x, -x.
  const int S = 8;
  FloatImage strip;
  strip.Allocate(S, 6 * S);
  // The division is done on integers before the addition, so the faces hold 1 to 6 from top to
  // bottom; row 17 gives 1 + 17 / 8 = 3.
  for (int y = 0; y < 6 * S; ++y)
    for (int x = 0; x < S; ++x) strip.Pixel(y, x)[0] = strip.Pixel(y, x)[1] = strip.Pixel(y, x)[2] = 1.0f + y / S;
  std::string error;
  ASSERT_TRUE(ConvertToVerticalCross(strip, EnvironmentLayout::CubeStrip, 0, error)) << error;
  ASSERT_EQ(strip.m_width, 3 * S);
  ASSERT_EQ(strip.m_height, 4 * S);
  const struct {
    int column, row;
    float face;
  } cells[] = {{0, 1, 1}, {2, 1, 2}, {1, 0, 3}, {1, 2, 4}, {1, 1, 5}, {1, 3, 6}};
  // A face has one value throughout, so this checks which cell it lands in, not how it is turned
  // there.
  for (const auto& cell : cells) {
    SCOPED_TRACE(std::to_string(cell.column) + ", " + std::to_string(cell.row));
    for (int y = 0; y < S; ++y)
      for (int x = 0; x < S; ++x) ASSERT_EQ(strip.Pixel(cell.row * S + y, cell.column * S + x)[1], cell.face);
  }
  EXPECT_EQ(strip.Pixel(0, 0)[0], 0.0f);
}

TEST(EnvironmentLayout, AnUnknownShapeIsRefusedAndTheImageKept) {
  FloatImage image;
  image.Allocate(10, 6);
  std::string error;
  // A refusal must both fill in the reason and leave the picture's size alone, because the
  // conversion otherwise replaces the image it is given.
  EXPECT_FALSE(ConvertToVerticalCross(image, EnvironmentLayout::Unknown, 0, error));
  EXPECT_EQ(error, kUnknownLayoutReason);
  EXPECT_EQ(std::string(kUnknownLayoutMessage),
            "Cannot Load File: the picture is neither a cube cross (3:4 or 4:3), a cube strip (1:6) nor a "
            "latitude-longitude panorama (2:1)");
  EXPECT_EQ(image.m_width, 10);
}

TEST(EnvironmentLayout, APanoramaBecomesACrossOfAQuarterOfItsWidthAtMost2048) {
  // A quarter of 16384 would be 4096 and is capped at 2048; a quarter of 2 rounds down to 0 and is
  // raised to 1 so that a cross still has pixels.
  EXPECT_EQ(DefaultLatLongFaceSize(4096), 1024);
  EXPECT_EQ(DefaultLatLongFaceSize(16384), 2048);
  EXPECT_EQ(DefaultLatLongFaceSize(2), 1);
  FloatImage image;
  // 41 x 20 is one pixel wider than 2:1, and 41 / 4 gives faces of 10, hence a cross of 30 x 40.
  // Row 15, column 15 lies in the centre face, where resampling a constant picture must give the
  // same constant.
  image.Allocate(41, 20);
  std::fill(image.m_rows[0], image.m_rows[0] + image.FloatCount(), 0.5f);
  std::string error;
  ASSERT_TRUE(ConvertToVerticalCross(image, EnvironmentLayout::LatLong, 0, error)) << error;
  EXPECT_EQ(image.m_width, 30);
  EXPECT_EQ(image.m_height, 40);
  EXPECT_FLOAT_EQ(image.Pixel(15, 15)[0], 0.5f);
}

}  // namespace
