// The environment commands: make-sample, irradiance and cross-from-latlong.
#include <gtest/gtest.h>

#include <algorithm>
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
  CliRun run = RunCli("cross-from-latlong " + in + " " + out + " --size 8");
  ASSERT_EQ(run.status, 0) << run.err;
  FloatImage cross;
  ASSERT_EQ(cross.LoadHdr(out.c_str()), 1);
  EXPECT_EQ(cross.m_width, 24);
  EXPECT_EQ(cross.m_height, 32);
  EXPECT_NEAR(cross.Pixel(4, 12)[0], 1.0f, 0.01f);   // the top cell is straight up
  EXPECT_NEAR(cross.Pixel(20, 12)[0], 0.25f, 0.01f);  // the cell below the centre is straight down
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
  };
  for (const char* arguments : cases) {
    SCOPED_TRACE(arguments);
    EXPECT_TRUE(IsOneLineError(RunCli(arguments)));
  }
}

}  // namespace
