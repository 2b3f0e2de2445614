/*
 * Tests the OpenEXR source that hands out a picture's rows from the top down in bands, and the
 * conversion of a lat-long picture to a cross that reads from it. The rows are compared bit for
 * bit with LoadOpenExr's whole read. OpenAnother gives a further source on the same picture that
 * begins at its first row; the conversion can use such sources to read with several threads, and
 * the cross must not change with the thread count.
 */
#include "image/openexr_source.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "image/float_image.h"
#include "tests/image/temp_path.h"
#include "tests/support/whole_file.h"
#include "image/latlong_stream.h"
#include "image/openexr_reader.h"
#include "image/openexr_writer.h"
#include "image/picture_file.h"

namespace {

// ASSERT_TRUE returns from this function alone, so after a failed write the calling test still
// goes on.
void WritePicture(const std::string& path, int width, int height) {
  FloatImage image;
  image.Allocate(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float* p = image.Pixel(y, x);
      p[0] = 0.25f * x;
      p[1] = 0.5f * y;
      p[2] = static_cast<float>((x + 3 * y) % 5);
    }
  std::string error;
  ASSERT_TRUE(WriteOpenExr(image, path.c_str(), error)) << error;
}

TEST(OpenExrSource, BandsInOrderGiveTheWholeRead) {
  const std::string path = TempPath("bands.exr");
  WritePicture(path, 40, 27);
  FloatImage whole;
  std::string error;
  ASSERT_TRUE(LoadOpenExr(path.c_str(), whole, nullptr, error)) << error;
  // 27 = 5 x 5 + 2, so with bands of 5 the last read asks for 2 rows; a band of 27 takes the
  // picture in one read.
  for (int band : {1, 5, 27}) {
    SCOPED_TRACE(testing::Message() << "band " << band);
    OpenExrSource source;
    ASSERT_TRUE(source.Open(path.c_str(), error)) << error;
    ASSERT_EQ(source.Width(), 40);
    ASSERT_EQ(source.Height(), 27);
    std::vector<float> rows(3 * 40 * band);
    for (int y = 0; y < 27; y += band) {
      const int count = std::min(band, 27 - y);
      ASSERT_TRUE(source.ReadRows(rows.data(), count, 2));
      for (int i = 0; i < count; ++i)
        ASSERT_EQ(std::memcmp(rows.data() + 3 * 40 * i, whole.m_rows[y + i], 3 * 40 * sizeof(float)), 0) << y + i;
    }
    // The loop has used up the rows, so one more read has to fail with a reason.
    EXPECT_FALSE(source.ReadRows(rows.data(), 1, 1));
    EXPECT_STREQ(source.Failure(), "read past the last scanline");
  }
  std::remove(path.c_str());
}

TEST(OpenExrSource, PictureFilesOpenTheSourceOfTheirFormatAndConvertWhileRead) {
  // OpenPictureSource tells the format by its bytes and hands out the
  // OpenEXR band reader; its cross does not depend on the thread count.
  const std::string path = TempPath("pano.exr");
  WritePicture(path, 64, 32);
  PictureFileInfo info;
  std::string error;
  auto source = OpenPictureSource(path.c_str(), &info, error);
  ASSERT_NE(source, nullptr) << error;
  EXPECT_EQ(info.format, PictureFormat::OpenExr);
  FloatImage streamed, direct;
  ASSERT_TRUE(CrossFromLatLongSource(*source, 8, streamed, 2).ok);
  // The conversion has already read through the first source, whose rows come in order, so the
  // comparison needs a fresh one.
  OpenExrSource again;
  ASSERT_TRUE(again.Open(path.c_str(), error));
  ASSERT_TRUE(CrossFromLatLongSource(again, 8, direct, 1).ok);
  // Equal sizes have to be known first, or memcmp could run past the shorter picture.
  ASSERT_EQ(streamed.FloatCount(), direct.FloatCount());
  EXPECT_EQ(std::memcmp(streamed.m_rows[0], direct.m_rows[0], streamed.FloatCount() * sizeof(float)), 0);
  std::remove(path.c_str());
}

// Another source of a file, or of the bytes of a pipe, reads the same rows
// from the first on; skipped rows are passed over.
TEST(OpenExrSource, AnotherSourceSkipsAndReadsTheRowsOfTheWholeRead) {
  const std::string path = TempPath("another.exr");
  WritePicture(path, 40, 27);
  FloatImage whole;
  std::string error;
  ASSERT_TRUE(LoadOpenExr(path.c_str(), whole, nullptr, error)) << error;
  const std::vector<unsigned char> bytes = ReadWholeFileBytes(path);
  ASSERT_FALSE(bytes.empty());
  for (bool inMemory : {false, true}) {
    SCOPED_TRACE(inMemory ? "bytes" : "file");
    OpenExrSource first;
    ASSERT_TRUE(inMemory ? first.OpenBytes(bytes, error) : first.Open(path.c_str(), error)) << error;
    std::vector<float> rows(3 * 40 * 27);
    // Moves the first source on by 3 rows, to show that the other one starts at row 0 regardless:
    // 11 skipped and 16 read make 27.
    ASSERT_TRUE(first.ReadRows(rows.data(), 3, 1));
    std::unique_ptr<PictureSource> other = first.OpenAnother();
    ASSERT_NE(other, nullptr);
    ASSERT_TRUE(other->SkipRows(11));
    ASSERT_TRUE(other->ReadRows(rows.data(), 16, 1));
    for (int y = 11; y < 27; ++y)
      ASSERT_EQ(std::memcmp(rows.data() + 3 * 40 * (y - 11), whole.m_rows[y], 3 * 40 * sizeof(float)), 0) << y;
    EXPECT_FALSE(other->SkipRows(1));
    EXPECT_STREQ(other->Failure(), "read past the last scanline");
  }
  std::remove(path.c_str());
}

// A name that now names another picture gives no second source.
TEST(OpenExrSource, AFileReplacedByAnotherPictureGivesNoSecondSource) {
  const std::string path = TempPath("replaced.exr");
  WritePicture(path, 40, 27);
  OpenExrSource first;
  std::string error;
  ASSERT_TRUE(first.Open(path.c_str(), error)) << error;
  // One column wider, so the file under the same name no longer matches the size that first was
  // opened with.
  WritePicture(path, 41, 27);
  EXPECT_EQ(first.OpenAnother(), nullptr);
  std::remove(path.c_str());
  EXPECT_EQ(first.OpenAnother(), nullptr);
}

// A file tall enough is converted by a reader a thread, each opening the file
// again: the cross is the one of a single reader on one thread.
TEST(OpenExrSource, ReadersOfTheirOwnRowsGiveTheCrossOfOneReader) {
  const std::string path = TempPath("readers.exr");
  WritePicture(path, 2048, 1024);
  std::string error;
  OpenExrSource single;
  ASSERT_TRUE(single.Open(path.c_str(), error)) << error;
  FloatImage one;
  // One thread gives the reference the runs below are measured against.
  ASSERT_TRUE(CrossFromLatLongSource(single, 64, one, 1).ok);
  // 1024 rows do not divide evenly by 7, so equal shares are not possible there.
  for (int threads : {2, 7}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    OpenExrSource source;
    ASSERT_TRUE(source.Open(path.c_str(), error)) << error;
    // Opening the file again has to work here, or the runs with several threads could pass without
    // a second reader.
    ASSERT_NE(source.OpenAnother(), nullptr);
    FloatImage cross;
    const CrossStreamResult result = CrossFromLatLongSource(source, 64, cross, threads);
    ASSERT_TRUE(result.ok) << (result.failure ? result.failure : "");
    ASSERT_EQ(cross.FloatCount(), one.FloatCount());
    EXPECT_EQ(std::memcmp(cross.m_rows[0], one.m_rows[0], one.FloatCount() * sizeof(float)), 0);
  }
  std::remove(path.c_str());
}

}  // namespace
