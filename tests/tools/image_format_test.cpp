/*
 * Pins down how a picture file's format is recognised: by its first bytes where they tell,
 * otherwise by its extension in upper or lower case. Each case is written to a temporary file,
 * since detection works on a path. An unknown format must come with an error text and a known one
 * without.
 */
#include "tools/image_format.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "tests/tools/cli_run.h"

namespace {

TEST(DetectImageFormat, ContentComesBeforeTheExtension) {
  struct Case {
    const char* name;
    std::string content;
    ImageFormat format;
  };
  // The BMP content is built with an explicit length, as its zero bytes would otherwise end the
  // string after "BM".
  const Case cases[] = {
      {"a.bmp", "#?RADIANCE\n", ImageFormat::Radiance},    // signature
      {"b.txt", "-Y 4 +X 8\n\x02\x02", ImageFormat::Radiance},  // a bare resolution line
      {"c.hdr", std::string("BM\0\0", 4), ImageFormat::Bmp},
      {"d.HDR", "garbage", ImageFormat::Radiance},          // by extension
      {"e.Bmp", "garbage", ImageFormat::Bmp},
      {"f.png", "garbage", ImageFormat::Unknown},
      {"g", "", ImageFormat::Unknown},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = CliTempPath(c.name);
    ASSERT_TRUE(WriteWholeFile(path, c.content));
    std::string error;
    EXPECT_EQ(DetectImageFormat(path, error), c.format);
    // Both sides are compared as booleans: f.png with garbage must set an error, d.HDR with the
    // same garbage must not.
    EXPECT_EQ(error.empty(), c.format != ImageFormat::Unknown) << error;
    std::remove(path.c_str());
  }
}

TEST(DetectImageFormat, AMissingFileGivesTheOpenError) {
  std::string error;
  EXPECT_EQ(DetectImageFormat("/nonexistent/skyvue/x.hdr", error), ImageFormat::Unknown);
  EXPECT_EQ(error, "No such file or directory");
}

TEST(ImageFormatName, Names) {
  EXPECT_STREQ(ImageFormatName(ImageFormat::Radiance), "radiance");
  EXPECT_STREQ(ImageFormatName(ImageFormat::Bmp), "bmp");
  EXPECT_STREQ(ImageFormatName(ImageFormat::Unknown), "unknown");
}

}  // namespace
