/*
 * Runs the panorama command of the command-line tool on a generated 64 × 32 striped BMP and judges
 * it from outside, by exit status, messages and output file. The first test loads each written
 * view and compares its middle pixel with the stripe expected there. The second feeds bad files
 * and options and expects a single error line and no output.
 */
#include <gtest/gtest.h>

#include "tests/tools/viewer_files.h"

namespace {

// A 64 × 32 panorama of four stripes. Spherical: the picture's left edge is
// azimuth -180°, so azimuth a lands in stripe floor((a + 180) / 90).
TEST(Panorama, CentreOfTheViewShowsTheStripeOfItsDirection) {
  TestDirectory dir("panorama");
  ASSERT_TRUE(WriteStripePanorama(dir / "pano.bmp", 64, 32));
  // Worked through: theta 45 gives (45 + 180) / 90 = 2.5, so stripe 2; with the picture spanning
  // elevations -30 to 60, phi 70 misses it and phi 40 does not.
  const struct {
    const char* args;
    int stripe;  // -1: black, the ray misses the picture
  } cases[] = {
      {"--theta 45", 2},
      {"--theta -135", 0},
      {"--theta -45 --fov-x 30", 1},
      {"--projection cylindrical --theta 135", 3},
      {"--projection spherical --top 60 --bottom -30 --phi 70", -1},
      {"--projection spherical --top 60 --bottom -30 --phi 40 --theta 45", 2},
      {"--projection spherical --pano-fov-x 180 --theta 112.5", 2},  // repeated every 180° (else 3)
      {"--projection flat --theta 0", 2},  // straight ahead is pixel (32, 16)
      {"--projection flat --theta 180", -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    const std::string out = dir / "view.bmp";
    // The cases share one output name, so a stale view could otherwise pass for the result of a
    // run that wrote nothing.
    std::remove(out.c_str());
    CliRun run = RunCli("panorama " + dir / "pano.bmp" + " " + out + " " + c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");
    ByteImage view;
    ASSERT_EQ(view.LoadBmp(out.c_str()), 1);
    ASSERT_EQ(view.m_width, 320);
    ASSERT_EQ(view.m_height, 240);
    const std::vector<int> bgr = BmpPixel(view, 160, 120);
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(bgr[ch], c.stripe < 0 ? 0 : kStripeColours[c.stripe][ch]) << ch;
  }
}

TEST(Panorama, BadInputIsAOneLineError) {
  TestDirectory dir("panorama-errors");
  ASSERT_TRUE(WriteStripePanorama(dir / "pano.bmp", 64, 32));
  // The file can be read but ends after four bytes, which separates the load error from the read
  // error.
  ASSERT_TRUE(WriteWholeFile(dir / "text.bmp", {'B', 'M', 0, 0}));
  const std::string pano = dir / "pano.bmp", out = dir / "o.bmp";
  const struct {
    std::string args;
    std::string error;
  } cases[] = {
      {dir / "missing.bmp" + " " + out, "skyvue-cli: cannot read " + dir / "missing.bmp"},
      {dir / "text.bmp" + " " + out, "skyvue-cli: cannot load " + dir / "text.bmp" + " as a 24-bit BMP panorama\n"},
      {pano + " /nonexistent/skyvue/o.bmp", "skyvue-cli: cannot write /nonexistent/skyvue/o.bmp\n"},
      {pano + " " + out + " --projection radial", "--projection"},
      {pano + " " + out + " --top high", "--top"},
      {pano + " " + out + " --bottom -200", "--bottom"},
      {pano + " " + out + " --fov-x 190", "--fov-x"},
      {pano, "expected PANO.bmp OUT.bmp"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    CliRun run = RunCli("panorama " + c.args);
    EXPECT_TRUE(IsOneLineError(run)) << run.err;
    // A substring match: entries ending in a newline also pin the end of the message.
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
