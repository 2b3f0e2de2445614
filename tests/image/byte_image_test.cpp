/*
 * Tests a 24-bit image whose rows sit in one block, each row padded to a multiple of four bytes,
 * with a BMP header kept beside it. Some tests build the image in memory and check its size, row
 * pointers and header after allocating, halving or swapping. The file tests write bytes into a
 * temporary directory, load or save through the image, and compare the results with offsets worked
 * out by hand. Failure cases start from an image that already holds pixels, because what remains
 * of it afterwards is part of the contract.
 */
#include "image/byte_image.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ByteImageFiles : public testing::Test {
 protected:
  // The process id and test name give each test its own directory, so parallel test processes do
  // not overwrite each other's files. The test name can only be queried while a test is running,
  // which holds here but would not in static initialisation.
  void SetUp() override {
    m_dir = fs::temp_directory_path() /
            ("byte_image_test_" + std::to_string(::getpid()) + "_" +
             testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(m_dir);
  }
  void TearDown() override { fs::remove_all(m_dir); }
  std::string Path(const char* name) const { return (m_dir / name).string(); }
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the caller goes on to load it.
  static void Write(const std::string& path, const std::vector<BYTE>& bytes) {
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
  static std::vector<BYTE> Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<BYTE>(std::istreambuf_iterator<char>(in), {});
  }
  fs::path m_dir;
};

// Shifting emits the low byte first whatever the host's byte order, as BMP requires. A height of
// -2 arrives as 0xFFFFFFFE and becomes FE FF FF FF.
void Put32(std::vector<BYTE>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<BYTE>(v >> (8 * i)));
}
void Put16(std::vector<BYTE>& b, uint16_t v) {
  b.push_back(static_cast<BYTE>(v));
  b.push_back(static_cast<BYTE>(v >> 8));
}

// A BMP file built field by field.
std::vector<BYTE> BmpBytes(int32_t width, int32_t height, uint16_t bitCount, uint32_t compression,
                           size_t pixelBytes, uint32_t infoSize = 40) {
  std::vector<BYTE> b;
  b.push_back('B');
  b.push_back('M');
  // 54 is the 14-byte file header plus the 40-byte info header, so the pixels follow directly.
  Put32(b, static_cast<uint32_t>(54 + pixelBytes));  // bfSize
  Put16(b, 0);                                       // bfReserved1
  Put16(b, 0);                                       // bfReserved2
  Put32(b, 54);                                      // bfOffBits
  // Only the declared size changes with infoSize; 40 bytes of info header are written regardless,
  // so the pixel offset of 54 stays right.
  Put32(b, infoSize);                                // biSize
  Put32(b, static_cast<uint32_t>(width));            // biWidth
  Put32(b, static_cast<uint32_t>(height));           // biHeight
  Put16(b, 1);                                       // biPlanes
  Put16(b, bitCount);                                // biBitCount
  Put32(b, compression);                             // biCompression
  for (int i = 0; i < 5; ++i) Put32(b, 0);           // biSizeImage .. biClrImportant
  // The pattern modulo 256 does not repeat within 256 bytes, so a row read from the wrong offset
  // shows up. Byte 0 is 1 and byte 12 is 85.
  for (size_t i = 0; i < pixelBytes; ++i) b.push_back(static_cast<BYTE>(i * 7 + 1));
  return b;
}

TEST(ByteImage, StrideIsThreeBytesPerPixelPaddedToFour) {
  // Width and expected stride: 1 pixel is 3 bytes, padded to 4; 4 pixels are exactly 12 and get no
  // padding; 5 pixels are 15, padded to 16.
  const int cases[][2] = {{1, 4}, {2, 8}, {3, 12}, {4, 12}, {5, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0]);
    ByteImage image;
    image.Allocate(c[0], 3);
    EXPECT_EQ(image.m_stride, c[1]);
    // Row pointers must advance by the stride through a single block, so row 2 starts two strides
    // after row 0.
    EXPECT_EQ(image.m_rows[2] - image.m_rows[0], 2 * c[1]);
  }
}

TEST(ByteImage, AllocateWritesTheStandardHeader) {
  ByteImage image;
  image.Allocate(7, 5);
  const BITMAPINFOHEADER& h = image.m_header;
  EXPECT_EQ(h.biSize, 40u);
  EXPECT_EQ(h.biWidth, 7);
  EXPECT_EQ(h.biHeight, 5);
  EXPECT_EQ(h.biPlanes, 1);
  EXPECT_EQ(h.biBitCount, 24);
  EXPECT_EQ(h.biCompression, 0u);
  EXPECT_EQ(h.biSizeImage, 0u);
  EXPECT_EQ(h.biXPelsPerMeter, 2834);
  EXPECT_EQ(h.biYPelsPerMeter, 2834);
  EXPECT_EQ(h.biClrUsed, 0u);
  EXPECT_EQ(h.biClrImportant, 0u);
}

TEST(ByteImage, AllocateWithTheSameSizeKeepsPixelsAndHeader) {
  ByteImage image;
  image.Allocate(2, 2);
  // These two values act as markers: a fresh allocation would put 2834 back in the header field,
  // so finding 1 there later proves that nothing was rewritten.
  image.m_rows[1][3] = 42;
  image.m_header.biXPelsPerMeter = 1;
  BYTE* block = image.Bits();
  image.Allocate(2, 2);
  EXPECT_EQ(image.Bits(), block);
  EXPECT_EQ(image.m_rows[1][3], 42);
  EXPECT_EQ(image.m_header.biXPelsPerMeter, 1);
}

TEST(ByteImage, ZeroNegativeAndOverflowingSizesLeaveItEmpty) {
  // The last two pairs are positive but too large: three bytes per pixel takes a row of 0x7FFFFFFF
  // or 0x40000000 pixels past the range of a 32-bit int.
  const int cases[][2] = {{0, 5}, {5, 0}, {-1, 4}, {4, -1}, {0x7FFFFFFF, 1}, {0x40000000, 0x40000000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c[0] << " x " << c[1]);
    ByteImage image;
    // Starting from a valid image shows that a rejected size clears the old one instead of leaving
    // it in place.
    image.Allocate(3, 3);
    image.Allocate(c[0], c[1]);
    EXPECT_EQ(image.m_rows, nullptr);
    EXPECT_EQ(image.m_width, 0);
    EXPECT_EQ(image.m_height, 0);
  }
}

TEST_F(ByteImageFiles, SaveWritesHeadersAndRowsAsInMemory) {
  ByteImage image;
  image.Allocate(2, 2);
  const BYTE row0[6] = {1, 2, 3, 4, 5, 6}, row1[6] = {7, 8, 9, 10, 11, 12};
  std::memcpy(image.m_rows[0], row0, 6);
  std::memcpy(image.m_rows[1], row1, 6);
  // Bytes 6 and 7 pad each 6-byte row to the stride of 8. They are saved too, which makes the file
  // 54 + 2 * 8 = 70 bytes.
  image.m_rows[0][6] = image.m_rows[0][7] = image.m_rows[1][6] = image.m_rows[1][7] = 0;
  ASSERT_EQ(image.SaveBmp(Path("a.bmp").c_str()), 1);
  const std::vector<BYTE> file = Read(Path("a.bmp"));
  ASSERT_EQ(file.size(), 70u);
  EXPECT_EQ(file[0], 'B');
  EXPECT_EQ(file[1], 'M');
  EXPECT_EQ(file[2], 70);   // bfSize
  EXPECT_EQ(file[10], 54);  // bfOffBits
  EXPECT_EQ(file[14], 40);  // biSize
  EXPECT_EQ(file[28], 24);  // biBitCount
  EXPECT_EQ(file[54], 1);   // row 0, the bottom row, comes first
  // Row 1 begins one stride after row 0, at 54 + 8.
  EXPECT_EQ(file[62], 7);

  ByteImage back;
  ASSERT_EQ(back.LoadBmp(Path("a.bmp").c_str()), 1);
  EXPECT_EQ(back.m_width, 2);
  EXPECT_EQ(back.m_height, 2);
  EXPECT_EQ(std::memcmp(back.m_rows[0], row0, 6), 0);
  EXPECT_EQ(std::memcmp(back.m_rows[1], row1, 6), 0);
}

TEST_F(ByteImageFiles, SaveToAnUnwritablePathFails) {
  ByteImage image;
  image.Allocate(1, 1);
  // SetUp creates only the test's own directory, so the parent folders in this path do not exist
  // and the file cannot be opened.
  EXPECT_EQ(image.SaveBmp(Path("missing/dir/a.bmp").c_str()), 0);
}

TEST_F(ByteImageFiles, LoadReadsThePixelBlockAfterTheOffset) {
  Write(Path("p.bmp"), BmpBytes(3, 2, 24, 0, 24));
  ByteImage image;
  ASSERT_EQ(image.LoadBmp(Path("p.bmp").c_str()), 1);
  EXPECT_EQ(image.m_width, 3);
  EXPECT_EQ(image.m_height, 2);
  EXPECT_EQ(image.m_stride, 12);
  EXPECT_EQ(image.m_rows[0][0], 1);
  // Row 1 starts at pixel byte 12, the stride for 3 pixels, where the pattern gives 12 * 7 + 1 =
  // 85.
  EXPECT_EQ(image.m_rows[1][0], static_cast<BYTE>(12 * 7 + 1));
  EXPECT_EQ(image.m_header.biXPelsPerMeter, 2834);  // the file's header is not kept
}

TEST_F(ByteImageFiles, FilesItCannotUseFailAndSayWhatIsLeft) {
  struct Case {
    const char* name;
    std::vector<BYTE> bytes;
    bool leavesOldImage;  // headers unusable: the earlier image stays
  };
  // Thirty bytes hold the file header and the info header up to biBitCount; biCompression and the
  // rest are gone.
  std::vector<BYTE> shortHeader = BmpBytes(2, 2, 24, 0, 16);
  shortHeader.resize(30);
  // A bad header must be rejected before the old image is touched, while a failure after that
  // point leaves no image. For 0x10000 x 0x10000 the byte count is 3 * 2^32, whose low 32 bits are
  // zero, so 32-bit arithmetic would take it for an empty block. The last huge case needs about
  // 1.4e19 bytes, beyond the 9.2e18 a signed 64-bit value can hold.
  const Case cases[] = {
      {"top-down", BmpBytes(2, -2, 24, 0, 16), true},
      {"zero height", BmpBytes(2, 0, 24, 0, 0), true},
      {"zero width", BmpBytes(0, 2, 24, 0, 0), true},
      {"8-bit", BmpBytes(2, 2, 8, 0, 16), true},
      {"32-bit", BmpBytes(2, 2, 32, 0, 16), true},
      {"run-length compressed", BmpBytes(2, 2, 24, 1, 16), true},
      {"old core header", BmpBytes(2, 2, 24, 0, 16, 12), true},
      {"headers cut short", shortHeader, true},
      {"pixels cut short", BmpBytes(2, 2, 24, 0, 15), false},
      {"huge declared size", BmpBytes(0x10000, 0x10000, 24, 0, 16), false},
      {"byte count past the range of long long", BmpBytes(0x7FFFFFFF, 0x7FFFFFFF, 24, 0, 16), false},
      {"empty file", {}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write(Path("bad.bmp"), c.bytes);
    // A new image per case is needed because some failures empty it, which would spoil the check
    // for the next case.
    ByteImage image;
    image.Allocate(1, 1);
    EXPECT_EQ(image.LoadBmp(Path("bad.bmp").c_str()), 0);
    EXPECT_EQ(image.m_rows != nullptr, c.leavesOldImage);
  }
  ByteImage image;
  image.Allocate(1, 1);
  EXPECT_EQ(image.LoadBmp(Path("no such file.bmp").c_str()), 0);
  EXPECT_NE(image.m_rows, nullptr);
}

TEST(ByteImage, HandsItsPixelsToTheSampler) {
  ByteImage image;
  EXPECT_EQ(image.Pixels().bits, nullptr);
  image.Allocate(5, 3);
  const BgrPixels pixels = image.Pixels();
  EXPECT_EQ(pixels.bits, image.Bits());
  EXPECT_EQ(pixels.width, 5);
  EXPECT_EQ(pixels.height, 3);
  EXPECT_EQ(pixels.stride, 16);
}

TEST(ByteImage, Downsample2xAveragesBlocksRoundingDown) {
  ByteImage image;
  image.Allocate(5, 3);  // odd last column and row are dropped
  // Only the 15 pixel bytes of each row are filled, not the padding byte.
  for (int y = 0; y < 3; ++y) std::memset(image.m_rows[y], 255, 15);
  // The sum is 3, so the average of 0.75 gives 0 when rounded down but 1 when rounded to nearest.
  const BYTE block1[4] = {0, 1, 1, 1};
  image.m_rows[0][0] = block1[0];
  image.m_rows[0][3] = block1[1];
  image.m_rows[1][0] = block1[2];
  image.m_rows[1][3] = block1[3];
  // Byte 9 is the first channel of pixel 3, in the second 2x2 block. Its sum of 1019 divided by 4
  // is 254.75, expected as 254 in output byte 3.
  image.m_rows[1][9] = 254;  // block (1, 0): 255, 255, 254, 255
  image.Downsample2x();
  ASSERT_EQ(image.m_width, 2);
  ASSERT_EQ(image.m_height, 1);
  EXPECT_EQ(image.m_rows[0][0], 0);
  EXPECT_EQ(image.m_rows[0][1], 255);
  EXPECT_EQ(image.m_rows[0][3], 254);
  EXPECT_EQ(image.m_header.biWidth, 2);
}

TEST(ByteImage, SwapExchangesEveryMember) {
  ByteImage a, b;
  a.Allocate(3, 1);
  b.Allocate(1, 2);
  // Finding this address in b afterwards shows that the pixel block itself changed hands and was
  // not copied.
  BYTE* bitsA = a.Bits();
  a.Swap(b);
  EXPECT_EQ(a.m_width, 1);
  EXPECT_EQ(a.m_height, 2);
  EXPECT_EQ(a.m_stride, 4);
  EXPECT_EQ(a.m_header.biHeight, 2);
  EXPECT_EQ(b.Bits(), bitsA);
  EXPECT_EQ(b.m_stride, 12);
}

}  // namespace
