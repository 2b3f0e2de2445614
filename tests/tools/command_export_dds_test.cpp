#include <gtest/gtest.h>

#include <cstdint>

#include "tests/tools/viewer_files.h"

namespace {

uint32_t Dword(const std::string& bytes, size_t offset) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[offset + i]);
  return v;
}

// 256-pixel faces with nine levels: 128 + 6 × 3 × (256² + 128² + … + 1²) bytes.
TEST(ExportDds, WritesThreeCubeMapsOfTheLoadedCross) {
  TestDirectory dir("export-dds");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 256));
  CliRun run = RunCli("export-dds " + dir / "cross.hdr" + " --out-dir " + dir.Path());
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, dir / "cubemap1.dds" + "\n" + dir / "cubemap2.dds" + "\n" + dir / "cubemap3.dds" + "\n");
  // Texel 0 of the positive-X face, cut from cell (0, 1): per layer and
  // channel (blue, green, red in the file) the byte of the encoded value v.
  // Coarse trunc(256 v); middle min(255, 16 coarse); fine, the low byte of
  // 65536 v, is checked for the bright channel only (255, as v is just below
  // 1), since for the dim one it hangs on the last bits of v.
  int coarse[3];
  for (int c = 0; c < 3; ++c) coarse[c] = static_cast<int>(256 * EncodedFaceValue(dir / "cross.hdr", 0, 1, 2 - c));
  ASSERT_EQ(coarse[1], 255);  // green is the bright channel of cell (0, 1)
  const int middle[3] = {std::min(255, 16 * coarse[0]), 255, std::min(255, 16 * coarse[2])};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    const std::string bytes = ReadWholeFile(dir / ("cubemap" + std::to_string(i + 1) + ".dds"));
    ASSERT_EQ(bytes.size(), 1572986u);
    EXPECT_EQ(bytes.substr(0, 4), "DDS ");
    EXPECT_EQ(Dword(bytes, 12), 256u);  // dwHeight
    EXPECT_EQ(Dword(bytes, 16), 256u);  // dwWidth
    EXPECT_EQ(Dword(bytes, 28), 9u);    // dwMipMapCount
    const auto texel = [&](int c) { return static_cast<int>(static_cast<unsigned char>(bytes[128 + c])); };
    for (int c = 0; c < 3; ++c) {
      if (i == 1) {
        EXPECT_EQ(texel(c), middle[c]) << c;
      } else if (i == 2) {
        EXPECT_EQ(texel(c), coarse[c]) << c;
      }
    }
    if (i == 0) {
      EXPECT_EQ(texel(1), 255);
    }
  }
}

TEST(ExportDds, DefaultsToTheCurrentDirectoryAndReplacesOldFiles) {
  TestDirectory dir("export-dds-cwd");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 4));
  ASSERT_TRUE(WriteWholeFile(dir / "cubemap2.dds", std::vector<unsigned char>(5000, 7)));
  // RunCli runs in the test's directory; run the tool from `dir` instead.
  const std::string command = "cd '" + dir.Path() + "' && '" + SKYVUE_CLI_PATH + "' export-dds cross.hdr >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  for (int i = 1; i <= 3; ++i) {
    const std::string bytes = ReadWholeFile(dir / ("cubemap" + std::to_string(i) + ".dds"));
    ASSERT_GE(bytes.size(), 128u) << i;
    EXPECT_EQ(bytes.substr(0, 4), "DDS ") << i;
    EXPECT_EQ(Dword(bytes, 16), 4u) << i;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "debug.txt"));
}

// An output folder that does not exist yet is made, parents and all.
TEST(ExportDds, OutDirIsMadeWhenMissing) {
  TestDirectory dir("export-dds-new-dir");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 4));
  CliRun run = RunCli("export-dds " + dir / "cross.hdr" + " --out-dir " + dir / "new/deeper");
  ASSERT_EQ(run.status, 0) << run.err;
  for (const char* name : {"cubemap1.dds", "cubemap2.dds", "cubemap3.dds"})
    EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::path(dir / "new/deeper") / name)) << name;
}

TEST(ExportDds, BadInputIsAOneLineError) {
  TestDirectory dir("export-dds-errors");
  ASSERT_TRUE(WriteSixColourCross(dir / "cross.hdr", 4));
  ASSERT_TRUE(WriteWholeFile(dir / "text.hdr", {'n', 'o', 't', '\n'}));
  const struct {
    std::string args;
    std::string error;
  } cases[] = {
      {dir / "missing.hdr", "skyvue-cli: cannot read " + dir / "missing.hdr"},
      {dir / "text.hdr", "skyvue-cli: Load Cubemap: Cannot Load File: text.hdr: no valid resolution line\n"},
      {dir / "cross.hdr" + " --out-dir " + dir / "cross.hdr", "skyvue-cli: not a directory: " + dir / "cross.hdr" + "\n"},
      {dir / "cross.hdr" + " --out-dir " + dir / "cross.hdr/under", "cannot create directory"},
      {dir / "cross.hdr" + " --size 3", "unknown option '--size'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    CliRun run = RunCli("export-dds " + c.args);
    EXPECT_TRUE(IsOneLineError(run)) << run.err;
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "cubemap1.dds"));
}

}  // namespace
