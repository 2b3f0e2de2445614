/*
 * Drives LoadEnvironmentCross from a file on disk to a finished vertical cross, for Radiance and
 * OpenEXR input. The tests write a picture with the project's own writers, load it, and compare
 * the reported layout and source size with the cross that comes out. Failures are split into files
 * that cannot be read and pictures whose shape is not recognised; in both cases the caller's image
 * must survive.
 */
#include "image/environment_loading.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/float_image.h"
#include "image/openexr_writer.h"
#include "image/radiance_writer.h"
#include "tests/image/temp_path.h"

namespace {

// The values vary by column and row so that a shifted or swapped pixel changes the data. A failed
// ASSERT here leaves only this helper, not the test that called it.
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

TEST(LoadEnvironmentCross, LatLongPicturesBecomeCrossesOfTheDefaultOrAskedSize) {
  const std::string path = TempPath("pano.hdr");
  WriteFlat(path, 64, 32);
  const struct {
    int asked, face;
  } cases[] = {{0, 16}, {-3, 16}, {5, 5}, {40, 40}};
  // The first two requests are not positive and select the default, 64 / 4 = 16; the others are
  // taken literally, even above the default.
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
          // The count of finished source rows must rise strictly from call to call and end at 32.
          // How many calls that takes is left open, since rows may be reported in groups.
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

TEST(LoadEnvironmentCross, OtherPicturesAreReadAsTheyAre) {
  const std::string path = TempPath("cross.hdr");
  WriteFlat(path, 30, 40);
  FloatImage out, expected;
  ASSERT_EQ(expected.LoadHdr(path.c_str()), 1);
  EnvironmentLoadInfo info;
  std::string error;
  // The requested face size of 8 has no effect on a picture that is already a cross: its cells
  // stay 10 pixels wide.
  ASSERT_EQ(LoadEnvironmentCross(path.c_str(), out, 8, &info, error), EnvironmentLoadResult::Ok) << error;
  EXPECT_EQ(info.layout, EnvironmentLayout::VerticalCross);
  ASSERT_EQ(out.m_width, 30);
  ASSERT_EQ(out.m_height, 40);
  EXPECT_EQ(std::memcmp(out.m_rows[0], expected.m_rows[0], out.FloatCount() * sizeof(float)), 0);
  std::remove(path.c_str());
}

TEST(LoadEnvironmentCross, FailuresKeepTheImageAndSayWhy) {
  FloatImage out;
  out.Allocate(3, 4);
  float** before = out.m_rows;
  std::string error;
  // The info pointer may be null when the caller needs just the result and the error text.
  EXPECT_EQ(LoadEnvironmentCross(TempPath("missing.hdr").c_str(), out, 0, nullptr, error),
            EnvironmentLoadResult::Unreadable);
  EXPECT_EQ(error, "No such file or directory");

  const std::string path = TempPath("cut.hdr");
  WriteFlat(path, 64, 32);
  // The header stays whole and the pixel data ends early, which tells this case apart from a file
  // that cannot be opened.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 100);
  EXPECT_EQ(LoadEnvironmentCross(path.c_str(), out, 0, nullptr, error), EnvironmentLoadResult::Unreadable);
  EXPECT_EQ(error, "damaged or truncated pixel data");
  EXPECT_EQ(out.m_rows, before);
  std::remove(path.c_str());
}

void Fill(FloatImage& image, int width, int height, float value) {
  image.Allocate(width, height);
  // Filling through the first row pointer relies on the rows lying one after another in a single
  // block of FloatCount() floats.
  std::fill(image.m_rows[0], image.m_rows[0] + image.FloatCount(), value);
}

TEST(LoadEnvironmentCross, EveryLayoutOfEitherFormatBecomesAVerticalCross) {
  // The first three pictures have cells of 4 pixels and therefore give 12 x 16. The panorama has
  // no cells; its face is 32 / 4 = 8, which gives 24 x 32.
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
    // The extension picks the writer here, and the format reported by the loader is later checked
    // against the same choice.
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
    // Just above the middle row and at the middle column lies the centre face: for 12 x 16 that is
    // row 7, column 6, in cell 1, 1. The corner cells would not do, as they hold no face. The
    // tolerance leaves room for encoding and resampling.
    EXPECT_NEAR(cross.Pixel(cross.m_height / 2 - 1, cross.m_width / 2)[1], 0.5f, 0.01f);  // a face texel
    std::remove(path.c_str());
  }
}

TEST(LoadEnvironmentCross, AFailureLeavesTheCallersImage) {
  FloatImage cross;
  Fill(cross, 3, 4, 7.0f);
  const std::string odd = TempPath("odd.hdr");
  FloatImage picture;
  // 13 x 5 fits none of the layouts, yet the file itself is valid, so loading gets past decoding
  // and fails on the shape. The error text then carries the size.
  Fill(picture, 13, 5, 1.0f);
  ASSERT_EQ(WriteHdr(picture, odd.c_str(), true), 1);
  std::string error;
  EXPECT_EQ(LoadEnvironmentCross(odd.c_str(), cross, 0, nullptr, error), EnvironmentLoadResult::UnknownLayout);
  EXPECT_EQ(error, "13 x 5 pixels");
  EXPECT_EQ(LoadEnvironmentCross(TempPath("missing.exr").c_str(), cross, 0, nullptr, error),
            EnvironmentLoadResult::Unreadable);
  EXPECT_EQ(error, "No such file or directory");
  ASSERT_EQ(cross.m_width, 3);
  // Row 3, column 2 is the last pixel of the 3 x 4 image, so its old value shows that the contents
  // were kept as well as the size.
  EXPECT_EQ(cross.Pixel(3, 2)[0], 7.0f);
  std::remove(odd.c_str());
}

}  // namespace
