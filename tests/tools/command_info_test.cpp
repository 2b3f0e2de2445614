#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <Imath/half.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "image/byte_image.h"
#include "tests/tools/cli_run.h"

namespace {

constexpr int kBigWidth = 8192, kBigHeight = 4096;

// An 8192 x 4096 OpenEXR picture: 384 MiB as the viewer's floats, a small file
// (every row the same).
void WriteBigOpenExr(const std::string& path) {
  Imf::Header header(kBigWidth, kBigHeight);
  header.compression() = Imf::ZIP_COMPRESSION;
  for (const char* channel : {"R", "G", "B"}) header.channels().insert(channel, Imf::Channel(Imf::HALF));
  Imf::OutputFile file(path.c_str(), header);
  std::vector<half> row(3 * static_cast<std::size_t>(kBigWidth), half(0.5f));
  Imf::FrameBuffer frame;
  const char* const names[3] = {"R", "G", "B"};
  for (int c = 0; c < 3; ++c) {
    // A y stride of 0 repeats the one row.
    frame.insert(names[c], Imf::Slice(Imf::HALF, reinterpret_cast<char*>(row.data() + c), 3 * sizeof(half), 0));
  }
  file.setFrameBuffer(frame);
  file.writePixels(kBigHeight);
}

// Where the first chunk of pixels starts: the chunk table (one 8-byte offset
// per 16 rows for ZIP) ends there, and its first entry points at it.
std::size_t FirstChunk(const std::string& bytes) {
  const std::size_t tableBytes = 8 * (kBigHeight / 16);
  for (std::size_t at = 8; at + 8 <= bytes.size(); ++at) {
    std::uint64_t offset = 0;
    std::memcpy(&offset, bytes.data() + at, 8);
    if (offset == at + tableBytes) return static_cast<std::size_t>(offset);
  }
  return 0;
}

TEST(InfoCommand, OpenExrHeadersOnlyUnderAMemoryLimitAndWithItsPixelsCut) {
  const std::string expected =
      "format: openexr\nwidth: 8192\nheight: 4096\nchannels: 3\nchannel-names: B,G,R\npixel-type: half\n"
      "compression: zip\ntiled: no\nenvmap: none\npart: 0 of 1\ndata-window: 0 0 8191 4095\nlayout: latlong\n";
  const std::string whole = CliTempPath("big.exr"), cut = CliTempPath("cut.exr");
  WriteBigOpenExr(whole);
  // The same file cut a little after its chunk table: no pixel is left whole.
  const std::string bytes = ReadWholeFile(whole);
  const std::size_t first = FirstChunk(bytes);
  ASSERT_GT(first, 0u);
  ASSERT_TRUE(WriteWholeFile(cut, bytes.substr(0, first + 100)));
  const std::string out = CliTempPath("info-out"), err = CliTempPath("info-err");
  // 160 MiB of address space, far below the 384 MiB of pixels (the tool and
  // its libraries take about 12); a sanitizer build cannot run under a limit,
  // there the cut file alone shows that no pixel is read.
  const std::string limit = SanitizedBuild() ? "" : "ulimit -v 163840; ";
  for (const std::string& path : {whole, cut}) {
    SCOPED_TRACE(path);
    const std::string command = "bash -c \"" + limit + "exec '" + std::string(SKYVUE_CLI_PATH) + "' info '" + path +
                                "'\" >" + out + " 2>" + err;
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 0) << ReadWholeFile(err);
    EXPECT_EQ(ReadWholeFile(out), expected);
  }
  if (!SanitizedBuild()) {
    // The whole picture does not fit: decoding is refused for lack of
    // memory, so the limit is one that binds.
    const std::string decode = "bash -c \"" + limit + "exec '" + std::string(SKYVUE_CLI_PATH) + "' decode '" + whole +
                               "' " + CliTempPath("big.pfm") + "\" >/dev/null 2>" + err;
    const int raw = std::system(decode.c_str());
    EXPECT_EQ(WEXITSTATUS(raw), 1) << ReadWholeFile(err);
  }
  // The cut file cannot be decoded at all.
  EXPECT_EQ(RunCli("decode " + cut + " " + CliTempPath("cut.pfm")).status, 1);
  // Through a pipe the same header facts come.
  const std::string piped = "cat '" + cut + "' | '" + std::string(SKYVUE_CLI_PATH) + "' info - >" + out + " 2>" + err;
  EXPECT_EQ(std::system(piped.c_str()), 0) << ReadWholeFile(err);
  EXPECT_EQ(ReadWholeFile(out), expected);
  for (const std::string& p : {whole, cut, out, err, CliTempPath("big.pfm"), CliTempPath("cut.pfm")})
    std::remove(p.c_str());
}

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
