/*
 * Tests the OpenEXR reader on temporary files written by the library itself or by WriteOpenExr.
 * LoadOpenExr reads a whole picture at once, while OpenExrReader is opened first and then hands
 * out bands of rows; the two must agree. The damage test cuts and alters a good file and expects a
 * failed load to leave the image empty. The remaining tests cover telling the format by the file's
 * first bytes and a writer that leaves the target alone when it fails.
 */
#include "image/openexr_reader.h"

#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfTiledOutputFile.h>
#include <OpenEXR/openexr.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "image/float_image.h"
#include "image/openexr_writer.h"
#include "image/picture_file.h"
#include "tests/support/whole_file.h"

namespace {

// The process id keeps test processes running at the same time from writing over each other's
// files.
std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("skyvue-exr-" + std::to_string(::getpid()) + "-" + name)).string();
}

// Red tells the column, green the row and blue both, so a misplaced row or column shows. At row 1,
// column 3 the pixel is 0.75, 0.5, 104.
void MakePicture(FloatImage& image, int width, int height) {
  image.Allocate(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      float* p = image.Pixel(y, x);
      p[0] = 0.25f * x;
      p[1] = 0.5f * y;
      p[2] = 1.0f + x + 100.0f * y;
    }
}

TEST(OpenExrReader, UintChannelsAreConvertedByTheLibrary) {
  // The library's own writer with 32-bit unsigned channels.
  const std::string path = TempPath("uint.exr");
  const int width = 5, height = 3;
  std::vector<std::uint32_t> values(3 * width * height);
  // From i = 17 on the values pass 2^24, where floats are 2 apart: 18000061 for i = 18 has no
  // exact float and must be rounded as the cast in the check below rounds it.
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(i * 1000003u + 7u);
  {
    Imf::Header header(width, height);
    for (const char* name : {"R", "G", "B"}) header.channels().insert(name, Imf::Channel(Imf::UINT));
    // The file is completed when this object is destroyed, so the block has to end before the
    // picture is loaded.
    Imf::OutputFile file(path.c_str(), header);
    Imf::FrameBuffer frame;
    // The three channels share one buffer of interleaved pixels: each slice starts 4 bytes after
    // the one before, steps 12 bytes a pixel and 12 x width bytes a row.
    char* base = reinterpret_cast<char*>(values.data());
    int c = 0;
    for (const char* name : {"R", "G", "B"})
      frame.insert(name, Imf::Slice(Imf::UINT, base + 4 * c++, 12, 12 * width));
    file.setFrameBuffer(frame);
    file.writePixels(height);
  }
  FloatImage image;
  ExrInfo info;
  std::string error;
  ASSERT_TRUE(LoadOpenExr(path.c_str(), image, &info, error)) << error;
  EXPECT_EQ(info.pixelType, "uint");
  ASSERT_EQ(image.m_width, width);
  for (std::size_t i = 0; i < values.size(); ++i) EXPECT_EQ(image.m_rows[0][i], static_cast<float>(values[i])) << i;
  std::remove(path.c_str());
}

TEST(OpenExrReader, ChunkHeightsAreTheLibrarysOwn) {
  // Scanlines a chunk holds for every compression, and a tiled part's tile
  // height, as the library's core reader tells them from the same files.
  const std::string path = TempPath("chunks.exr");
  const Imf::Compression compressions[] = {Imf::NO_COMPRESSION,   Imf::RLE_COMPRESSION,  Imf::ZIPS_COMPRESSION,
                                           Imf::ZIP_COMPRESSION,  Imf::PIZ_COMPRESSION,  Imf::PXR24_COMPRESSION,
                                           Imf::B44_COMPRESSION,  Imf::B44A_COMPRESSION, Imf::DWAA_COMPRESSION,
                                           Imf::DWAB_COMPRESSION};
  for (const Imf::Compression compression : compressions) {
    for (const bool tiled : {false, true}) {
      SCOPED_TRACE(testing::Message() << "compression " << compression << (tiled ? " tiled" : " scanline"));
      // Height 40 is not a multiple of 16 or 32, so ZIP and PIZ end in a short chunk; the number
      // compared is still the full chunk height.
      const int width = 8, height = 40;
      std::vector<float> pixels(3 * width * height, 0.5f);
      {
        Imf::Header header(width, height);
        header.compression() = compression;
        for (const char* name : {"R", "G", "B"}) header.channels().insert(name, Imf::Channel(Imf::FLOAT));
        Imf::FrameBuffer frame;
        char* base = reinterpret_cast<char*>(pixels.data());
        int c = 0;
        for (const char* name : {"R", "G", "B"})
          frame.insert(name, Imf::Slice(Imf::FLOAT, base + 4 * c++, 12, 12 * width));
        if (tiled) {
          // Tiles of 4 x 12 cut the 8 x 40 picture into 2 columns and 4 rows, the last row only 4
          // pixels high. The description has to be in the header before the file is made from it.
          header.setTileDescription(Imf::TileDescription(4, 12));
          Imf::TiledOutputFile file(path.c_str(), header);
          file.setFrameBuffer(frame);
          // Both tile ranges include their last index.
          file.writeTiles(0, file.numXTiles() - 1, 0, file.numYTiles() - 1);
        } else {
          Imf::OutputFile file(path.c_str(), header);
          file.setFrameBuffer(frame);
          file.writePixels(height);
        }
      }
      int32_t libraryRows = 0;
      exr_context_t context = nullptr;
      ASSERT_EQ(exr_start_read(&context, path.c_str(), nullptr), EXR_ERR_SUCCESS);
      if (tiled) {
        uint32_t tileX = 0, tileY = 0;
        EXPECT_EQ(exr_get_tile_descriptor(context, 0, &tileX, &tileY, nullptr, nullptr), EXR_ERR_SUCCESS);
        libraryRows = static_cast<int32_t>(tileY);
      } else {
        EXPECT_EQ(exr_get_scanlines_per_chunk(context, 0, &libraryRows), EXR_ERR_SUCCESS);
      }
      exr_finish(&context);
      OpenExrReader reader;
      std::string error;
      ASSERT_TRUE(reader.Open(path.c_str(), error)) << error;
      EXPECT_EQ(reader.Info().rowsPerChunk, libraryRows);
    }
  }
  std::remove(path.c_str());
}

TEST(OpenExrReader, BandsInAnyOrderGiveTheWholePicture) {
  const std::string path = TempPath("bands.exr");
  FloatImage picture;
  MakePicture(picture, 7, 11);
  std::string error;
  ASSERT_TRUE(WriteOpenExr(picture, path.c_str(), error)) << error;
  FloatImage whole;
  ASSERT_TRUE(LoadOpenExr(path.c_str(), whole, nullptr, error)) << error;
  // Row 0 is the top row; half holds these values exactly.
  for (std::size_t i = 0; i < whole.FloatCount(); ++i) ASSERT_EQ(whole.m_rows[0][i], picture.m_rows[0][i]) << i;

  OpenExrReader reader;
  ASSERT_TRUE(reader.Open(path.c_str(), error)) << error;
  EXPECT_EQ(reader.Info().width, 7);
  EXPECT_EQ(reader.Info().height, 11);
  std::vector<float> band(3 * 7 * 4, -1.0f);
  // The reader may go back and reread: the band at 8 is cut to the last 3 rows, then 0 and 4
  // follow, and 7 overlaps rows already read.
  for (int first : {8, 0, 4, 7}) {
    SCOPED_TRACE(first);
    const int count = std::min(4, 11 - first);
    ASSERT_TRUE(reader.ReadRows(first, count, band.data(), error)) << error;
    // Runs on past row first, as the rows of whole follow each other in memory.
    for (int i = 0; i < 3 * 7 * count; ++i) ASSERT_EQ(band[i], whole.m_rows[first][i]) << i;
  }
  EXPECT_FALSE(reader.ReadRows(9, 3, band.data(), error));  // past the last row
  std::remove(path.c_str());
}

TEST(OpenExrReader, EveryTruncationAndCorruptionFailsCleanly) {
  const std::string good = TempPath("good.exr"), bad = TempPath("bad.exr");
  FloatImage picture;
  MakePicture(picture, 16, 9);
  std::string error;
  ASSERT_TRUE(WriteOpenExr(picture, good.c_str(), error)) << error;
  const std::string bytes = ReadWholeFile(good);
  for (std::size_t size = 0; size < bytes.size(); size += 7) {
    SCOPED_TRACE(size);
    ASSERT_TRUE(WriteWholeFile(bad, std::string_view(bytes).substr(0, size)));
    FloatImage image;
    // Starts with pixels so that the check for null rows proves that the failed load emptied the
    // image.
    image.Allocate(2, 2);
    std::string reason;
    EXPECT_FALSE(LoadOpenExr(bad.c_str(), image, nullptr, reason));
    EXPECT_EQ(image.m_rows, nullptr);
    EXPECT_FALSE(reason.empty());
  }
  // Bytes flipped in the pixel data: a failure or a whole picture, never a crash.
  for (std::size_t at = bytes.size() / 2; at < bytes.size(); at += 5) {
    std::string flipped = bytes;
    // XOR with a mask that is not zero changes the byte whatever it was.
    flipped[at] = static_cast<char>(flipped[at] ^ 0x5A);
    ASSERT_TRUE(WriteWholeFile(bad, flipped));
    FloatImage image;
    std::string reason;
    if (LoadOpenExr(bad.c_str(), image, nullptr, reason)) {
      EXPECT_EQ(image.m_width, 16);
    } else {
      EXPECT_EQ(image.m_rows, nullptr);
    }
  }
  std::remove(good.c_str());
  std::remove(bad.c_str());
}

TEST(OpenExrReader, TheFormatIsToldByTheMagicNumber) {
  const unsigned char exr[] = {0x76, 0x2f, 0x31, 0x01};
  const unsigned char hdr[] = {'#', '?', 'R', 'A'};
  EXPECT_TRUE(HasOpenExrMagic(exr, 4));
  // The right first bytes are not enough when fewer than four are given.
  EXPECT_FALSE(HasOpenExrMagic(exr, 3));
  EXPECT_FALSE(HasOpenExrMagic(hdr, 4));
  const std::string path = TempPath("named.hdr");
  FloatImage picture;
  MakePicture(picture, 4, 2);
  std::string error;
  ASSERT_TRUE(WriteOpenExr(picture, path.c_str(), error)) << error;
  // Set to the wrong format first, so the check below passes only if the call stores its answer;
  // the .hdr name must not sway it.
  PictureFormat format = PictureFormat::Radiance;
  ASSERT_TRUE(DetectPictureFormat(path.c_str(), format, error));
  EXPECT_EQ(format, PictureFormat::OpenExr);
  FloatImage image;
  PictureFileInfo info;
  ASSERT_TRUE(LoadPictureFile(path.c_str(), image, &info, error)) << error;
  EXPECT_EQ(info.exr.compression, "zip");
  EXPECT_EQ(image.Pixel(1, 3)[2], picture.Pixel(1, 3)[2]);
  std::remove(path.c_str());
}

TEST(OpenExrWriter, AFailedWriteLeavesThePreviousFileAndNoTemporary) {
  const std::string dir = TempPath("dir");
  std::filesystem::create_directories(dir);
  const std::string path = dir + "/out.exr";
  ASSERT_TRUE(WriteWholeFile(path, "old"));
  FloatImage empty;
  std::string error;
  // An empty image cannot be written, and the attempt must not touch the file already at path.
  EXPECT_FALSE(WriteOpenExr(empty, path.c_str(), error));
  FloatImage small;
  MakePicture(small, 2, 2);
  // The folder does not exist, so here the file itself cannot be made.
  EXPECT_FALSE(WriteOpenExr(small, (dir + "/missing/out.exr").c_str(), error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(ReadWholeFile(path), "old");
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) files += entry.is_regular_file();
  // Only out.exr may remain; a leftover temporary would make it 2.
  EXPECT_EQ(files, 1);
  std::filesystem::remove_all(dir);
}

}  // namespace
