// skyvue-cli ibl: the six lighting files, the options and their errors.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "image/float_image.h"
#include "image/radiance_writer.h"
#include "tests/tools/cli_run.h"

namespace {

namespace fs = std::filesystem;

// The complete set of files one run must write. The tests loop over it, and WritesTheSixFiles also
// counts six directory entries, so an added output file needs a change in both places.
const char* const kFiles[] = {"specular.ktx2",  "specular.dds", "irradiance.ktx2",
                              "irradiance.dds", "sh.txt",       "dfg.ktx2"};

// The sample is made once and then reused: its name carries the size, so two sizes never share a
// file, and no test here removes it. The check is EXPECT because ASSERT cannot be used in a
// function that returns a value. If making the sample fails, the path still comes back and the
// caller's own run fails next.
std::string Sample(int size) {
  const std::string path = CliTempPath("ibl-sample-" + std::to_string(size) + ".hdr");
  if (!fs::exists(path)) {
    EXPECT_EQ(RunCli("make-sample " + path + " --size " + std::to_string(size)).status, 0);
  }
  return path;
}

// Clears whatever an earlier run left but does not create the folder. The command has to create
// it, and the bad-request test relies on its being absent at the start.
std::string OutDir(const std::string& name) {
  const std::string dir = CliTempPath("ibl-" + name);
  fs::remove_all(dir);
  return dir;
}

TEST(IblCommand, WritesTheSixFiles) {
  const std::string dir = OutDir("six");
  const CliRun run = RunCli("ibl " + Sample(32) + " " + dir + " --size 16 --samples 16");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(run.out.empty());
  for (const char* name : kFiles) EXPECT_TRUE(fs::is_regular_file(dir + "/" + name)) << name;
  // 16, 8, 4, 2, 1: 341 texels a face of 8 bytes, after the 148-byte header.
  EXPECT_EQ(fs::file_size(dir + "/specular.dds"), 148u + 6 * 341 * 8);
  // One level of 32 x 32 texels a face, 8 bytes each: 148 + 49152 = 49300 bytes. The --size 16 of
  // this run sets the specular faces and leaves these at 32.
  EXPECT_EQ(fs::file_size(dir + "/irradiance.dds"), 148u + 6 * 32 * 32 * 8);
  const std::string sh = ReadWholeFile(dir + "/sh.txt");
  // A search backwards from position 0 can match only at the start of the text, so this is a
  // prefix test.
  EXPECT_EQ(sh.rfind("# ", 0), 0u);
  EXPECT_NE(sh.find("Y00 = 0.282095"), std::string::npos);
  EXPECT_NE(sh.find("Y22 = 0.546274 (x^2 - y^2)"), std::string::npos);
  EXPECT_EQ(std::count(sh.begin(), sh.end(), '\n'), 10);
  // Nothing else is left in the folder, no temporary among them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 6);
  fs::remove_all(dir);
}

TEST(IblCommand, SameBytesForAnyThreadCount) {
  const std::string one = OutDir("one"), many = OutDir("many");
  // The two runs differ only in --threads and the folder. The rotation is in both, so the turned
  // lookup is held to the same bytes as well.
  ASSERT_EQ(RunCli("ibl " + Sample(32) + " " + one + " --size 16 --rotate 20 --threads 1").status, 0);
  ASSERT_EQ(RunCli("ibl " + Sample(32) + " " + many + " --size 16 --rotate 20 --threads 7").status, 0);
  for (const char* name : kFiles) {
    EXPECT_EQ(ReadWholeFile(one + "/" + name), ReadWholeFile(many + "/" + name)) << name;
  }
  fs::remove_all(one);
  fs::remove_all(many);
}

// A half turn brings the back to the front: level 0 of face -Z turned is
// level 0 of face +Z unturned, texel for texel.
TEST(IblCommand, RotateTurnsAboutTheVerticalAxis) {
  const std::string plain = OutDir("plain"), turned = OutDir("turned");
  ASSERT_EQ(RunCli("ibl " + Sample(32) + " " + plain + " --size 16 --format rgba32f").status, 0);
  ASSERT_EQ(RunCli("ibl " + Sample(32) + " " + turned + " --size 16 --format rgba32f --rotate 180").status, 0);
  const std::string a = ReadWholeFile(plain + "/specular.dds"), b = ReadWholeFile(turned + "/specular.dds");
  ASSERT_EQ(a.size(), 148u + 6 * 341 * 16);
  // Sizes in bytes at 16 bytes a texel: a face with its five levels takes 341 * 16 = 5456, and its
  // first level alone 16 * 16 * 16 = 4096.
  const std::size_t face = 341 * 16, level0 = 16 * 16 * 16;
  // A DDS cube map stores each face with all its levels before the next face, in the order +X, -X,
  // +Y, -Y, +Z, -Z. Index 4 is therefore +Z, at byte 148 + 21824 = 21972, and index 5 is -Z, at
  // byte 27428.
  EXPECT_EQ(a.substr(148 + 4 * face, level0), b.substr(148 + 5 * face, level0));
  // Guards the comparison above: if --rotate did nothing and front and back happened to look
  // alike, that one would pass by itself.
  EXPECT_NE(a.substr(148 + 5 * face, level0), b.substr(148 + 5 * face, level0));
  fs::remove_all(plain);
  fs::remove_all(turned);
}

TEST(IblCommand, ReadsLatitudeLongitudeMaps) {
  FloatImage pano;
  // Twice as wide as high, the shape that is read as a panorama. Red rises from left to right and
  // green falls from top to bottom.
  pano.Allocate(64, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) {
      float* p = pano.Pixel(y, x);
      p[0] = 1.0f + x / 64.0f;
      p[1] = 2.0f - y / 32.0f;
      p[2] = 0.5f;
    }
  const std::string path = CliTempPath("ibl-pano.hdr");
  ASSERT_TRUE(WriteHdr(pano, path.c_str(), true));
  const std::string dir = OutDir("pano");
  // The first run gives the face size of the converted cube, the second leaves it to the default.
  // The folder is removed in between, so the second run starts without the first one's files.
  CliRun run = RunCli("ibl " + path + " " + dir + " --size 16 --face-size 8");
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_TRUE(fs::is_regular_file(dir + "/dfg.ktx2"));
  fs::remove_all(dir);
  run = RunCli("ibl " + path + " " + dir + " --size 16");
  ASSERT_EQ(run.status, 0) << run.err;
  fs::remove_all(dir);
  std::remove(path.c_str());
}

// Anything the viewer loads: an OpenEXR cross is read as the viewer reads it
// and gives the whole set of files, the same size as the Radiance cross's.
TEST(IblCommand, ReadsOpenExrLikeTheViewer) {
  const std::string exr = CliTempPath("ibl-cross.exr");
  // The .exr ending of the output name makes decode write OpenEXR, so both inputs come from the
  // same sample.
  ASSERT_EQ(RunCli("decode " + Sample(32) + " " + exr).status, 0);
  const std::string fromExr = OutDir("exr"), fromHdr = OutDir("hdr");
  CliRun run = RunCli("ibl " + exr + " " + fromExr + " --size 16");
  ASSERT_EQ(run.status, 0) << run.err;
  ASSERT_EQ(RunCli("ibl " + Sample(32) + " " + fromHdr + " --size 16").status, 0);
  for (const char* name : kFiles) {
    // file_size throws for a missing file, so an absent output fails the test just as an empty one
    // does.
    EXPECT_EQ(fs::file_size(fromExr + "/" + name) > 0, true) << name;
  }
  EXPECT_EQ(fs::file_size(fromExr + "/specular.dds"), fs::file_size(fromHdr + "/specular.dds"));
  fs::remove_all(fromExr);
  fs::remove_all(fromHdr);
  std::remove(exr.c_str());
}

TEST(IblCommand, BadRequestsGiveOneLineAndWriteNothing) {
  const std::string dir = OutDir("bad");
  // An ordinary file standing where the last case wants its output folder. The braces below close
  // the stream, so the text is on disk before the command runs.
  const std::string file = CliTempPath("ibl-a-file");
  { std::ofstream(file) << "x"; }
  struct Case {
    std::string args;
    const char* message;
  };
  const std::string env = Sample(32);
  // Each message is searched for as a part of the error line, so a case may leave out the ending
  // that quotes the bad value.
  const Case cases[] = {
      {env + " " + dir + " --size 100", "--size must be a power of two from 16 to 2048, not '100'"},
      {env + " " + dir + " --size 8", "--size must be a power of two from 16 to 2048"},
      {env + " " + dir + " --size 4096", "--size must be a power of two from 16 to 2048"},
      {env + " " + dir + " --format rgb8", "--format must be rgba16f or rgba32f, not 'rgb8'"},
      {env + " " + dir + " --rotate north", "--rotate must be a number of degrees, not 'north'"},
      {env + " " + dir + " --samples 0", "--samples must be a whole number from 1 to 65536"},
      {env + " " + dir + " --threads 0", "--threads must be a whole number from 1 to 256"},
      {env + " " + dir + " --face-size 0", "--face-size must be a whole number from 1 to 8192, not '0'"},
      {CliTempPath("ibl-missing.hdr") + " " + dir, "ibl-missing.hdr: No such file or directory"},
      {env + " " + file, "cannot create the folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args);
    const CliRun run = RunCli("ibl " + c.args);
    EXPECT_TRUE(IsOneLineError(run)) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    // Nothing in this test creates the folder, so finding it would mean that the command began its
    // output before it had checked the options and the input.
    EXPECT_FALSE(fs::exists(dir));
  }
  std::remove(file.c_str());
}

}  // namespace
