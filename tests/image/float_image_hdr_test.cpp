// FloatImage::LoadHdr end to end: layouts, failures, damaged files, sizes that
// the file cannot hold, and files written by other programs.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>

#include "image/color.h"
#include "image/float_image.h"
#include "image/picture_allocation.h"
#include "image/hdr_read_status.h"
#include "image/radiance_writer.h"
#include "tests/image/hdr_bytes.h"

namespace {

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("skyvue-" + std::to_string(getpid()) + "-" + name)).string();
}

void WriteFile(const std::string& path, const HdrBytes& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  std::fwrite(bytes.Data().data(), 1, bytes.Size(), f);
  std::fclose(f);
}

// Pixel i of the file has mantissas (i, 2i, 3i) and exponent 130, so that each
// pixel tells where it was read from.
HdrBytes Numbered(const std::string& resolution, int pixels) {
  HdrBytes bytes;
  bytes.StandardHeader().Text(resolution + "\n");
  for (int i = 0; i < pixels; ++i) bytes.Bytes({i & 0xFF, (2 * i) & 0xFF, (3 * i) & 0xFF, 130});
  return bytes;
}

float NumberedRed(int i) { return (static_cast<float>(i & 0xFF) + 0.5f) / 64.0f; }

TEST(LoadHdr, RowsAreScanlinesInFileOrderForEveryLayout) {
  struct Case {
    const char* line;
    int result, width, height;
  };
  const Case cases[] = {{"-Y 2 +X 3", 1, 3, 2}, {"-Y 2 -X 3", 2, 3, 2}, {"+Y 2 +X 3", 2, 3, 2},
                        {"+Y 2 -X 3", 2, 3, 2}, {"+X 3 +Y 2", 2, 2, 3}, {"-X 3 +Y 2", 2, 2, 3},
                        {"+X 3 -Y 2", 2, 2, 3}, {"-X 3 -Y 2", 2, 2, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HdrBytes bytes = Numbered(c.line, 6);
    FloatImage image;
    HdrReadStatus status;
    ByteStream stream;
    OpenOver(stream, bytes);
    ASSERT_EQ(image.ReadHdr(stream, &status), c.result);
    ASSERT_EQ(image.m_width, c.width);
    ASSERT_EQ(image.m_height, c.height);
    EXPECT_EQ(status.failure, nullptr);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(image.Pixel(i / c.width, i % c.width)[0], NumberedRed(i)) << i;
    EXPECT_EQ(image.Pixel(1, 1)[2], (3.0f * (c.width + 1) + 0.5f) / 64.0f);
  }
}

TEST(LoadHdr, StandardSizesFromAFile) {
  struct Case {
    const char* line;
    int result, width, height;
  };
  for (const Case& c : {Case{"-Y 512 +X 768", 1, 768, 512}, Case{"+X 768 +Y 512", 2, 512, 768}}) {
    SCOPED_TRACE(c.line);
    const std::string path = TempPath("layout.hdr");
    WriteFile(path, Numbered(c.line, 768 * 512));
    FloatImage image;
    EXPECT_EQ(image.LoadHdr(path.c_str()), c.result);
    EXPECT_EQ(image.m_width, c.width);
    EXPECT_EQ(image.m_height, c.height);
    EXPECT_EQ(image.Pixel(c.height - 1, c.width - 1)[0], NumberedRed(768 * 512 - 1));
    std::remove(path.c_str());
  }
}

TEST(LoadHdr, AFileThatCannotBeOpenedLeavesTheImageUntouched) {
  FloatImage image;
  image.Allocate(2, 2);
  float** rows = image.m_rows;
  EXPECT_EQ(image.LoadHdr("/nonexistent/skyvue/picture.hdr"), 0);
  EXPECT_EQ(image.m_rows, rows);
  EXPECT_EQ(image.m_width, 2);
}

TEST(LoadHdr, MemoryAndFileGiveTheSamePicture) {
  HdrBytes bytes = Numbered("-Y 3 +X 9", 27);
  const std::string path = TempPath("same.hdr");
  WriteFile(path, bytes);
  FloatImage fromFile, fromMemory;
  EXPECT_EQ(fromFile.LoadHdr(path.c_str()), 1);
  EXPECT_EQ(fromMemory.LoadHdrFromMemory(bytes.Data().data(), bytes.Size()), 1);
  ASSERT_EQ(fromFile.m_width, fromMemory.m_width);
  EXPECT_EQ(std::memcmp(fromFile.m_rows[0], fromMemory.m_rows[0], fromFile.FloatCount() * sizeof(float)), 0);
  std::remove(path.c_str());
}

// Every failure after the open step leaves the image empty.
void ExpectFails(const HdrBytes& bytes, const char* reason = nullptr) {
  FloatImage image;
  image.Allocate(4, 4);
  ByteStream stream;
  OpenOver(stream, bytes);
  HdrReadStatus status;
  EXPECT_EQ(image.ReadHdr(stream, &status), 0);
  EXPECT_EQ(image.m_rows, nullptr);
  EXPECT_EQ(image.m_width, 0);
  EXPECT_EQ(image.m_height, 0);
  ASSERT_NE(status.failure, nullptr);
  if (reason) {
    EXPECT_STREQ(status.failure, reason);
  }
}

TEST(LoadHdr, DamagedFilesFail) {
  struct Case {
    const char* what;
    HdrBytes bytes;
    const char* reason;
  };
  std::vector<Case> cases(9);
  cases[0] = {"empty file", {}, "no valid resolution line"};
  cases[1] = {"header without the empty line", {}, "no valid resolution line"};
  cases[1].bytes.Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n-Y 1 +X 1\n").Bytes({1, 2, 3, 4});
  cases[2] = {"carriage return line ends", {}, "no valid resolution line"};
  cases[2].bytes.Text("#?RADIANCE\r\n\r\n-Y 1 +X 1\r\n").Bytes({1, 2, 3, 4});
  cases[3] = {"zero width", {}, "no valid resolution line"};
  cases[3].bytes.StandardHeader().Text("-Y 1 +X 0\n").Bytes({1, 2, 3, 4});
  cases[4] = {"zero height", {}, "no valid resolution line"};
  cases[4].bytes.StandardHeader().Text("-Y 0 +X 1\n").Bytes({1, 2, 3, 4});
  cases[5] = {"ends in the pixel data", {}, "damaged or truncated pixel data"};
  cases[5].bytes.StandardHeader().Text("-Y 1 +X 4\n").Repeat({1, 2, 3, 4}, 3).Bytes({1, 2});
  cases[6] = {"run-length width differs", {}, "damaged or truncated pixel data"};
  cases[6].bytes.StandardHeader().Text("-Y 1 +X 8\n").Bytes({2, 2, 0, 9}).Repeat({128 + 9, 1}, 4);
  cases[7] = {"garbage resolution", {}, "no valid resolution line"};
  cases[7].bytes.StandardHeader().Text("resolution: big\n");
  cases[8] = {"repeat marker first", {}, "damaged or truncated pixel data"};
  cases[8].bytes.StandardHeader().Text("-Y 1 +X 2\n").Bytes({1, 1, 1, 1}).Bytes({1, 2, 3, 4});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ExpectFails(c.bytes, c.reason);
  }
}

TEST(LoadHdr, SizesTheFileCannotHoldFailBeforeAllocating) {
  struct Case {
    const char* line;
    const char* reason;
  };
  const Case cases[] = {
      {"-Y 2000000000 +X 2000000000", "image size overflows"},
      {"-Y 65536 +X 65536", "image size overflows"},  // 2^32 pixels do not fit an int
      // Four stacked markers could code it: only the allocation ceiling stops it.
      {"-Y 1 +X 2000000000", "the picture needs 22889 MB, more than can be allocated"},
      {"-Y 30000 +X 30000", "declared size larger than the file can hold"},
      {"-Y 100 +X 1", "declared size larger than the file can hold"},  // 4 bytes a scanline at least
  };
  SetPictureAllocationLimit(std::size_t{1} << 30);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    HdrBytes bytes;
    // A pixel and stacked repeat markers: a valid scanline of any length below 2^32.
    bytes.StandardHeader().Text(std::string(c.line) + "\n").Bytes({1, 2, 3, 130}).Repeat({1, 1, 1, 255}, 4);
    ExpectFails(bytes, c.reason);
  }
  SetPictureAllocationLimit(0);
}

TEST(LoadHdr, StackedRepeatMarkersDecodeHoweverFewTheBytes) {
  // 80000 pixels in 28 bytes of pixel data: a pixel repeated 70000 times by
  // three stacked markers, then another repeated 9998 times by two. A bound
  // on pixels per file byte refused this valid file.
  HdrBytes bytes;
  bytes.StandardHeader().Text("-Y 1 +X 80000\n").Bytes({1, 2, 3, 130});
  bytes.Bytes({1, 1, 1, 0x70}).Bytes({1, 1, 1, 0x11}).Bytes({1, 1, 1, 0x01});
  bytes.Bytes({4, 5, 6, 131}).Bytes({1, 1, 1, 0x0E}).Bytes({1, 1, 1, 0x27});
  ASSERT_LT(bytes.Size(), 80u);
  FloatImage image;
  HdrReadStatus status;
  ByteStream stream;
  OpenOver(stream, bytes);
  ASSERT_EQ(image.ReadHdr(stream, &status), 1) << (status.failure ? status.failure : "");
  ASSERT_EQ(image.m_width, 80000);
  EXPECT_EQ(image.Pixel(0, 70000)[2], 3.5f / 64.0f);    // the last copy of the first pixel
  EXPECT_EQ(image.Pixel(0, 70001)[2], 6.5f / 32.0f);    // the second pixel
  EXPECT_EQ(image.Pixel(0, 79999)[2], 6.5f / 32.0f);
}

TEST(LoadHdr, EndlessInputWithoutAHeaderIsRefusedAtOnce) {
  // A megabyte of zero bytes stands for /dev/zero: no line, no empty line.
  HdrBytes bytes;
  bytes.Repeat({0}, (1 << 20) + 600);
  ExpectFails(bytes, "no Radiance header (no empty line in its first megabyte)");
}

TEST(LoadHdr, StackedRepeatMarkersStillDecodeWithinTheLimit) {
  // 4000 pixels from 12 bytes of pixel data: far denser than run-length
  // coding, yet within what a file of this size may claim.
  HdrBytes bytes;
  bytes.StandardHeader().Text("-Y 1 +X 4000\n").Bytes({1, 2, 3, 130}).Bytes({1, 1, 1, 0x9F}).Bytes({1, 1, 1, 0x0F});
  FloatImage image;
  ASSERT_EQ(image.LoadHdrFromMemory(bytes.Data().data(), bytes.Size()), 1);
  EXPECT_EQ(image.Pixel(0, 3999)[2], 3.5f / 64.0f);
}

std::vector<std::uint8_t> WrittenBytes(bool runLength) {
  FloatImage image;
  image.Allocate(13, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 13; ++x) {
      float* p = image.Pixel(y, x);
      p[0] = x < 6 ? 1.0f : 0.1f * x;  // a run, then literals
      p[1] = 0.5f * y;
      p[2] = 3.0f;
    }
  const std::string path = TempPath(runLength ? "rle.hdr" : "flat.hdr");
  EXPECT_EQ(WriteHdr(image, path.c_str(), runLength), 1);
  std::FILE* f = std::fopen(path.c_str(), "rb");
  std::vector<std::uint8_t> data;
  for (int c; (c = std::fgetc(f)) != EOF;) data.push_back(static_cast<std::uint8_t>(c));
  std::fclose(f);
  std::remove(path.c_str());
  return data;
}

TEST(LoadHdr, EveryTruncationFailsCleanly) {
  for (bool runLength : {true, false}) {
    SCOPED_TRACE(runLength ? "run-length" : "flat");
    const std::vector<std::uint8_t> data = WrittenBytes(runLength);
    FloatImage whole;
    ASSERT_EQ(whole.LoadHdrFromMemory(data.data(), data.size()), 1);
    for (std::size_t size = 0; size < data.size(); ++size) {
      SCOPED_TRACE(size);
      // An exact-size heap copy, so the sanitizer build sees any over-read.
      std::vector<std::uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(size));
      FloatImage image;
      EXPECT_EQ(image.LoadHdrFromMemory(cut.data(), cut.size()), 0);
      EXPECT_EQ(image.m_rows, nullptr);
    }
  }
}

TEST(LoadHdr, CorruptedBytesNeverCrash) {
  // Seeded byte flips over valid files; the result must be one of the three
  // codes, and a success must be a complete image.
  std::mt19937 random(20261222);
  for (bool runLength : {true, false}) {
    const std::vector<std::uint8_t> data = WrittenBytes(runLength);
    for (int round = 0; round < 400; ++round) {
      std::vector<std::uint8_t> bad = data;
      const int flips = 1 + static_cast<int>(random() % 4);
      for (int i = 0; i < flips; ++i) bad[random() % bad.size()] = static_cast<std::uint8_t>(random());
      FloatImage image;
      const int result = image.LoadHdrFromMemory(bad.data(), bad.size());
      ASSERT_TRUE(result >= 0 && result <= 2) << result;
      if (result == 0) {
        EXPECT_EQ(image.m_rows, nullptr);
      } else {
        ASSERT_NE(image.m_rows, nullptr);
        EXPECT_GT(image.m_width * image.m_height, 0);
      }
    }
  }
}

TEST(LoadHdr, RandomGarbageFails) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::uint8_t> garbage(1 + random() % 300);
    for (auto& b : garbage) b = static_cast<std::uint8_t>(random() % 200 + 14);  // no line feeds
    FloatImage image;
    EXPECT_EQ(image.LoadHdrFromMemory(garbage.data(), garbage.size()), 0);
  }
}

// Files written by another program at test time, when one is installed.
bool HaveProgram(const char* name) {
  return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

void ExpectConstantPicture(const std::string& path, int width, int height, const float (&color)[3]) {
  FloatImage image;
  ASSERT_EQ(image.LoadHdr(path.c_str()), 1);
  ASSERT_EQ(image.m_width, width);
  ASSERT_EQ(image.m_height, height);
  // RGBE keeps 8 mantissa bits of the largest channel (at most 2.0 here): a
  // channel is off by at most one step of 2^-6.
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const float* p = image.Pixel(y, x);
      for (int c = 0; c < 3; ++c) ASSERT_NEAR(p[c], color[c], 1.0f / 64) << y << "," << x << " channel " << c;
    }
}

TEST(LoadHdr, ReadsOpenImageIoFiles) {
  if (!HaveProgram("oiiotool")) GTEST_SKIP() << "oiiotool is not installed";
  const std::string path = TempPath("oiio.hdr");
  const std::string command = "oiiotool --pattern constant:color=0.5,0.25,2 40x4 3 -o " + path + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0);
  ExpectConstantPicture(path, 40, 4, {0.5f, 0.25f, 2.0f});
  std::remove(path.c_str());
}

TEST(LoadHdr, ReadsImageMagickFiles) {
  if (!HaveProgram("convert")) GTEST_SKIP() << "ImageMagick convert is not installed";
  const std::string hdr = TempPath("magick.hdr");
  // ImageMagick writes percentages as linear values, flat or run-length.
  for (const char* size : {"24x3", "5x2"}) {
    SCOPED_TRACE(size);
    const std::string command = std::string("convert -size ") + size + " 'xc:rgb(50%,25%,100%)' " + hdr + " >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    ExpectConstantPicture(hdr, size[0] == '2' ? 24 : 5, size[0] == '2' ? 3 : 2, {0.5f, 0.25f, 1.0f});
  }
  std::remove(hdr.c_str());
}

}  // namespace
