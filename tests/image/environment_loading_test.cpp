#include "image/environment_loading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "image/float_image.h"
#include "image/openexr_writer.h"
#include "image/radiance_writer.h"

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("skyvue-env-" + std::to_string(::getpid()) + "-" + name)).string();
}

void Fill(FloatImage& image, int width, int height, float value) {
  image.Allocate(width, height);
  std::fill(image.m_rows[0], image.m_rows[0] + image.FloatCount(), value);
}

TEST(LoadEnvironmentCross, EveryLayoutOfEitherFormatBecomesAVerticalCross) {
  const struct {
    const char* name;
    int width, height;
    EnvironmentLayout layout;
    int crossWidth, crossHeight;
  } cases[] = {
      {"vertical.hdr", 12, 16, EnvironmentLayout::VerticalCross, 12, 16},
      {"horizontal.exr", 16, 12, EnvironmentLayout::HorizontalCross, 12, 16},
      {"strip.hdr", 4, 24, EnvironmentLayout::CubeStrip, 12, 16},
      {"latlong.exr", 32, 16, EnvironmentLayout::LatLong, 24, 32},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = TempPath(c.name);
    FloatImage picture;
    Fill(picture, c.width, c.height, 0.5f);
    std::string error;
    const bool exr = std::string(c.name).ends_with(".exr");
    ASSERT_TRUE(exr ? WriteOpenExr(picture, path.c_str(), error) : WriteHdr(picture, path.c_str(), true) == 1);
    FloatImage cross;
    EnvironmentLoadInfo info;
    ASSERT_EQ(LoadEnvironmentCross(path.c_str(), cross, 0, &info, error), EnvironmentLoadResult::Ok) << error;
    EXPECT_EQ(info.layout, c.layout);
    EXPECT_EQ(info.file.format, exr ? PictureFormat::OpenExr : PictureFormat::Radiance);
    EXPECT_EQ(info.width, c.width);
    EXPECT_EQ(cross.m_width, c.crossWidth);
    EXPECT_EQ(cross.m_height, c.crossHeight);
    EXPECT_NEAR(cross.Pixel(cross.m_height / 2 - 1, cross.m_width / 2)[1], 0.5f, 0.01f);  // a face texel
    std::remove(path.c_str());
  }
}

TEST(LoadEnvironmentCross, AFailureLeavesTheCallersImage) {
  FloatImage cross;
  Fill(cross, 3, 4, 7.0f);
  const std::string odd = TempPath("odd.hdr");
  FloatImage picture;
  Fill(picture, 13, 5, 1.0f);
  ASSERT_EQ(WriteHdr(picture, odd.c_str(), true), 1);
  std::string error;
  EXPECT_EQ(LoadEnvironmentCross(odd.c_str(), cross, 0, nullptr, error), EnvironmentLoadResult::UnknownLayout);
  EXPECT_EQ(error, "13 x 5 pixels");
  EXPECT_EQ(LoadEnvironmentCross(TempPath("missing.exr").c_str(), cross, 0, nullptr, error),
            EnvironmentLoadResult::Unreadable);
  EXPECT_EQ(error, "No such file or directory");
  ASSERT_EQ(cross.m_width, 3);
  EXPECT_EQ(cross.Pixel(3, 2)[0], 7.0f);
  std::remove(odd.c_str());
}

}  // namespace
