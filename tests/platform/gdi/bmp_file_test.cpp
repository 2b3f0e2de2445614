/*
 * Checks ReadBmp24 against files assembled in memory and written to the temporary folder, and then
 * against headers written by WriteBmpHeaders. The reader gets a callback that supplies the pixel
 * block, and the tests record whether it was called as well as what the reader returned. That
 * separates files whose headers are refused from files whose pixels cannot be delivered.
 */
#include "platform/gdi/bmp_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

// Writes the low `bytes` bytes of v, lowest first. A height of -2, cast to unsigned, becomes FE FF
// FF FF.
void Put(std::vector<BYTE>& b, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}

// A BMP file with the given info-header fields and `pixelBytes` bytes i * 7 + 1.
std::vector<BYTE> Bmp(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression, size_t pixelBytes) {
  std::vector<BYTE> b = {'B', 'M'};
  Put(b, static_cast<uint32_t>(54 + pixelBytes), 4);
  Put(b, 0, 4);
  Put(b, 54, 4);
  Put(b, 40, 4);
  Put(b, static_cast<uint32_t>(width), 4);
  Put(b, static_cast<uint32_t>(height), 4);
  Put(b, 1, 2);
  Put(b, bitCount, 2);
  Put(b, compression, 4);
  // Five zero fields of 4 bytes fill the info header up to its 40 bytes, so the pixels start at
  // offset 54.
  for (int i = 0; i < 5; ++i) Put(b, 0, 4);
  for (size_t i = 0; i < pixelBytes; ++i) b.push_back(static_cast<BYTE>(i * 7 + 1));
  return b;
}

std::string WriteTemp(const std::vector<BYTE>& bytes) {
  const std::string path = ::testing::TempDir() + "bmp_file_test_" + std::to_string(::getpid()) + ".bmp";
  // The stream is a temporary that closes at the end of this statement, so the bytes are in the
  // file before the path is returned.
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  return path;
}

TEST(ReadBmp24, TellsUnusableHeadersFromLostPixelsAndAsksForTheBlockOnlyWhenItCanBeFilled) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    bool blockGiven;
    Bmp24Read expected;
    bool blockAsked;
  };
  // A row of 3 pixels takes 9 bytes, padded to 12, so two rows need 24 and 23 is one too few. The
  // 0x10000 x 0x10000 case needs 0x30000 * 0x10000 = 0x300000000 bytes, whose low 32 bits are
  // zero, so the size check must not be done in 32 bits.
  const Case cases[] = {
      {"3 x 2 picture", Bmp(3, 2, 24, 0, 24), true, Bmp24Read::Ok, true},
      {"top-down", Bmp(3, -2, 24, 0, 24), true, Bmp24Read::Unusable, false},
      {"8-bit", Bmp(3, 2, 8, 0, 24), true, Bmp24Read::Unusable, false},
      {"compressed", Bmp(3, 2, 24, 1, 24), true, Bmp24Read::Unusable, false},
      {"headers cut short", std::vector<BYTE>(20, 'B'), true, Bmp24Read::Unusable, false},
      {"declared larger than the file", Bmp(0x10000, 0x10000, 24, 0, 24), true, Bmp24Read::PixelsLost, false},
      {"pixels cut short", Bmp(3, 2, 24, 0, 23), true, Bmp24Read::PixelsLost, false},
      {"no block for the pixels", Bmp(3, 2, 24, 0, 24), false, Bmp24Read::PixelsLost, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = WriteTemp(c.bytes);
    std::vector<BYTE> block(24, 0);
    bool asked = false;
    BITMAPINFOHEADER info{};
    const Bmp24Read read = ReadBmp24(path.c_str(), info, [&](int width, int height) -> void* {
      asked = true;
      EXPECT_EQ(width, 3);
      EXPECT_EQ(height, 2);
      return c.blockGiven ? block.data() : nullptr;
    });
    EXPECT_EQ(read, c.expected);
    EXPECT_EQ(asked, c.blockAsked);
    if (read == Bmp24Read::Ok) {
      EXPECT_EQ(block[0], 1);
      EXPECT_EQ(block[12], static_cast<BYTE>(12 * 7 + 1));  // the second row starts a padded stride on
    }
    std::remove(path.c_str());
  }
  BITMAPINFOHEADER info{};
  EXPECT_EQ(ReadBmp24("no such file.bmp", info, [](int, int) -> void* { return nullptr; }), Bmp24Read::Unusable);
}

TEST(ReadBmp24, ReadsBackWhatWriteBmpHeadersWrote) {
  BITMAPINFOHEADER info{};
  info.biSize = 40;
  info.biWidth = 5;
  info.biHeight = 1;
  info.biPlanes = 1;
  info.biBitCount = 24;
  const std::string path = ::testing::TempDir() + "bmp_file_round_" + std::to_string(::getpid()) + ".bmp";
  FILE* file = std::fopen(path.c_str(), "wb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(WriteBmpHeaders(info, file), 1);
  const BYTE row[16] = {9, 8, 7};
  ASSERT_EQ(std::fwrite(row, 1, 16, file), 16u);
  // Closing flushes the buffered headers and row; the reader opens the file by name and would
  // otherwise miss them.
  std::fclose(file);
  BITMAPINFOHEADER back{};
  BYTE pixels[16] = {};
  EXPECT_EQ(ReadBmp24(path.c_str(), back, [&](int, int) -> void* { return pixels; }), Bmp24Read::Ok);
  EXPECT_EQ(back.biWidth, 5);
  // 5 pixels take 15 bytes, padded to 16, which is why one row of 16 bytes is written above.
  EXPECT_EQ(Bmp24Stride(back.biWidth), 16);
  EXPECT_EQ(pixels[2], 7);
  std::remove(path.c_str());
}

}  // namespace
