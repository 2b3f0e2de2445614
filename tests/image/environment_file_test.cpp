/*
 * Writes small Radiance pictures to the temporary directory and reads them back through
 * ReadEnvironmentPicture, checking the size, the pixels, the progress reports and the failure
 * texts. A 2:1 picture must come back as a vertical cross, a 3:4 one unchanged. Failed reads must
 * leave the caller's image as it was. The wording for a picture too large to allocate is tested
 * directly, without a file.
 */
#include "image/environment_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "image/float_image.h"
#include "image/radiance_writer.h"

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("skyvue-environment-file-" + std::to_string(getpid()) + "-" + name))
      .string();
}

// Red grows with the column and green with the row, so neighbouring pixels differ. The ASSERT
// returns from this helper alone: after a failed write the calling test is marked failed but runs
// on.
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

TEST(EnvironmentFile, LatLongPicturesBecomeCrossesOfTheDefaultOrAskedSize) {
  const std::string path = TempPath("pano.hdr");
  WriteFlat(path, 64, 32);
  const struct {
    int asked, face;
  } cases[] = {{0, 16}, {-3, 16}, {5, 5}, {40, 40}};
  // Zero and negative sizes fall back to a quarter of the width, 64 / 4 = 16, while 40 shows that
  // a face may exceed that default.
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "asked " << c.asked);
    FloatImage out;
    int progressCalls = 0, lastRows = 0;
    const EnvironmentReadResult result = ReadEnvironmentPicture(path, c.asked, out, 2, [&](int rows, int total) {
      ++progressCalls;
      EXPECT_EQ(total, 32);
      EXPECT_GT(rows, lastRows);
      lastRows = rows;
    });
    ASSERT_TRUE(result.ok) << result.failure;
    EXPECT_TRUE(result.convertedFromLatLong);
    EXPECT_EQ(result.sourceWidth, 64);
    EXPECT_EQ(out.m_width, 3 * c.face);
    EXPECT_EQ(out.m_height, 4 * c.face);
    EXPECT_GE(progressCalls, 1);
    EXPECT_EQ(lastRows, 32);
  }
  std::remove(path.c_str());
}

TEST(EnvironmentFile, OtherPicturesAreReadAsTheyAre) {
  const std::string path = TempPath("cross.hdr");
  WriteFlat(path, 30, 40);
  FloatImage out, expected;
  // The reference is the same file decoded by the plain loader, so the byte comparison does not
  // depend on how the file format rounds floats.
  ASSERT_EQ(expected.LoadHdr(path.c_str()), 1);
  const EnvironmentReadResult result = ReadEnvironmentPicture(path, 8, out);
  ASSERT_TRUE(result.ok) << result.failure;
  EXPECT_FALSE(result.convertedFromLatLong);
  ASSERT_EQ(out.m_width, 30);
  ASSERT_EQ(out.m_height, 40);
  EXPECT_EQ(std::memcmp(out.m_rows[0], expected.m_rows[0], out.FloatCount() * sizeof(float)), 0);
  std::remove(path.c_str());
}

TEST(EnvironmentFile, FailuresKeepTheImageAndSayWhy) {
  FloatImage out;
  out.Allocate(3, 4);
  // Comparing the row table's address later shows that the storage itself was kept, not merely an
  // image of equal size.
  float** before = out.m_rows;
  EnvironmentReadResult missing = ReadEnvironmentPicture(TempPath("missing.hdr"), 0, out);
  EXPECT_FALSE(missing.ok);
  EXPECT_EQ(missing.failure, "No such file or directory");

  const std::string path = TempPath("cut.hdr");
  WriteFlat(path, 64, 32);
  // Dropping the last 100 bytes leaves the header readable, so the failure comes from the pixel
  // rows.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) - 100);
  EnvironmentReadResult cut = ReadEnvironmentPicture(path, 0, out);
  EXPECT_FALSE(cut.ok);
  EXPECT_EQ(cut.failure, "damaged or truncated pixel data");
  EXPECT_EQ(cut.bytesNeeded, 0u);
  EXPECT_EQ(out.m_rows, before);
  std::remove(path.c_str());
}

TEST(EnvironmentFile, OutOfMemoryReasonGivesWholeMegabytesRoundedUp) {
  const struct {
    std::size_t bytes;
    const char* text;
  } cases[] = {
      {1, "the picture needs 1 MB, more than can be allocated"},
      {std::size_t{1} << 20, "the picture needs 1 MB, more than can be allocated"},
      {(std::size_t{1} << 20) + 1, "the picture needs 2 MB, more than can be allocated"},
      {std::size_t{6144} * 8192 * 12, "the picture needs 576 MB, more than can be allocated"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutOfMemoryReason(c.bytes), c.text) << c.bytes;
}

}  // namespace
