#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/tools/viewer_files.h"

// stb_image reads the PNG files back.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wshadow"
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// Manual exposure 0 is 2^-8, at which the view shows each encoded value as
// it is: 255 × the face's encoded channel.
TEST(Render, CentreShowsTheFaceOfEachViewDirection) {
  TestDirectory dir("render-six");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 32));
  const struct {
    const char* name;
    const char* angles;
    int column, row;  // the cell of the cross seen straight ahead
  } views[] = {
      {"+x", "--theta 0 --phi 0", 1, 1},  {"+y", "--theta 90 --phi 0", 2, 1},  {"-x", "--theta 180 --phi 0", 1, 3},
      {"-y", "--theta -90 --phi 0", 0, 1}, {"up", "--theta 0 --phi 80", 1, 0}, {"down", "--theta 0 --phi -80", 1, 2},
  };
  for (const auto& view : views) {
    SCOPED_TRACE(view.name);
    const std::string out = dir / (std::string("view") + view.name + ".bmp");
    CliRun run = RunCli("render " + dir / "cross.hdr" + " " + out + " --exposure manual:0 " + view.angles);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    ByteImage image;
    ASSERT_EQ(image.LoadBmp(out.c_str()), 1);
    ASSERT_EQ(image.m_width, 640);
    ASSERT_EQ(image.m_height, 480);
    EXPECT_EQ(image.m_header.biBitCount, 24);
    const std::vector<int> bgr = BmpPixel(image, 320, 240);
    // 8-bit layers and the 255/256 of the stage arithmetic: within 3.
    for (int c = 0; c < 3; ++c)
      EXPECT_NEAR(bgr[2 - c], 255.0 * EncodedFaceValue(dir / "cross.hdr", view.column, view.row, c), 3.0)
          << "channel " << c;
  }
}

// The middle of an object faces the camera, so it reflects the cell behind
// the viewer: looking along +x, the +z cell at the bottom of the cross. The
// gain is the reflectance slider over 65536 (the monolith's head-on Fresnel
// pair reflects 0.04^(1/2.2) = 0.2315).
TEST(Render, ObjectsAtTheCentreReflectTheCellBehindTheViewer) {
  TestDirectory dir("render-objects");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 16));
  const std::string cross = dir / "cross.hdr";
  const struct {
    std::string args;
    double gain;
  } cases[] = {
      {"--specular opaque --spec-refl 65536", 1.0},
      {"--specular opaque", 4096 / 65536.0},  // the slider's start position
      {"--diffuse-teapot --diff-refl 65536 --diffuse " + cross, 1.0},
      {"--monolith", 0.23150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    CliRun run = RunCli("render " + cross + " " + dir / "o.bmp" + " --exposure manual:0 " + c.args);
    ASSERT_EQ(run.status, 0) << run.err;
    ByteImage image;
    ASSERT_EQ(image.LoadBmp((dir / "o.bmp").c_str()), 1);
    const std::vector<int> bgr = BmpPixel(image, 320, 240);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR(bgr[2 - ch], 255.0 * c.gain * EncodedFaceValue(cross, 1, 3, ch), 3.0) << "channel " << ch;
  }
}

// Looking at azimuth 30°, a 20° view ends at 40° on its right, still on the
// cell seen along +x, (1, 1); the default 85.71° view reaches past 45° there,
// into the cell seen along +y, (2, 1).
TEST(Render, FieldOfViewIsTypedIntoTheXFovBox) {
  TestDirectory dir("render-fov");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 16));
  const std::string cross = dir / "cross.hdr";
  const struct {
    const char* fov;
    int column;
  } cases[] = {{" --fov-x 20", 1}, {"", 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fov);
    CliRun run = RunCli("render " + cross + " " + dir / "o.bmp" + " --exposure manual:0 --theta 30" + c.fov);
    ASSERT_EQ(run.status, 0) << run.err;
    ByteImage image;
    ASSERT_EQ(image.LoadBmp((dir / "o.bmp").c_str()), 1);
    const std::vector<int> bgr = BmpPixel(image, 635, 240);
    for (int ch = 0; ch < 3; ++ch)
      EXPECT_NEAR(bgr[2 - ch], 255.0 * EncodedFaceValue(cross, c.column, 1, ch), 3.0) << "channel " << ch;
  }
}

// The generated test cross has gradients in its faces: point sampling shows
// its 16-texel faces as blocks, bilinear filtering blends them.
TEST(Render, BilinearFilteringChangesTheFrame) {
  TestDirectory dir("render-bilinear");
  ASSERT_EQ(RunCli("make-test-hdr " + dir / "cross.hdr" + " --size 16").status, 0);
  const std::string base = "render " + dir / "cross.hdr" + " ";
  const std::string view = " --exposure manual:0 --theta 45 --phi 30";
  ASSERT_EQ(RunCli(base + dir / "point.bmp" + view).status, 0);
  ASSERT_EQ(RunCli(base + dir / "linear.bmp" + view + " --bilinear").status, 0);
  const std::string point = ReadWholeFile(dir / "point.bmp"), linear = ReadWholeFile(dir / "linear.bmp");
  ASSERT_EQ(point.size(), 54u + 640 * 480 * 3);
  ASSERT_EQ(linear.size(), point.size());
  EXPECT_TRUE(linear != point);  // not EXPECT_NE: the bytes would be printed
}

TEST(Render, StatsGiveTheManualExposureOfTheSliderPosition) {
  TestDirectory dir("render-stats");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 8));
  // In the window's terms: the label's e^2.2 with six decimals and the status
  // bar's stops, 2.2 log2(e); then the multiplier e = 2^(-8 (65536 - pos) / 65536).
  const struct {
    const char* pos;
    const char* exposure;
  } cases[] = {{"0", "0.000005\nev: -17.6\nexposure-multiplier: 0.00390625"},
               {"32768", "0.002244\nev: -8.8\nexposure-multiplier: 0.0625"},
               {"65536", "1.000000\nev: 0.0\nexposure-multiplier: 1"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pos);
    CliRun run = RunCli("render " + dir / "cross.hdr" + " " + dir / "o.bmp" + " --stats --frames 2 --exposure manual:" + c.pos);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::string first = std::string("exposure: ") + c.exposure + "\n";
    ASSERT_EQ(run.out.compare(0, first.size(), first), 0) << run.out;
    const std::string rest = run.out.substr(first.size());
    ASSERT_EQ(rest.rfind("median-frame-ms: ", 0), 0u) << rest;
    EXPECT_GT(std::atof(rest.c_str() + 17), 0.0);
    EXPECT_EQ(rest.back(), '\n');
  }
}

double ExposureAfter(const TestDirectory& dir, int frames) {
  CliRun run = RunCli("render " + dir / "cross.hdr" + " " + dir / "o.bmp" + " --stats --threads 2 --frames " +
                      std::to_string(frames));
  EXPECT_EQ(run.status, 0) << run.err;
  const size_t at = run.out.find("exposure-multiplier: ");
  EXPECT_NE(at, std::string::npos) << run.out;
  return at != std::string::npos ? std::atof(run.out.c_str() + at + 21) : -1.0;
}

// The automatic exposure starts at 0 and climbs towards its target a damped
// step per frame.
TEST(Render, AutomaticExposureClimbsFrameByFrame) {
  TestDirectory dir("render-auto");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 8));
  const double one = ExposureAfter(dir, 1), ten = ExposureAfter(dir, 10);
  EXPECT_GT(one, 0.0);
  EXPECT_GT(ten, one);
  EXPECT_LE(ten, 1.0);
}

TEST(Render, WithoutBackgroundOrObjectsTheFrameIsBlack) {
  TestDirectory dir("render-black");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 8));
  CliRun run = RunCli("render " + dir / "cross.hdr" + " " + dir / "o.bmp" + " --no-background --exposure manual:65536");
  ASSERT_EQ(run.status, 0) << run.err;
  ByteImage image;
  ASSERT_EQ(image.LoadBmp((dir / "o.bmp").c_str()), 1);
  int lit = 0;
  for (int y = 0; y < image.m_height; ++y)
    for (int x = 0; x < 3 * image.m_width; ++x) lit += image.m_rows[y][x] != 0;
  EXPECT_EQ(lit, 0);
}

// The colour is chosen before the diffuse map is loaded, so the map is tinted:
// a red tint leaves only the red of the cell behind the viewer (+z, the
// bottom cell) on the middle of the diffuse teapot.
TEST(Render, DiffuseColourTintsTheDiffuseTeapot) {
  TestDirectory dir("render-diffuse");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 16));
  CliRun run = RunCli("render " + dir / "cross.hdr" + " " + dir / "o.bmp" + " --diffuse " + dir / "cross.hdr" +
                      " --diffuse-color 255,0,0 --diffuse-teapot --no-background --diff-refl 65536"
                      " --exposure manual:0");
  ASSERT_EQ(run.status, 0) << run.err;
  ByteImage image;
  ASSERT_EQ(image.LoadBmp((dir / "o.bmp").c_str()), 1);
  const std::vector<int> bgr = BmpPixel(image, 320, 240);
  EXPECT_NEAR(bgr[2], 255.0 * EncodedFaceValue(dir / "cross.hdr", 1, 3, 0), 3.0);
  EXPECT_EQ(bgr[1], 0);
  EXPECT_EQ(bgr[0], 0);
}

TEST(Render, PngOutputHoldsTheSameFrame) {
  TestDirectory dir("render-png");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 8));
  const std::string args = " --exposure manual:0 --theta 90";
  ASSERT_EQ(RunCli("render " + dir / "cross.hdr" + " " + dir / "o.png" + args).status, 0);
  ASSERT_EQ(RunCli("render " + dir / "cross.hdr" + " " + dir / "o.bmp" + args).status, 0);
  EXPECT_EQ(ReadWholeFile(dir / "o.png").substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  int w = 0, h = 0, n = 0;
  unsigned char* rgb = stbi_load((dir / "o.png").c_str(), &w, &h, &n, 3);
  ASSERT_NE(rgb, nullptr);
  ByteImage bmp;
  ASSERT_EQ(bmp.LoadBmp((dir / "o.bmp").c_str()), 1);
  ASSERT_EQ(w, 640);
  ASSERT_EQ(h, 480);
  int differing = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const std::vector<int> bgr = BmpPixel(bmp, x, y);
      const unsigned char* p = rgb + 3 * (static_cast<size_t>(y) * w + x);
      differing += p[0] != bgr[2] || p[1] != bgr[1] || p[2] != bgr[0];
    }
  stbi_image_free(rgb);
  EXPECT_EQ(differing, 0);
}

TEST(Render, BadInputIsAOneLineError) {
  TestDirectory dir("render-errors");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 8));
  ASSERT_TRUE(WriteWholeFile(dir / "text.hdr", {'n', 'o', 't', '\n'}));
  const std::string cross = dir / "cross.hdr", out = dir / "o.bmp";
  const struct {
    std::string args;
    std::string error;
  } cases[] = {
      {dir / "missing.hdr" + " " + out, "cannot read " + dir / "missing.hdr"},
      {dir / "text.hdr" + " " + out, "skyvue-cli: Load Cubemap: Cannot Load File: text.hdr: no valid resolution line\n"},
      {cross + " " + out + " --diffuse " + dir / "text.hdr", "skyvue-cli: Load Diffusemap: Cannot Load File: text.hdr: no valid resolution line\n"},
      {cross + " /nonexistent/skyvue/o.bmp", "skyvue-cli: cannot write /nonexistent/skyvue/o.bmp: No such file or directory\n"},
      {cross + " " + out + " --exposure manual:65537", "--exposure"},
      {cross + " " + out + " --exposure bright", "--exposure"},
      {cross + " " + out + " --frames 0", "--frames"},
      {cross + " " + out + " --specular shiny", "--specular"},
      {cross + " " + out + " --theta north", "--theta"},
      {cross + " " + out + " --fov-x 180", "--fov-x"},
      {cross + " " + out + " --spec-refl -1", "--spec-refl"},
      {cross + " " + out + " --threads 0", "--threads"},
      {cross + " " + out + " --diffuse " + cross + " --diffuse-color 1,2", "--diffuse-color"},
      {cross + " " + out + " --diffuse-color 1,2,3", "--diffuse-color tints the diffuse map"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    CliRun run = RunCli("render " + c.args);
    EXPECT_TRUE(IsOneLineError(run)) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
