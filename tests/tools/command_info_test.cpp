/*
 * Runs skyvue-cli's info command on small files made on the spot and checks the text it prints.
 * Each test writes its input to a temporary path, runs the command and compares the output, which
 * goes to standard output on success and is a single error line on failure. The expected text is
 * mostly compared whole, so a change of wording, field order or line ends in the command has to be
 * repeated here. The Radiance inputs are a bare header and resolution line followed by filler
 * bytes, since only the headers matter.
 */
#include <gtest/gtest.h>

#include <cstdio>

#include "image/byte_image.h"
#include "tests/tools/cli_run.h"

namespace {

TEST(InfoCommand, RadianceStandardOrientation) {
  const std::string path = CliTempPath("info.hdr");
  // The size is that of one cell. A vertical cross is three cells wide and four high, so 3 gives
  // the 9 x 12 picture expected below.
  ASSERT_EQ(RunCli("make-test-hdr " + path + " --size 3").status, 0);
  CliRun run = RunCli("info " + path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "format: radiance\nwidth: 9\nheight: 12\nresult: 1\nflags: 6\norientation: -Y 12 +X 9\nlayout: vertical-cross\n");
  std::remove(path.c_str());
}

TEST(InfoCommand, RadianceOtherOrientationByContentWhateverTheName) {
  // "+X 3 +Y 2": scanlines run along y, so the image is 2 wide and 3 high.
  const std::string path = CliTempPath("picture.bin");
  // Six pixels of 4 bytes make 24, so the pixel data is complete. The .bin name leaves the first
  // bytes as the only sign of the format.
  ASSERT_TRUE(WriteWholeFile(path, "#?RADIANCE\n\n+X 3 +Y 2\n" + std::string(24, '\x40')));
  CliRun run = RunCli("info " + path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "format: radiance\nwidth: 2\nheight: 3\nresult: 2\nflags: 0\norientation: +X 3 +Y 2\nlayout: unknown\n");
  std::remove(path.c_str());
}

TEST(InfoCommand, ReadsHeadersOnlyFromAFileOrStandardInput) {
  // Pixel data that would fail to decode: info never looks at it.
  const std::string path = CliTempPath("pixels-damaged.hdr");
  // 4 x 4 pixels need 64 bytes when stored flat and only 60 follow, yet info must still succeed.
  ASSERT_TRUE(WriteWholeFile(path, "#?RADIANCE\n\n-Y 4 +X 4\n" + std::string(60, '\x40')));
  // The same file by name, through "-" and through /dev/stdin. The redirections work only if
  // RunCli passes its text through a shell. All three must print the same, so the output cannot
  // mention where the data came from.
  for (const std::string& arguments : {"info " + path, "info - < " + path, "info /dev/stdin < " + path}) {
    SCOPED_TRACE(arguments);
    CliRun run = RunCli(arguments);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "format: radiance\nwidth: 4\nheight: 4\nresult: 1\nflags: 6\norientation: -Y 4 +X 4\nlayout: unknown\n");
  }
  std::remove(path.c_str());
}

TEST(InfoCommand, Bmp) {
  ByteImage image;
  image.Allocate(5, 3);
  // Fills the 15 bytes of each row's five pixels. BMP rows are padded to a multiple of 4 bytes,
  // which gives the stride of 16 expected below.
  for (int y = 0; y < 3; ++y)
    for (int i = 0; i < 15; ++i) image.m_rows[y][i] = static_cast<BYTE>(i + y);
  const std::string path = CliTempPath("info.bmp");
  ASSERT_EQ(image.SaveBmp(path.c_str()), 1);
  CliRun run = RunCli("info " + path);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "format: bmp\nwidth: 5\nheight: 3\nstride: 16\n");
  std::remove(path.c_str());
}

TEST(InfoCommand, UnreadableFilesNameTheFileAndTheReason) {
  // Headers only: a size the file cannot hold is told without reading pixels.
  const std::string truncated = CliTempPath("cut.hdr");
  ASSERT_TRUE(WriteWholeFile(truncated, "#?RADIANCE\n\n-Y 4000 +X 4000\n" + std::string(60, '\x40')));
  const std::string garbage = CliTempPath("noise.dat");
  ASSERT_TRUE(WriteWholeFile(garbage, "just some text\n"));
  const std::string badBmp = CliTempPath("short.bmp");
  // The first two bytes mark it as a BMP, so it gets past the format check and fails on its
  // headers, unlike the plain text above.
  ASSERT_TRUE(WriteWholeFile(badBmp, "BM1234"));
  struct Case {
    std::string path;
    std::string reason;
  };
  const Case cases[] = {
      {"/nonexistent/skyvue/x.hdr", "No such file or directory"},
      {truncated, "declared size larger than the file can hold"},
      {garbage, "unknown picture format (neither Radiance, OpenEXR nor BMP)"},
      {badBmp, "BMP headers cut short"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    CliRun run = RunCli("info " + c.path);
    EXPECT_TRUE(IsOneLineError(run)) << run.err;
    // The whole line is compared, so the path must appear exactly as it was given.
    EXPECT_EQ(run.err, "skyvue-cli: cannot read " + c.path + ": " + c.reason + "\n");
  }
  std::remove(truncated.c_str());
  std::remove(garbage.c_str());
  std::remove(badBmp.c_str());
}

}  // namespace

// Every orientation prints its resolution line as the file has it.
TEST(InfoCommand, OrientationLineForEveryOrientation) {
  // Both signs of both axes in both orders, eight in all. The lengths 3 and 2 differ, so exchanged
  // numbers would show, and each needs the same 24 bytes of pixels.
  for (const char* line : {"-Y 3 +X 2", "-Y 3 -X 2", "+Y 3 +X 2", "+Y 3 -X 2", "+X 3 +Y 2", "-X 3 +Y 2", "+X 3 -Y 2",
                           "-X 3 -Y 2"}) {
    SCOPED_TRACE(line);
    const std::string path = CliTempPath("orientation.hdr");
    ASSERT_TRUE(WriteWholeFile(path, std::string("#?RADIANCE\n\n") + line + "\n" + std::string(24, '\x40')));
    CliRun run = RunCli("info " + path);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find(std::string("orientation: ") + line + "\n"), std::string::npos) << run.out;
    std::remove(path.c_str());
  }
}
