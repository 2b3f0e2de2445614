/*
 * Checks the picture that make-test-hdr writes by loading it back and comparing it with
 * MakeCrossPattern, called directly for the same cell size. The other tests cover the default size
 * and the errors for bad sizes and an unwritable path.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "image/cross_pattern.h"
#include "image/float_image.h"
#include "tests/tools/cli_run.h"

namespace {

TEST(MakeTestHdr, WritesTheCrossAtTheAskedSize) {
  // Both forms are held to the same expected pixels, so --flat must not change the decoded
  // picture.
  for (const char* form : {"", " --flat"}) {
    SCOPED_TRACE(form);
    const std::string path = CliTempPath("cross.hdr");
    CliRun run = RunCli("make-test-hdr " + path + " --size 10" + form);
    ASSERT_EQ(run.status, 0) << run.err;
    FloatImage image, expected;
    ASSERT_EQ(image.LoadHdr(path.c_str()), 1);
    MakeCrossPattern(expected, 10);
    ASSERT_EQ(image.m_width, 30);
    ASSERT_EQ(image.m_height, 40);
    // Within RGBE quantisation: half a step of 8 bits of the pixel's largest
    // channel, at most largest / 256.
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 30; ++x) {
        const float* want = expected.Pixel(y, x);
        // RGBE gives a pixel's three channels one exponent, set by the largest, so a dim channel
        // beside a bright one has the bright one's error. With a largest value of 1 the tolerance
        // is about 0.0039; for a black pixel only the 1e-7 remains.
        const float largest = std::max({want[0], want[1], want[2]});
        for (int c = 0; c < 3; ++c)
          ASSERT_NEAR(image.Pixel(y, x)[c], want[c], 1e-7f + largest / 256) << y << "," << x << " channel " << c;
      }
    std::remove(path.c_str());
  }
}

TEST(MakeTestHdr, DefaultSizeIs64) {
  const std::string path = CliTempPath("default.hdr");
  ASSERT_EQ(RunCli("make-test-hdr " + path).status, 0);
  FloatImage image;
  ASSERT_EQ(image.LoadHdr(path.c_str()), 1);
  // Three cells of 64 across and four down.
  EXPECT_EQ(image.m_width, 192);
  EXPECT_EQ(image.m_height, 256);
  std::remove(path.c_str());
}

TEST(MakeTestHdr, BadSizesAndPathsAreOneLineErrors) {
  for (const char* size : {"0", "-4", "8193", "ten", "4.5"}) {
    SCOPED_TRACE(size);
    CliRun run = RunCli("make-test-hdr " + CliTempPath("bad.hdr") + " --size " + size);
    EXPECT_TRUE(IsOneLineError(run)) << run.err;
    EXPECT_NE(run.err.find("--size"), std::string::npos);
  }
  // No --size here, so the path is the only thing that can fail.
  CliRun run = RunCli("make-test-hdr /nonexistent/skyvue/x.hdr");
  EXPECT_TRUE(IsOneLineError(run));
  EXPECT_EQ(run.err, "skyvue-cli: cannot write /nonexistent/skyvue/x.hdr: No such file or directory\n");
}

}  // namespace
