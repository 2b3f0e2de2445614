#include "image/environment_loading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/float_image.h"
#include "tests/image/temp_path.h"
#include "image/radiance_writer.h"

namespace {

void WriteFlat(const std::string& path, int width, int height) {
  FloatImage image;
  image.Allocate(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float* p = image.Pixel(y, x);
      p[0] = 1.0f + x;
      p[1] = 1.0f + y;
      p[2] = 0.5f;
    }
  ASSERT_EQ(WriteHdr(image, path.c_str(), true), 1);
}

TEST(EnvironmentLoading, LatLongPicturesBecomeCrossesOfTheDefaultOrAskedSize) {
  const std::string path = TempPath("pano.hdr");
  WriteFlat(path, 64, 32);
  const struct {
    int asked, face;
  } cases[] = {{0, 16}, {-3, 16}, {5, 5}, {40, 40}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "asked " << c.asked);
    FloatImage out;
    int progressCalls = 0, lastRows = 0;
    EnvironmentLoadInfo info;
    std::string error;
    const EnvironmentLoadResult result =
        LoadEnvironmentCross(path.c_str(), out, c.asked, &info, error, 2, [&](int rows, int total) {
          ++progressCalls;
          EXPECT_EQ(total, 32);
          EXPECT_GT(rows, lastRows);
          lastRows = rows;
        });
    ASSERT_EQ(result, EnvironmentLoadResult::Ok) << error;
    EXPECT_EQ(info.layout, EnvironmentLayout::LatLong);
    EXPECT_EQ(info.width, 64);
    EXPECT_EQ(out.m_width, 3 * c.face);
    EXPECT_EQ(out.m_height, 4 * c.face);
    EXPECT_GE(progressCalls, 1);
    EXPECT_EQ(lastRows, 32);
  }
  std::remove(path.c_str());
}

TEST(EnvironmentLoading, OtherPicturesAreReadAsTheyAre) {
  const std::string path = TempPath("cross.hdr");
  WriteFlat(path, 30, 40);
  FloatImage out, expected;
  ASSERT_EQ(expected.LoadHdr(path.c_str()), 1);
  EnvironmentLoadInfo info;
  std::string error;
  ASSERT_EQ(LoadEnvironmentCross(path.c_str(), out, 8, &info, error), EnvironmentLoadResult::Ok) << error;
  EXPECT_EQ(info.layout, EnvironmentLayout::VerticalCross);
  ASSERT_EQ(out.m_width, 30);
  ASSERT_EQ(out.m_height, 40);
  EXPECT_EQ(std::memcmp(out.m_rows[0], expected.m_rows[0], out.FloatCount() * sizeof(float)), 0);
  std::remove(path.c_str());
}

TEST(EnvironmentLoading, FailuresKeepTheImageAndSayWhy) {
  FloatImage out;
  out.Allocate(3, 4);
  float** before = out.m_rows;
  std::string error;
  EXPECT_EQ(LoadEnvironmentCross(TempPath("missing.hdr").c_str(), out, 0, nullptr, error),
            EnvironmentLoadResult::Unreadable);
  EXPECT_EQ(error, "No such file or directory");

  const std::string path = TempPath("cut.hdr");
  WriteFlat(path, 64, 32);
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 100);
  EXPECT_EQ(LoadEnvironmentCross(path.c_str(), out, 0, nullptr, error), EnvironmentLoadResult::Unreadable);
  EXPECT_EQ(error, "damaged or truncated pixel data");
  EXPECT_EQ(out.m_rows, before);
  std::remove(path.c_str());
}

}  // namespace
