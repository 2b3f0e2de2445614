// Lat-long environments: which pictures are taken as latitude-longitude and
// the cross they become; any other picture is left as it is.
#include "app/environment_conversion.h"

#include <gtest/gtest.h>

namespace {

TEST(EnvironmentConversion, OnlyAPictureExactlyTwiceAsWideAsHighIsLatLong) {
  struct Case {
    int width, height;
    bool latLong;
  };
  const Case cases[] = {{8, 4, true}, {2, 1, true}, {12, 16, false}, {9, 4, false}, {8, 5, false}, {4, 4, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    FloatImage image;
    image.Allocate(c.width, c.height);
    EXPECT_EQ(IsLatLongPicture(image), c.latLong);
  }
  EXPECT_FALSE(IsLatLongPicture(FloatImage()));
}

TEST(EnvironmentConversion, ALatLongPictureBecomesACrossOfQuarterWidthFaces) {
  FloatImage image;
  image.Allocate(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x)
      for (int k = 0; k < 3; ++k) image.Pixel(y, x)[k] = 0.25f * static_cast<float>(k + 1);
  ASSERT_TRUE(ConvertLatLongToCross(image));
  EXPECT_EQ(image.m_width, 3 * 4);
  EXPECT_EQ(image.m_height, 4 * 4);
  // A uniform sky stays uniform on every face; the cell left of the top face
  // is not a face.
  const int faces[6][2] = {{0, 1}, {1, 0}, {1, 1}, {1, 2}, {2, 1}, {3, 1}};  // (row, column) of the cells
  for (const auto& f : faces) {
    SCOPED_TRACE(testing::Message() << "cell " << f[0] << ", " << f[1]);
    const float* p = image.Pixel(4 * f[0] + 2, 4 * f[1] + 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], 0.25f * static_cast<float>(k + 1), 1e-5f);
  }
}

TEST(EnvironmentConversion, AnyOtherPictureIsLeftAsItIs) {
  FloatImage image;
  image.Allocate(12, 16);
  image.Pixel(3, 4)[1] = 7.0f;
  float* const rows = image.m_rows ? image.Pixel(0, 0) : nullptr;
  ASSERT_TRUE(ConvertLatLongToCross(image));
  EXPECT_EQ(image.Pixel(0, 0), rows);
  EXPECT_EQ(image.Pixel(3, 4)[1], 7.0f);
  FloatImage empty;
  EXPECT_TRUE(ConvertLatLongToCross(empty));
  EXPECT_EQ(empty.m_rows, nullptr);
}

}  // namespace
