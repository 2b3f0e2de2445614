/*
 * Writes FloatImages as Radiance files with WriteHdr and checks the header, the file sizes and the
 * pixels, read back by LoadHdr and, where installed, by outside programs. The format keeps one
 * shared exponent per pixel, so the round trip compares not with the source floats but with the
 * same pixel passed through ColorToRgbe and RgbeToColor, whose accuracy has a test of its own.
 * FillTest builds its picture from a seed, so a failure repeats with the same data.
 */
#include "image/radiance_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "image/color.h"
#include "image/float_image.h"

namespace {

// The process id keeps test processes that run side by side from writing over each other; the same
// name used twice in one process is the same file.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("skyvue-writer-" + std::to_string(getpid()) + "-" + name)).string();
}

// A file that can't be opened gives an empty string, just like an empty file, so callers have to
// check size or content. c is an int so that EOF stays distinct from byte 255.
std::string ReadAll(const std::string& path) {
  std::string out;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return out;
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
  std::fclose(f);
  return out;
}

// Asymmetric content with runs, literals, black, tiny and huge values.
void FillTest(FloatImage& image, int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  image.Allocate(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float* p = image.Pixel(y, x);
      if (x < width / 3) {  // a run of one colour per row
        p[0] = 0.1f * static_cast<float>(y + 1);
        p[1] = 2.0f;
        p[2] = 0.0f;
      } else {
        // Exponents run from -30 to 29. The remainder is made an int before the subtraction,
        // because an unsigned difference would wrap for values below 30.
        const float scale = std::ldexp(1.0f, static_cast<int>(random() % 60) - 30);
        p[0] = unit(random) * scale;
        p[1] = unit(random) * scale;
        p[2] = unit(random) * scale;
      }
    }
}

TEST(ColorToRgbe, KnownValuesAndLimits) {
  struct Case {
    float in[3];
    unsigned char out[4];
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  // 1.0 is 0.5 x 2^1, so its mantissa byte is 0.5 x 256 = 128 and the exponent byte 1 + 128 = 129;
  // 0.5 and 0.25 share that exponent and become 64 and 32.
  const Case cases[] = {
      {{1.0f, 0.5f, 0.25f}, {128, 64, 32, 129}},
      {{0.0f, 0.0f, 0.0f}, {0, 0, 0, 0}},
      {{-3.0f, nan, 1.0f}, {0, 0, 128, 129}},  // negative and NaN count as 0
      {{1e-40f, 0.0f, 0.0f}, {0, 0, 0, 0}},    // below the RGBE range
      {{inf, 1.0f, 0.0f}, {255, 255, 255, 255}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.in[0] << " " << c.in[1] << " " << c.in[2]);
    unsigned char rgbe[4];
    ColorToRgbe(c.in, rgbe);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(rgbe[i], c.out[i]) << "byte " << i;
  }
}

TEST(ColorToRgbe, ReaderRestoresWithinHalfAStep) {
  // The largest channel keeps 8 bits: the reader's cell centre is off by at
  // most half a step of 2^(e - 8) relative to the largest channel.
  std::mt19937 random(3);
  std::uniform_real_distribution<float> unit(0.0f, 1.0f);
  for (int i = 0; i < 10000; ++i) {
    // Scales from 2^-100 to 2^99 stay away from the ends of the exponent byte's range, where
    // values turn to zero or saturate and the bound below wouldn't hold.
    const float scale = std::ldexp(1.0f, static_cast<int>(random() % 200) - 100);
    const float in[3] = {unit(random) * scale, unit(random) * scale, unit(random) * scale};
    unsigned char rgbe[4];
    ColorToRgbe(in, rgbe);
    float back[3];
    RgbeToColor(rgbe, back);
    const float largest = std::max({in[0], in[1], in[2]});
    int e = 0;
    // frexp gives largest = m x 2^e with m in [0.5, 1), so half a step is 2^(e - 9): for a largest
    // of 1.0, e is 1 and the bound 1/256. The factor 1.0001 leaves room for float rounding.
    std::frexp(largest, &e);
    for (int c = 0; c < 3; ++c) ASSERT_LE(std::fabs(back[c] - in[c]), std::ldexp(1.0f, e - 9) * 1.0001f) << i;
  }
}

TEST(WriteHdr, HeaderAndResolutionLine) {
  FloatImage image;
  FillTest(image, 5, 2, 1);
  const std::string path = TempPath("header.hdr");
  ASSERT_EQ(WriteHdr(image, path.c_str(), true), 1);
  const std::string content = ReadAll(path);
  const std::string expected = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 2 +X 5\n";
  ASSERT_GE(content.size(), expected.size());
  EXPECT_EQ(content.substr(0, expected.size()), expected);
  EXPECT_EQ(content.size(), expected.size() + 5 * 2 * 4);  // width 5 is too short for run-length coding
  std::remove(path.c_str());
}

// Run-length scanlines exist for widths 8 to 32767, so 7 and 8, and 32767 and 32768, lie on either
// side of the limits; 127 to 129 lie around the longest run and literal that one count byte can
// describe.
TEST(WriteHdr, RoundTripsExactlyUpToRgbeQuantisation) {
  // Widths around the limits of run-length coding; both forms.
  for (int width : {1, 7, 8, 9, 127, 128, 129, 300, 32767, 32768}) {
    for (bool runLength : {true, false}) {
      SCOPED_TRACE(testing::Message() << "width " << width << (runLength ? " run-length" : " flat"));
      FloatImage image;
      const int height = width > 1000 ? 2 : 7;
      FillTest(image, width, height, static_cast<unsigned>(width));
      const std::string path = TempPath("roundtrip.hdr");
      ASSERT_EQ(WriteHdr(image, path.c_str(), runLength), 1);
      FloatImage back;
      ASSERT_EQ(back.LoadHdr(path.c_str()), 1);
      ASSERT_EQ(back.m_width, width);
      ASSERT_EQ(back.m_height, height);
      for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
          unsigned char rgbe[4];
          ColorToRgbe(image.Pixel(y, x), rgbe);
          float expected[3];
          RgbeToColor(rgbe, expected);
          const float* got = back.Pixel(y, x);
          if (rgbe[0] == 1 && rgbe[1] == 1 && rgbe[2] == 1) continue;  // checked below
          ASSERT_EQ(got[0], expected[0]) << y << "," << x;
          ASSERT_EQ(got[1], expected[1]) << y << "," << x;
          ASSERT_EQ(got[2], expected[2]) << y << "," << x;
        }
      std::remove(path.c_str());
    }
  }
}

TEST(WriteHdr, FlatPixelsThatLookLikeMarkersAreCodedAgain) {
  // (1.5, 1.5, 1.5) x 2^-6 codes as (1, 1, 1, 130), a repeat marker in the old
  // form; the first pixel (2.5, 2.5, 1) x 2^-6 would start a run-length line.
  FloatImage image;
  image.Allocate(9, 1);
  for (int x = 0; x < 9; ++x) {
    float* p = image.Pixel(0, x);
    p[0] = p[1] = p[2] = 1.5f / 64.0f;
  }
  image.Pixel(0, 0)[0] = image.Pixel(0, 0)[1] = 2.5f / 64.0f;
  image.Pixel(0, 0)[2] = 1.0f / 64.0f;
  const std::string path = TempPath("markers.hdr");
  ASSERT_EQ(WriteHdr(image, path.c_str(), false), 1);
  FloatImage back;
  ASSERT_EQ(back.LoadHdr(path.c_str()), 1);
  for (int x = 0; x < 9; ++x) {
    SCOPED_TRACE(x);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(back.Pixel(0, x)[c], image.Pixel(0, x)[c], 1.0f / 128);
  }
  std::remove(path.c_str());
}

TEST(WriteHdr, RunLengthFilesAreSmallerForRuns) {
  FloatImage image;
  image.Allocate(200, 10);
  // Walks all 200 x 10 x 3 = 6000 floats as one block, which relies on the rows lying contiguously
  // from m_rows[0].
  for (float* p = image.m_rows[0]; p < image.m_rows[0] + 6000; ++p) *p = 0.75f;
  const std::string rle = TempPath("runs.hdr"), flat = TempPath("runs-flat.hdr");
  ASSERT_EQ(WriteHdr(image, rle.c_str(), true), 1);
  ASSERT_EQ(WriteHdr(image, flat.c_str(), false), 1);
  // Per scanline: 4 bytes of start, and per component runs of 127 and 73.
  const std::size_t header = std::string("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y 10 +X 200\n").size();
  // Each run takes 2 bytes, a count and a value, so a component needs 4 and a scanline 4 + 4 x 4 =
  // 20 bytes, against 800 when flat.
  EXPECT_EQ(ReadAll(rle).size(), header + 10 * (4 + 4 * 4));
  EXPECT_EQ(ReadAll(flat).size(), header + 10 * 200 * 4);
  std::remove(rle.c_str());
  std::remove(flat.c_str());
}

TEST(WriteHdr, FailsCleanly) {
  FloatImage empty;
  EXPECT_EQ(WriteHdr(empty, TempPath("empty.hdr").c_str(), true), 0);
  FloatImage image;
  FillTest(image, 3, 3, 2);
  EXPECT_EQ(WriteHdr(image, "/nonexistent/skyvue/out.hdr", true), 0);
  // Opening /dev/full works and only the writing fails. A 3 x 3 file is so small that buffered
  // output may meet the error as late as the flush or close, and the result still has to be 0.
  if (std::filesystem::exists("/dev/full")) {
    EXPECT_EQ(WriteHdr(image, "/dev/full", false), 0);  // every write fails: disk full
  }
}

// Asks the shell whether the name resolves to a command. The name goes in unquoted, so it has to
// be a plain word.
bool HaveProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The parameter is WriteHdr's runLength argument, so each test below runs once per form.
class WriteHdrOtherReaders : public testing::TestWithParam<bool> {};

TEST_P(WriteHdrOtherReaders, OpenImageIoReadsOurFiles) {
  if (!HaveProgram("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  FloatImage image;
  FillTest(image, 40, 6, 9);
  const std::string path = TempPath("for-oiio.hdr");
  ASSERT_EQ(WriteHdr(image, path.c_str(), GetParam()), 1);
  const std::string out = TempPath("oiio-info.txt");
  ASSERT_EQ(std::system(("oiiotool --info -v " + path + " >" + out + " 2>&1").c_str()), 0);
  const std::string info = ReadAll(out);
  EXPECT_NE(info.find("40 x    6, 3 channel"), std::string::npos) << info;
  // Compare the pixels too, as OpenImageIO decodes them.
  const std::string dump = TempPath("oiio-dump.txt");
  ASSERT_EQ(std::system(("oiiotool --dumpdata " + path + " >" + dump + " 2>&1").c_str()), 0);
  std::FILE* f = std::fopen(dump.c_str(), "r");
  ASSERT_NE(f, nullptr);
  char line[256];
  int seen = 0;
  while (std::fgets(line, sizeof line, f)) {
    int x = 0, y = 0;
    float got[3];
    // sscanf returns how many fields it filled, so lines that don't describe a pixel are passed
    // over. The count in seen then catches a dump in which too few lines matched.
    if (std::sscanf(line, " Pixel (%d, %d): %f %f %f", &x, &y, &got[0], &got[1], &got[2]) != 5) continue;
    ASSERT_TRUE(x >= 0 && x < 40 && y >= 0 && y < 6) << line;
    unsigned char rgbe[4];
    ColorToRgbe(image.Pixel(y, x), rgbe);
    float ours[3];
    // A mantissa step is 2^(rgbe[3] - 136), so half a step is 2^(rgbe[3] - 137), or 1/256 for an
    // exponent byte of 129. The added 1e-9 matters for tiny pixels, where the printed decimals are
    // coarser than the step.
    RgbeToColor(rgbe, ours);
    // OpenImageIO decodes without the added half: half a step apart, and it
    // prints 9 decimals.
    for (int c = 0; c < 3; ++c)
      ASSERT_NEAR(got[c], ours[c], std::ldexp(1.0f, rgbe[3] - 137) * 1.001f + 1e-9f) << line << " channel " << c;
    ++seen;
  }
  std::fclose(f);
  EXPECT_EQ(seen, 40 * 6);
  std::remove(path.c_str());
  std::remove(out.c_str());
  std::remove(dump.c_str());
}

// Only the size that ImageMagick reports is compared here, not the pixels.
TEST_P(WriteHdrOtherReaders, ImageMagickReadsOurFiles) {
  if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick convert is not installed";
  FloatImage image;
  FillTest(image, 16, 5, 4);
  const std::string path = TempPath("for-magick.hdr");
  ASSERT_EQ(WriteHdr(image, path.c_str(), GetParam()), 1);
  const std::string out = TempPath("magick-info.txt");
  ASSERT_EQ(std::system(("identify " + path + " >" + out + " 2>&1").c_str()), 0);
  EXPECT_NE(ReadAll(out).find("16x5"), std::string::npos) << ReadAll(out);
  std::remove(path.c_str());
  std::remove(out.c_str());
}

// The lambda supplies the suffix of each test's name; GoogleTest needs these to be unique and free
// of blanks and punctuation.
INSTANTIATE_TEST_SUITE_P(Form, WriteHdrOtherReaders, testing::Values(true, false),
                         [](const testing::TestParamInfo<bool>& param) { return param.param ? "RunLength" : "Flat"; });

}  // namespace
