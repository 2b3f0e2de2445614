#include "image/float_image.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Pixel (row y, column x) = (100 y + x, 100 y + x + 0.25, 100 y + x + 0.5):
// every pixel and channel differs, so flips, turns and swaps show.
void FillIndexed(FloatImage& image, int width, int height) {
  image.Allocate(width, height);
  // A fatal assertion in a helper returns from the helper only, so the calling test would still
  // run on after a failed allocation.
  ASSERT_NE(image.m_rows, nullptr);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float* p = image.Pixel(y, x);
      // Values stay distinct only while width is at most 100; beyond that, column 100 of row 0
      // would equal column 0 of row 1.
      p[0] = static_cast<float>(100 * y + x);
      p[1] = p[0] + 0.25f;
      p[2] = p[0] + 0.5f;
    }
  }
}

float Red(const FloatImage& image, int y, int x) { return image.Pixel(y, x)[0]; }

TEST(FloatImage, NewImageIsEmpty) {
  FloatImage image;
  EXPECT_EQ(image.m_rows, nullptr);
  EXPECT_EQ(image.m_width, 0);
  EXPECT_EQ(image.m_height, 0);
}

TEST(FloatImage, AllocateLaysRowsOutContiguously) {
  FloatImage image;
  image.Allocate(5, 3);
  ASSERT_NE(image.m_rows, nullptr);
  EXPECT_EQ(image.m_width, 5);
  EXPECT_EQ(image.m_height, 3);
  // Row starts are 5 pixels times 3 floats = 15 floats apart, with no padding between rows.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(image.m_rows[i], image.m_rows[0] + 15 * i);
}

TEST(FloatImage, AllocateWithTheSameSizeKeepsPixels) {
  FloatImage image;
  FillIndexed(image, 4, 2);
  float* block = image.m_rows[0];
  image.Allocate(4, 2);
  EXPECT_EQ(image.m_rows[0], block);
  EXPECT_EQ(Red(image, 1, 3), 103.0f);
}

TEST(FloatImage, AllocateZeroedClearsEvenAnImageOfTheSameSize) {
  FloatImage image;
  FillIndexed(image, 4, 2);
  image.AllocateZeroed(4, 2);
  ASSERT_NE(image.m_rows, nullptr);
  ASSERT_EQ(image.m_width, 4);
  ASSERT_EQ(image.m_height, 2);
  EXPECT_EQ(image.m_rows[1], image.m_rows[0] + 12);
  for (std::size_t i = 0; i < image.FloatCount(); ++i) ASSERT_EQ(image.m_rows[0][i], 0.0f) << i;
  image.AllocateZeroed(std::numeric_limits<int>::max(), std::numeric_limits<int>::max());
  EXPECT_EQ(image.m_rows, nullptr);
  EXPECT_EQ(image.m_width, 0);
}

TEST(FloatImage, ZeroNegativeAndOverflowingSizesLeaveTheImageEmpty) {
  const int cases[][2] = {{0, 5}, {5, 0}, {-1, 4}, {4, -7}, {std::numeric_limits<int>::max(), std::numeric_limits<int>::max()}};
  for (const auto& size : cases) {
    SCOPED_TRACE(testing::Message() << size[0] << " x " << size[1]);
    FloatImage image;
    // Starting from a filled image shows that a refused size also drops the old picture and its
    // dimensions.
    FillIndexed(image, 2, 2);
    image.Allocate(size[0], size[1]);
    EXPECT_EQ(image.m_rows, nullptr);
    EXPECT_EQ(image.m_width, 0);
    EXPECT_EQ(image.m_height, 0);
  }
}

TEST(FloatImage, SwapExchangesEverything) {
  FloatImage a, b;
  FillIndexed(a, 3, 2);
  float** rows = a.m_rows;
  a.Swap(b);
  EXPECT_EQ(a.m_rows, nullptr);
  EXPECT_EQ(a.m_width, 0);
  // The row table itself changes hands, so pointers taken from a before the swap are now b's.
  EXPECT_EQ(b.m_rows, rows);
  EXPECT_EQ(b.m_width, 3);
  EXPECT_EQ(b.m_height, 2);
}

TEST(FloatImage, CopyRegionCopiesTheRectangle) {
  FloatImage src, dst;
  FillIndexed(src, 6, 5);
  // Arguments are x0, y0, width, height, while Pixel takes row before column: the top-left result
  // is source row 1, column 2, with red 102.
  dst.CopyRegion(src, 2, 1, 3, 2);
  ASSERT_EQ(dst.m_width, 3);
  ASSERT_EQ(dst.m_height, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      for (int c = 0; c < 3; ++c) EXPECT_EQ(dst.Pixel(y, x)[c], src.Pixel(1 + y, 2 + x)[c]);
    }
  }
}

TEST(FloatImageDeathTest, CopyRegionOutsideTheSourceIsAProgrammerError) {
  FloatImage src, dst;
  FillIndexed(src, 4, 4);
  // Columns 2 to 4 are requested but the last one is 3. The call must end the process with this
  // text on stderr; the death test runs it in a child process.
  EXPECT_DEATH(dst.CopyRegion(src, 2, 0, 3, 1), "x0=2 y0=0 w=3 h=1 outside 4 x 4");
}

TEST(FloatImage, FlipVerticalKeepsTheMiddleRowOfAnOddImage) {
  FloatImage image;
  FillIndexed(image, 2, 3);
  float** rows = image.m_rows;
  float* row0 = image.m_rows[0];
  image.FlipVertical();
  EXPECT_EQ(image.m_rows, rows);
  EXPECT_EQ(image.m_rows[0], row0);  // contents move, pointers stay
  EXPECT_EQ(Red(image, 0, 1), 201.0f);
  EXPECT_EQ(Red(image, 1, 0), 100.0f);
  EXPECT_EQ(Red(image, 2, 0), 0.0f);
  EXPECT_EQ(image.Pixel(2, 1)[2], 1.5f);
}

TEST(FloatImage, FlipHorizontalMirrorsEveryRow) {
  FloatImage image;
  FillIndexed(image, 3, 2);
  image.FlipHorizontal();
  EXPECT_EQ(Red(image, 0, 0), 2.0f);
  EXPECT_EQ(Red(image, 0, 1), 1.0f);
  // Row 1, column 2 now holds what was in column 0: 100 + 0.25. The channels keep their order
  // within a pixel.
  EXPECT_EQ(image.Pixel(1, 2)[1], 100.25f);
}

TEST(FloatImage, Rotate90TurnsAQuarterClockwise) {
  FloatImage image;
  FillIndexed(image, 3, 2);
  image.Rotate90();
  ASSERT_EQ(image.m_width, 2);
  ASSERT_EQ(image.m_height, 3);
  // Old (row y, column x) lands at new (row x, column 1 - y).
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x) {
      SCOPED_TRACE(testing::Message() << "old row " << y << " column " << x);
      EXPECT_EQ(Red(image, x, 1 - y), static_cast<float>(100 * y + x));
      EXPECT_EQ(image.Pixel(x, 1 - y)[2], static_cast<float>(100 * y + x) + 0.5f);
    }
  }
}

TEST(FloatImage, ScaleAndScaleChannelsWalkTheWholeBlock) {
  FloatImage image;
  FillIndexed(image, 2, 2);
  image.Scale(2.0f);
  EXPECT_EQ(Red(image, 1, 1), 202.0f);
  image.ScaleChannels(1.0f, 0.5f, 0.0f);
  const float* last = image.Pixel(1, 1);
  EXPECT_EQ(last[0], 202.0f);
  // Green at (1, 1) goes from 101.25 to 202.5 by the first scale and back to 101.25 by the factor
  // 0.5.
  EXPECT_EQ(last[1], 101.25f);
  EXPECT_EQ(last[2], 0.0f);
}

TEST(FloatImage, PowerComputesInDouble) {
  FloatImage image;
  image.Allocate(1, 1);
  float* p = image.Pixel(0, 0);
  p[0] = 0.3f;
  p[1] = 4.0f;
  p[2] = 0.0f;
  image.Power(1.0 / 2.2);
  // The base is widened to double and only the result is rounded to float; a float pow could
  // differ in the last bit.
  EXPECT_EQ(p[0], static_cast<float>(std::pow(static_cast<double>(0.3f), 1.0 / 2.2)));
  EXPECT_EQ(p[1], static_cast<float>(std::pow(4.0, 1.0 / 2.2)));
  EXPECT_EQ(p[2], 0.0f);
}

TEST(FloatImage, ClampTurnsNanIntoLoAndKeepsHi) {
  FloatImage image;
  image.Allocate(2, 1);
  float* p = image.m_rows[0];
  // NaN fails every ordered comparison, so a clamp written with the tests the other way round
  // could let it through.
  const float in[6] = {std::nanf(""), -1.0f, 0.75f, 0.5f, 3.0f, std::numeric_limits<float>::infinity()};
  for (int i = 0; i < 6; ++i) p[i] = in[i];
  image.Clamp(0.0f, 0.75f);
  const float expected[6] = {0.0f, 0.0f, 0.75f, 0.5f, 0.75f, 0.75f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(p[i], expected[i]) << "channel " << i;
}

TEST(FloatImage, OperationsOnAnEmptyImageDoNothing) {
  FloatImage image;
  image.Scale(2.0f);
  image.ScaleChannels(1, 2, 3);
  image.Power(2.0);
  image.Clamp(0, 1);
  image.FlipVertical();
  image.FlipHorizontal();
  image.Rotate90();
  image.DownsampleSum2x();
  EXPECT_EQ(image.m_rows, nullptr);
  EXPECT_EQ(image.m_width, 0);
}

TEST(FloatImage, ChannelMaxTakesEachChannelFromItsOwnPixel) {
  FloatImage image;
  image.Allocate(3, 2);
  for (float* p = image.m_rows[0]; p < image.m_rows[0] + 18; ++p) *p = 1.0f;
  image.Pixel(0, 2)[0] = 7.0f;
  image.Pixel(1, 0)[2] = 9.0f;
  // This NaN lies inside the full rectangle, yet the green maximum must still be 1.
  image.Pixel(1, 1)[1] = std::nanf("");
  // The arguments are x0, y0, x1, y1 with both corners included, so (0, 0) to (2, 1) covers the
  // whole 3 x 2 image.
  auto all = image.ChannelMax(0, 0, 2, 1);
  EXPECT_EQ(all[0], 7.0f);
  EXPECT_EQ(all[1], 1.0f);
  EXPECT_EQ(all[2], 9.0f);
  auto single = image.ChannelMax(1, 0, 1, 0);
  EXPECT_EQ(single[0], 1.0f);
  auto corner = image.ChannelMax(0, 1, 0, 1);
  EXPECT_EQ(corner[2], 9.0f);
}

TEST(FloatImage, DownsampleSum2xDropsTheOddColumnAndRow) {
  FloatImage image;
  FillIndexed(image, 5, 3);
  image.DownsampleSum2x();
  ASSERT_EQ(image.m_width, 2);
  ASSERT_EQ(image.m_height, 1);
  EXPECT_EQ(Red(image, 0, 0), 0.0f + 100 + 1 + 101);
  EXPECT_EQ(Red(image, 0, 1), 2.0f + 102 + 3 + 103);
  // Blue is 0.5 above red in each of the four pixels, which adds 4 * 0.5 = 2 to the red sum of
  // 210.
  EXPECT_EQ(image.Pixel(0, 1)[2], 210.0f + 2.0f);
}

TEST(FloatImage, DownsampleSum2xAddsInItsOwnOrder) {
  // ((a + c) + b) + d with a = 1, b = 2^-24, c = -1, d = 2^-24: the order
  // top-left, bottom-left, top-right, bottom-right keeps both small terms,
  // where the row order ((a + b) + c) + d would lose one to rounding.
  FloatImage image;
  image.Allocate(2, 2);
  // Floats just above 1 are 2^-23 apart, so 1 + 2^-24 is a tie that rounds to the even 1 and the
  // small term vanishes.
  const float tiny = std::ldexp(1.0f, -24);
  const float values[4] = {1.0f, tiny, -1.0f, tiny};  // (0,0), (0,1), (1,0), (1,1)
  for (int i = 0; i < 4; ++i) {
    float* p = image.Pixel(i / 2, i % 2);
    p[0] = p[1] = p[2] = values[i];
  }
  image.DownsampleSum2x();
  EXPECT_EQ(Red(image, 0, 0), 2 * tiny);
}

TEST(FloatImage, DownsampleSum2xOfAllOnesGivesFour) {
  FloatImage image;
  image.Allocate(2, 2);
  for (float* p = image.m_rows[0]; p < image.m_rows[0] + 12; ++p) *p = 1.0f;
  image.DownsampleSum2x();
  ASSERT_EQ(image.m_width, 1);
  // The four pixels are added, not averaged, so brightness grows fourfold at each halving.
  EXPECT_EQ(image.Pixel(0, 0)[1], 4.0f);
}

TEST(FloatImage, DownsampleSum2xOfAThinImageIsEmpty) {
  FloatImage image;
  // Width 1 halves to 0, so no pixel remains; the height must become 0 too, not 2.
  FillIndexed(image, 1, 4);
  image.DownsampleSum2x();
  EXPECT_EQ(image.m_rows, nullptr);
  EXPECT_EQ(image.m_height, 0);
}

}  // namespace
