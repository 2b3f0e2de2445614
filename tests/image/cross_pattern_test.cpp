#include "image/cross_pattern.h"

#include <gtest/gtest.h>

#include "image/float_image.h"

namespace {

TEST(CrossPattern, SixFaceCellsOfTwelve) {
  int faces = 0;
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 3; ++column) faces += IsCrossFaceCell(column, row) ? 1 : 0;
  EXPECT_EQ(faces, 6);
  EXPECT_TRUE(IsCrossFaceCell(1, 0));
  EXPECT_TRUE(IsCrossFaceCell(0, 1));
  EXPECT_TRUE(IsCrossFaceCell(1, 3));
  EXPECT_FALSE(IsCrossFaceCell(0, 0));
  EXPECT_FALSE(IsCrossFaceCell(2, 3));
}

TEST(CrossPattern, FacesAreLitAndTheRestIsBlack) {
  FloatImage image;
  MakeCrossPattern(image, 16);
  ASSERT_EQ(image.m_width, 48);
  ASSERT_EQ(image.m_height, 64);
  for (int row = 0; row < 4; ++row)
    for (int column = 0; column < 3; ++column) {
      SCOPED_TRACE(testing::Message() << "cell " << column << "," << row);
      const auto max = image.ChannelMax(16 * column, 16 * row, 16 * column + 15, 16 * row + 15);
      if (IsCrossFaceCell(column, row)) {
        EXPECT_GT(max[0], 0.0f);
        EXPECT_GT(max[2], 0.0f);
      } else {
        EXPECT_EQ(max[0] + max[1] + max[2], 0.0f);
      }
    }
  // The sun in the top face is the brightest spot.
  EXPECT_EQ(image.ChannelMax(0, 0, 47, 63)[0], 900.0f);
  EXPECT_EQ(image.Pixel(8, 24)[0], 900.0f);
  // The marked corner of a face is brighter than its opposite corner.
  EXPECT_GT(image.Pixel(16, 0)[0], image.Pixel(31, 15)[0]);
}

TEST(CrossPattern, TinyFacesStayInsideTheImage) {
  // The sun and the corner squares must not reach outside a face of 1 or 2
  // pixels (the sanitizer build catches any stray write).
  for (int size : {1, 2, 3}) {
    SCOPED_TRACE(size);
    FloatImage image;
    MakeCrossPattern(image, size);
    ASSERT_EQ(image.m_width, 3 * size);
    EXPECT_EQ(image.Pixel(0, 0)[0], 0.0f);                 // corner cell stays black
    EXPECT_EQ(image.Pixel(0, 2 * size)[0], 0.0f);
    EXPECT_GT(image.ChannelMax(size, 0, 2 * size - 1, size - 1)[0], 0.0f);
  }
}

}  // namespace
