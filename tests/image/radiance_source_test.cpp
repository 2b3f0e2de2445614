/*
 * Tests the Radiance source, which gives the rows of a run-length or flat picture in order, from a
 * file, from memory or from a stream. Rows read in bands or after a skip must match LoadHdr's
 * whole read bit for bit. OpenAnother starts a second source at the first row without moving the
 * one it came from, and gives null for a pipe. Failure stays null while reads succeed and names
 * the cause once pixel data or header prove bad.
 */
#include "image/radiance_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/byte_stream.h"
#include "image/float_image.h"
#include "tests/image/temp_path.h"
#include "tests/support/whole_file.h"
#include "image/radiance_writer.h"
#include "tests/image/hdr_bytes.h"

namespace {

// Every pixel different, so that a row read twice or out of order shows.
void FillPicture(FloatImage& image, int width, int height) {
  image.Allocate(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float* p = image.Pixel(y, x);
      p[0] = 0.01f * x + 1.0f;
      p[1] = 0.1f * y + 0.5f;
      // Neither 7 nor 13 is a multiple of 17, so blue changes from each pixel to the next along a
      // row and down a column.
      p[2] = static_cast<float>((x * 7 + y * 13) % 17) + 0.25f;
    }
}

TEST(RadianceSource, BandsOfAnySizeGiveTheRowsOfTheWholeRead) {
  FloatImage picture;
  FillPicture(picture, 37, 23);
  for (bool runLength : {true, false}) {
    SCOPED_TRACE(runLength ? "run-length" : "flat");
    const std::string path = TempPath(runLength ? "rle.hdr" : "flat.hdr");
    ASSERT_EQ(WriteHdr(picture, path.c_str(), runLength), 1);
    // The reference is a whole read of the file and not picture itself, since the shared-exponent
    // pixels round the values: 8 bits a channel cannot hold 1.01 exactly.
    FloatImage whole;
    ASSERT_EQ(whole.LoadHdr(path.c_str()), 1);
    for (int band : {1, 4, 23}) {
      SCOPED_TRACE(testing::Message() << "band " << band);
      RadianceSource source;
      ASSERT_TRUE(source.OpenFile(path.c_str()));
      ASSERT_EQ(source.Width(), 37);
      ASSERT_EQ(source.Height(), 23);
      std::vector<float> rows(3 * 37 * band);
      for (int y = 0; y < 23; y += band) {
        const int count = std::min(band, 23 - y);
        ASSERT_TRUE(source.ReadRows(rows.data(), count, 3));
        for (int i = 0; i < count; ++i)
          ASSERT_EQ(std::memcmp(rows.data() + 3 * 37 * i, whole.m_rows[y + i], 3 * 37 * sizeof(float)), 0) << y + i;
      }
      EXPECT_EQ(source.Failure(), nullptr);
      // Nothing is left to read.
      EXPECT_FALSE(source.ReadRows(rows.data(), 1, 1));
      EXPECT_NE(source.Failure(), nullptr);
    }
    std::remove(path.c_str());
  }
}

TEST(RadianceSource, DamagedFilesFailWithAReason) {
  // Header, resolution, then 1.5 flat scanlines of a 4 x 2 picture.
  HdrBytes cut;
  cut.StandardHeader().Text("-Y 2 +X 4\n").Repeat({128, 64, 32, 129}, 6);
  RadianceSource source;
  ASSERT_TRUE(source.OpenMemory(cut.Data().data(), cut.Size()));
  std::vector<float> rows(3 * 4 * 2);
  EXPECT_TRUE(source.ReadRows(rows.data(), 1, 1));
  // Exponent byte 129 means a factor of 2, so red is (128 + 0.5) / 256 x 2 = 1.00390625.
  EXPECT_FLOAT_EQ(rows[0], 1.00390625f);
  EXPECT_FALSE(source.ReadRows(rows.data(), 1, 1));
  ASSERT_NE(source.Failure(), nullptr);
  EXPECT_STREQ(source.Failure(), "damaged or truncated pixel data");

  HdrBytes noResolution;
  // A text line stands where the picture's size is expected, so opening already fails.
  noResolution.StandardHeader().Text("hello\n");
  RadianceSource bad;
  EXPECT_FALSE(bad.OpenMemory(noResolution.Data().data(), noResolution.Size()));
  EXPECT_STREQ(bad.Failure(), "no valid resolution line");

  RadianceSource missing;
  EXPECT_FALSE(missing.OpenFile(TempPath("no-such-file.hdr").c_str()));
  EXPECT_EQ(missing.Failure(), nullptr);  // errno tells why
}

// A source opened from another, on a file or in memory, starts at the first
// row whatever the first has read; the rows it skips are those a read would
// have given, so that the rows after them are the whole read's.
TEST(RadianceSource, AnotherSourceSkipsAndReadsTheRowsOfTheWholeRead) {
  FloatImage picture;
  FillPicture(picture, 37, 23);
  for (bool runLength : {true, false}) {
    SCOPED_TRACE(runLength ? "run-length" : "flat");
    const std::string path = TempPath(runLength ? "another-rle.hdr" : "another-flat.hdr");
    ASSERT_EQ(WriteHdr(picture, path.c_str(), runLength), 1);
    FloatImage whole;
    ASSERT_EQ(whole.LoadHdr(path.c_str()), 1);
    const std::vector<unsigned char> bytes = ReadWholeFileBytes(path);
    ASSERT_FALSE(bytes.empty());
    for (bool inMemory : {false, true}) {
      SCOPED_TRACE(inMemory ? "memory" : "file");
      RadianceSource first;
      ASSERT_TRUE(inMemory ? first.OpenMemory(bytes.data(), bytes.size()) : first.OpenFile(path.c_str()));
      std::vector<float> rows(3 * 37 * 23);
      ASSERT_TRUE(first.ReadRows(rows.data(), 5, 1));
      // From no skip at all to 22, which leaves just the last row. Each round opens a source of
      // its own, as the one before has been read to its end.
      for (int skip : {0, 1, 9, 22}) {
        SCOPED_TRACE(testing::Message() << "skip " << skip);
        std::unique_ptr<PictureSource> other = first.OpenAnother();
        ASSERT_NE(other, nullptr);
        ASSERT_EQ(other->Width(), 37);
        ASSERT_EQ(other->Height(), 23);
        ASSERT_TRUE(other->SkipRows(skip));
        ASSERT_TRUE(other->ReadRows(rows.data(), 23 - skip, 1));
        for (int y = skip; y < 23; ++y)
          ASSERT_EQ(std::memcmp(rows.data() + 3 * 37 * (y - skip), whole.m_rows[y], 3 * 37 * sizeof(float)), 0) << y;
        // Skipping counts rows as reading does, so past row 22 it fails too.
        EXPECT_FALSE(other->SkipRows(1));
        EXPECT_STREQ(other->Failure(), "read past the last scanline");
      }
      // The first source goes on from where it stood.
      ASSERT_TRUE(first.ReadRows(rows.data(), 1, 1));
      EXPECT_EQ(std::memcmp(rows.data(), whole.m_rows[5], 3 * 37 * sizeof(float)), 0);
    }
    std::remove(path.c_str());
  }
}

TEST(RadianceSource, SkippingDamagedRowsFailsWithAReason) {
  HdrBytes cut;
  // Six pixels fill row 0 and half of row 1. The first skip succeeds and the second fails, so
  // skipping has to go through the data and not merely count rows.
  cut.StandardHeader().Text("-Y 3 +X 4\n").Repeat({128, 64, 32, 129}, 6);
  RadianceSource source;
  ASSERT_TRUE(source.OpenMemory(cut.Data().data(), cut.Size()));
  std::unique_ptr<PictureSource> other = source.OpenAnother();
  ASSERT_NE(other, nullptr);
  EXPECT_TRUE(other->SkipRows(1));
  EXPECT_FALSE(other->SkipRows(1));
  EXPECT_STREQ(other->Failure(), "damaged or truncated pixel data");
}

// Bytes taken over from a pipe are read once: no second source.
TEST(RadianceSource, APipeGivesNoSecondSource) {
  HdrBytes bytes;
  bytes.StandardHeader().Text("-Y 1 +X 2\n").Repeat({128, 64, 32, 129}, 2);
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // The few bytes fit in the pipe's buffer; a much longer write would block, as nothing reads yet.
  ASSERT_EQ(write(fds[1], bytes.Data().data(), bytes.Size()), static_cast<ssize_t>(bytes.Size()));
  // Without this the reader would wait for more bytes instead of seeing the end.
  close(fds[1]);
  ByteStream stream;
  // On Linux this path opens the pipe anew, so fds[0] can be closed as soon as the stream is open.
  ASSERT_TRUE(stream.OpenFile(("/proc/self/fd/" + std::to_string(fds[0])).c_str()));
  close(fds[0]);
  RadianceSource source;
  ASSERT_TRUE(source.Open(stream));
  EXPECT_EQ(source.OpenAnother(), nullptr);
  // One row of 2 pixels, 3 floats each. The refused second source must not have used up any bytes,
  // so the row is still there.
  std::vector<float> rows(6);
  EXPECT_TRUE(source.ReadRows(rows.data(), 1, 1));
}

}  // namespace
