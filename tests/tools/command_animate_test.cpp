/*
 * Runs the animate command as a separate process and checks its exit status, its stderr and the
 * frames it leaves on disk. The fixture first writes a striped panorama, a five-frame animation
 * turning from -45° to +45° and an empty frames directory for the output. Good runs are checked by
 * loading the numbered BMP files, bad ones by their message and by the directory staying empty.
 */
#include <gtest/gtest.h>

#include "tests/tools/viewer_files.h"

namespace {

constexpr float kPi = 3.14159265f;

class Animate : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(WriteStripePanorama(m_dir / "pano.bmp", 64, 32));
    const Vec3 up(0, 0, 1);
    // The 5 is the number of frames, so a full run writes numbers 0 to 4.
    ASSERT_TRUE(WriteAnimation(m_dir / "turn.ani",
                               {MakeKeyframe(-kPi / 4, 0, up, 0.5f, 0.4f), MakeKeyframe(kPi / 4, 0, up, 0.5f, 0.4f)}, 5));
    std::filesystem::create_directories(m_dir / "frames");
  }
  std::string Frame(int i) const {
    char name[32];
    // Frame numbers are padded to four digits: Frame(3) is frames/out0003.bmp.
    std::snprintf(name, sizeof name, "out%04d.bmp", i);
    return m_dir / ("frames/" + std::string(name));
  }
  TestDirectory m_dir{"animate"};
};

TEST_F(Animate, WritesTheNumberedFramesIntoTheOutputDirectory) {
  // The / binds tighter than +, so each path is complete before the strings are joined.
  CliRun run = RunCli("animate " + m_dir / "turn.ani" + " " + m_dir / "pano.bmp" + " --size 32x24 --out-dir " +
                      m_dir / "frames");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "frame 1 of 5\nframe 2 of 5\nframe 3 of 5\nframe 4 of 5\nframe 5 of 5\n");
  // The camera turns from -45° (stripe 1) to +45° (stripe 2).
  const int stripeAtCentre[5] = {1, 1, -1, 2, 2};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    ByteImage frame;
    ASSERT_EQ(frame.LoadBmp(Frame(i).c_str()), 1);
    EXPECT_EQ(frame.m_width, 32);
    EXPECT_EQ(frame.m_height, 24);
    // The middle frame is marked -1 and its colour is skipped: halfway between -45° and +45° the
    // view looks at 0°, between the two stripes.
    if (stripeAtCentre[i] >= 0) {
      const std::vector<int> bgr = BmpPixel(frame, 16, 12);
      for (int c = 0; c < 3; ++c) EXPECT_EQ(bgr[c], kStripeColours[stripeAtCentre[i]][c]) << c;
    }
  }
  EXPECT_FALSE(std::filesystem::exists(Frame(5)));
  EXPECT_FALSE(std::filesystem::exists(m_dir / "out0000.bmp"));
}

TEST_F(Animate, StartSkipsTheFirstFramesAndTheDefaultSizeIsTheDialogs) {
  CliRun run = RunCli("animate " + m_dir / "turn.ani" + " " + m_dir / "pano.bmp" + " --start 3 --out-dir " +
                      m_dir / "frames");
  ASSERT_EQ(run.status, 0) << run.err;
  // Progress counts only the frames written, 1 and 2 of 2, while the files keep their numbers 3
  // and 4.
  EXPECT_EQ(run.err, "frame 1 of 2\nframe 2 of 2\n");
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(std::filesystem::exists(Frame(i))) << i;
  for (int i = 3; i < 5; ++i) {
    ByteImage frame;
    ASSERT_EQ(frame.LoadBmp(Frame(i).c_str()), 1) << i;
    EXPECT_EQ(frame.m_width, 720);
    EXPECT_EQ(frame.m_height, 480);
  }
}

TEST_F(Animate, BadInputIsAOneLineError) {
  ASSERT_TRUE(WriteAnimation(m_dir / "one.ani", {MakeKeyframe(0, 0, Vec3(0, 0, 1), 1, 1)}, 5));
  // A foreign file read as an animation: its first bytes give a huge count.
  ASSERT_TRUE(WriteWholeFile(m_dir / "foreign.ani", {'#', '?', 'R', 'A', 'D', 'I', 'A', 'N', 'C', 'E'}));
  const std::string ani = m_dir / "turn.ani", pano = m_dir / "pano.bmp", out = " --out-dir " + m_dir / "frames";
  const struct {
    std::string args;
    std::string error;
  } cases[] = {
      {m_dir / "missing.ani" + " " + pano + out, "skyvue-cli: cannot read " + m_dir / "missing.ani"},
      {ani + " " + m_dir / "missing.bmp" + out, "skyvue-cli: cannot read " + m_dir / "missing.bmp"},
      {m_dir / "one.ani" + " " + pano + out, "skyvue-cli: Render: An animation needs at least two keyframes.\n"},
      {ani + " " + pano + " --start 5" + out, "leaves none to write"},
      {ani + " " + pano + " --out-dir " + pano, "not a directory"},
      {ani + " " + pano + " --size 32" + out, "--size"},
      {ani + " " + pano + " --size 0x24" + out, "--size"},
      {ani + " " + pano + " --start -1" + out, "--start"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    CliRun run = RunCli("animate " + c.args);
    EXPECT_TRUE(IsOneLineError(run)) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  // The viewer warns that it cut the count, then the frame count is refused.
  CliRun run = RunCli("animate " + m_dir / "foreign.ani" + " " + pano + out);
  // Two lines are expected on stderr here, so IsOneLineError would not hold.
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err.rfind("skyvue-cli: Load Animation: warning: The animation file announces ", 0), 0u) << run.err;
  // 1312901444 is 0x4E414944: the bytes D, I, A, N at offsets 4 to 7, read as a little-endian
  // frame count.
  EXPECT_NE(run.err.find("\nskyvue-cli: " + m_dir / "foreign.ani" + " asks for 1312901444 frames; at most 100000"),
            std::string::npos)
      << run.err;
  // This covers the refused runs above too: none of them left a frame behind.
  EXPECT_TRUE(std::filesystem::is_empty(m_dir / "frames"));
}

}  // namespace
