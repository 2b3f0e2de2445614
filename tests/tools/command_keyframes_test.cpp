#include <gtest/gtest.h>

#include <cstring>

#include "tests/tools/viewer_files.h"

namespace {

std::string KeyframeLine(int number, const Keyframe& k) {
  const double toDegrees = 180.0 / 3.141592653589793;
  char line[256];
  std::snprintf(line, sizeof line, "%d %.6f %.6f %.6f %.6f %.6f %.6f %.6f\n", number, k.theta * toDegrees,
                k.phi * toDegrees, k.up.x, k.up.y, k.up.z, k.fovX * toDegrees, k.fovY * toDegrees);
  return line;
}

TEST(Keyframes, PrintsTheFrameCountAndEveryKeyframeInOrder) {
  TestDirectory dir("keyframes");
  // Asymmetric values, so a swapped field shows; 10 frames stores a 0x0A byte.
  const std::vector<Keyframe> track = {MakeKeyframe(0.5f, -0.25f, Vec3(0.125f, -0.5f, 2.0f), 1.25f, 0.75f),
                                       MakeKeyframe(-3.0f, 1.5f, Vec3(0, 0, 1), 0.1f, 0.2f),
                                       MakeKeyframe(7.0f, 0.0f, Vec3(-1, 0.25f, 0), 2.5f, 3.0f)};
  ASSERT_TRUE(WriteAnimation(dir / "track.ani", track, 10));
  std::filesystem::remove("debug.txt");
  CliRun run = RunCli("keyframes " + dir / "track.ani");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  std::string expected = "frames: 10\nkeyframes: 3\n";
  for (int i = 0; i < 3; ++i) expected += KeyframeLine(i + 1, track[i]);
  EXPECT_EQ(run.out, expected);
  EXPECT_EQ(KeyframeLine(1, track[0]), "1 28.647890 -14.323945 0.125000 -0.500000 2.000000 71.619724 42.971835\n");
  EXPECT_FALSE(std::filesystem::exists("debug.txt"));  // the log went to a temporary directory
}

// Count 3 and frame count 30, then one whole record: the handler appends the
// two missing records as zeros.
TEST(Keyframes, ShortFileReadsAsZeros) {
  TestDirectory dir("keyframes-short");
  std::vector<unsigned char> bytes = {3, 0, 0, 0, 30, 0, 0, 0};
  const float record[7] = {1.0f, 0.5f, 0.0f, 0.0f, 1.0f, 1.0f, 0.75f};
  const auto* raw = reinterpret_cast<const unsigned char*>(record);
  bytes.insert(bytes.end(), raw, raw + sizeof record);  // no byte 0x0A in these floats
  ASSERT_TRUE(WriteWholeFile(dir / "short.ani", bytes));
  CliRun run = RunCli("keyframes " + dir / "short.ani");
  ASSERT_EQ(run.status, 0) << run.err;
  const Keyframe zero;
  EXPECT_EQ(run.out, "frames: 30\nkeyframes: 3\n" + KeyframeLine(1, MakeKeyframe(1.0f, 0.5f, Vec3(0, 0, 1), 1.0f, 0.75f)) +
                         KeyframeLine(2, zero) + KeyframeLine(3, zero));
}

// A count far beyond the file is cut by the loader to the records the file
// holds plus 1024 zero records; the viewer says so, and the listing follows.
TEST(Keyframes, ACutCountIsAWarning) {
  TestDirectory dir("keyframes-cut");
  std::vector<unsigned char> bytes = {0xA0, 0x86, 0x01, 0x00, 5, 0, 0, 0};  // count 100000, 5 frames
  bytes.resize(8 + 28, 0);  // one all-zero record
  ASSERT_TRUE(WriteWholeFile(dir / "cut.ani", bytes));
  CliRun run = RunCli("keyframes " + dir / "cut.ani");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err,
            "skyvue-cli: Load Animation: warning: The animation file announces 100000 keyframes, more than it holds; "
            "1025 were loaded.\n");
  EXPECT_EQ(run.out.rfind("frames: 5\nkeyframes: 1025\n", 0), 0u);
  EXPECT_NE(run.out.find("\n1025 0.000000 "), std::string::npos);
}

TEST(Keyframes, AnEmptyFileHasNoKeyframesAndKeepsTheDefaultFrameCount) {
  TestDirectory dir("keyframes-empty");
  ASSERT_TRUE(WriteWholeFile(dir / "empty.ani", ""));
  CliRun run = RunCli("keyframes " + dir / "empty.ani");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "frames: 30\nkeyframes: 0\n");
}

TEST(Keyframes, BadInputIsAOneLineError) {
  TestDirectory dir("keyframes-errors");
  const struct {
    std::string args;
    std::string error;
  } cases[] = {
      {dir / "missing.ani", "skyvue-cli: cannot read " + dir / "missing.ani" + ": No such file or directory\n"},
      {dir.Path(), "skyvue-cli: cannot read " + dir.Path() + ": it is a directory\n"},
      {"", "expected ANIM.ani"},
      {dir / "a.ani --frames 3", "unknown option '--frames'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    CliRun run = RunCli("keyframes " + c.args);
    EXPECT_TRUE(IsOneLineError(run)) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
}

}  // namespace
