// The environment commands: make-sample, irradiance and cross-from-latlong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <vector>

#include "image/float_image.h"
#include "image/radiance_writer.h"
#include "tests/tools/cli_run.h"

namespace {

TEST(MakeSample, WritesAHighDynamicRangeCrossOfTheAskedSize) {
  const std::string path = CliTempPath("sample.hdr");
  CliRun run = RunCli("make-sample " + path + " --size 16");
  ASSERT_EQ(run.status, 0) << run.err;
  FloatImage image;
  ASSERT_EQ(image.LoadHdr(path.c_str()), 1);
  EXPECT_EQ(image.m_width, 48);
  EXPECT_EQ(image.m_height, 64);
  float largest = 0.0f;
  std::vector<float> lit;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 48; ++x) {
      const float* p = image.Pixel(y, x);
      largest = std::max({largest, p[0], p[1], p[2]});
      if (p[1] > 0.0f) lit.push_back(p[1]);
    }
  ASSERT_FALSE(lit.empty());
  std::nth_element(lit.begin(), lit.begin() + lit.size() / 2, lit.end());
  EXPECT_GT(largest / lit[lit.size() / 2], 1000.0f);  // the sun against the typical sky and ground
  std::remove(path.c_str());
}

TEST(Irradiance, UniformEnvironmentGivesTheSameUniformDiffuseMap) {
  const std::string in = CliTempPath("uniform.hdr"), out = CliTempPath("uniform-diffuse.hdr");
  FloatImage uniform;
  uniform.Allocate(24, 32);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 24; ++x) {
      float* p = uniform.Pixel(y, x);
      p[0] = 0.5f;
      p[1] = 1.0f;
      p[2] = 2.0f;
    }
  ASSERT_TRUE(WriteHdr(uniform, in.c_str(), true));
  CliRun run = RunCli("irradiance " + in + " " + out + " --size 4");
  ASSERT_EQ(run.status, 0) << run.err;
  FloatImage diffuse;
  ASSERT_EQ(diffuse.LoadHdr(out.c_str()), 1);
  ASSERT_EQ(diffuse.m_width, 12);
  ASSERT_EQ(diffuse.m_height, 16);
  // The centre cell (column 1, row 1) holds a face. 1 % for the harmonics,
  // plus one RGBE step of the largest channel (2 / 128) for the file.
  const float* p = diffuse.Pixel(6, 6);
  const float want[3] = {0.5f, 1.0f, 2.0f};
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], want[c], 0.01f * want[c] + 2.0f / 128) << "channel " << c;
  std::remove(in.c_str());
  std::remove(out.c_str());
}

TEST(CrossFromLatLong, WritesACrossOfTheAskedFaceSize) {
  const std::string in = CliTempPath("latlong.hdr"), out = CliTempPath("latlong-cross.hdr");
  FloatImage latlong;
  latlong.Allocate(16, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) {
      float* p = latlong.Pixel(y, x);
      p[0] = p[1] = p[2] = y < 4 ? 1.0f : 0.25f;  // bright sky over a dark ground
    }
  ASSERT_TRUE(WriteHdr(latlong, in.c_str(), true));
  // --size is the older spelling of --face-size; without either the face is
  // a quarter of the width.
  const struct {
    const char* option;
    int face;
  } cases[] = {{" --face-size 8", 8}, {" --size 8", 8}, {"", 4}, {" --face-size 3", 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    CliRun run = RunCli("cross-from-latlong " + in + " " + out + c.option);
    ASSERT_EQ(run.status, 0) << run.err;
    FloatImage cross;
    ASSERT_EQ(cross.LoadHdr(out.c_str()), 1);
    const int n = c.face;
    EXPECT_EQ(cross.m_width, 3 * n);
    EXPECT_EQ(cross.m_height, 4 * n);
    EXPECT_NEAR(cross.Pixel(n / 2, n + n / 2)[0], 1.0f, 0.01f);          // the top cell is straight up
    EXPECT_NEAR(cross.Pixel(2 * n + n / 2, n + n / 2)[0], 0.25f, 0.01f);  // the cell below the centre is straight down
  }
  std::remove(in.c_str());
  std::remove(out.c_str());
}

TEST(EnvironmentCommands, BadArgumentsAreOneLineErrors) {
  const char* cases[] = {
      "make-sample",
      "make-sample x.hdr --size 0",
      "irradiance /nonexistent/in.hdr out.hdr",
      "irradiance a.hdr b.hdr --sun-threshold -1",
      "cross-from-latlong /nonexistent/in.hdr out.hdr",
      "cross-from-latlong a.hdr b.hdr --face-size 0",
      "cross-from-latlong a.hdr b.hdr --face-size 8193",
      "cross-from-latlong a.hdr b.hdr --face-size x",
      "render a.hdr b.bmp --face-size 0",
      "export-dds a.hdr --face-size -2",
  };
  for (const char* arguments : cases) {
    SCOPED_TRACE(arguments);
    EXPECT_TRUE(IsOneLineError(RunCli(arguments)));
  }
}

// A Radiance file of a one-colour picture, written run-length coded without
// holding the picture: a few bytes a row for any width up to 32767.
void WriteConstantHdr(const std::string& path, int width, int height) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fprintf(f, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n", height, width);
  const unsigned char rgbe[4] = {128, 64, 32, 129};
  for (int y = 0; y < height; ++y) {
    const unsigned char start[4] = {2, 2, static_cast<unsigned char>(width >> 8), static_cast<unsigned char>(width & 255)};
    std::fwrite(start, 1, 4, f);
    for (int c = 0; c < 4; ++c) {
      for (int left = width; left > 0; left -= 127) {
        const unsigned char run[2] = {static_cast<unsigned char>(128 + std::min(left, 127)), rgbe[c]};
        std::fwrite(run, 1, 2, f);
      }
    }
  }
  std::fclose(f);
}

// skyvue-cli run with its address space limited (util-linux prlimit).
CliRun RunCliWithAddressSpace(long megabytes, const std::string& arguments) {
  const std::string err = CliTempPath("limited-stderr");
  const std::string command = "prlimit --as=" + std::to_string(megabytes << 20) + " '" + SKYVUE_CLI_PATH + "' " +
                              arguments + " >/dev/null 2>" + err;
  CliRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.err = ReadWholeFile(err);
  std::remove(err.c_str());
  return run;
}

TEST(EnvironmentCommands, PictureThatCannotBeHeldIsRefusedWithItsSize) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit in a small address space";
#endif
  if (std::system("prlimit --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "prlimit (util-linux) is not installed";
  // A 1024 x 512 panorama asked for 2048-texel faces needs a 6144 x 8192
  // cross (576 MB); a 6000 x 8000 cross read whole needs 550 MB. Neither fits
  // in 300 MB of address space, which the tool itself runs in.
  const std::string pano = CliTempPath("oom-pano.hdr"), cross = CliTempPath("oom-cross.hdr");
  WriteConstantHdr(pano, 1024, 512);
  WriteConstantHdr(cross, 6000, 8000);
  const std::string out = CliTempPath("oom.bmp"), outCross = CliTempPath("oom-out.hdr");
  // The viewer's message names the file on its second line.
  const std::string panoName = std::filesystem::path(pano).filename().string() + "\n";
  const std::string crossName = std::filesystem::path(cross).filename().string() + "\n";
  const struct {
    std::string arguments;
    std::string message;
  } cases[] = {
      {"render " + pano + " " + out + " --face-size 2048",
       "skyvue-cli: Load Cubemap: Cannot Load File: the picture needs 576 MB, more than can be allocated: " + panoName},
      {"export-dds " + pano + " --out-dir /tmp --face-size 2048",
       "skyvue-cli: Load Cubemap: Cannot Load File: the picture needs 576 MB, more than can be allocated: " + panoName},
      {"render " + cross + " " + out,
       "skyvue-cli: Load Cubemap: Cannot Load File: the picture needs 550 MB, more than can be allocated: " + crossName},
      {"cross-from-latlong " + pano + " " + outCross + " --face-size 2048",
       "skyvue-cli: " + pano + ": the picture needs 576 MB, more than can be allocated\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.arguments);
    const CliRun run = RunCliWithAddressSpace(300, c.arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.message);
  }
  // The same files load when memory allows: the limit, not the file, failed.
  EXPECT_EQ(RunCli("render " + pano + " " + out + " --face-size 64").status, 0);
  for (const std::string& path : {pano, cross, out, outCross}) std::remove(path.c_str());
}

}  // namespace
