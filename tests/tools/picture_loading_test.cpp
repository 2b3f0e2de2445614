/*
 * Feeds small hand-made Radiance and BMP files to the picture loaders and compares the exact
 * reason given for each failure. Put and BmpHeaders build BMP headers in memory, so that a case
 * can spoil a chosen field. Both loader tests end with a file that loads.
 */
#include "tools/picture_loading.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include "image/byte_image.h"
#include "image/float_image.h"
#include "tests/tools/cli_run.h"

namespace {

// Stores the low bytes of value, lowest first, as BMP fields need: 54 in four bytes becomes 36 00
// 00 00. There is no bounds check, so s must already reach at + bytes.
void Put(std::string& s, std::size_t at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(value >> (8 * i));
}

// A 54-byte BMP header for a width x height picture.
std::string BmpHeaders(int width, int height, int bits, int compression) {
  std::string h(54, '\0');
  h[0] = 'B';
  h[1] = 'M';
  // The pixels follow directly after the 14-byte file header and the 40-byte info header.
  Put(h, 10, 54, 4);                                 // bfOffBits
  Put(h, 14, 40, 4);                                 // biSize
  Put(h, 18, static_cast<std::uint32_t>(width), 4);  // biWidth
  // A negative height survives the cast: -2 is stored as FE FF FF FF, which a signed field reads
  // as -2 again.
  Put(h, 22, static_cast<std::uint32_t>(height), 4);  // biHeight
  Put(h, 26, 1, 2);                                  // biPlanes
  Put(h, 28, static_cast<std::uint32_t>(bits), 2);   // biBitCount
  Put(h, 30, static_cast<std::uint32_t>(compression), 4);  // biCompression
  return h;
}

TEST(LoadRadiancePicture, ReasonsForFailures) {
  FloatImage image;
  HdrReadStatus status;
  std::string error;
  EXPECT_EQ(LoadRadiancePicture("/nonexistent/skyvue/x.hdr", image, status, error), 0);
  EXPECT_EQ(error, "No such file or directory");
  const std::string path = CliTempPath("short.hdr");
  // Four pixels of four bytes need 16 bytes, but only 15 follow the resolution line.
  ASSERT_TRUE(WriteWholeFile(path, "#?RADIANCE\n\n-Y 1 +X 4\n\x01\x02\x03\x04\x01\x02\x03\x04\x01\x02\x03\x04\x01\x02\x03"));
  EXPECT_EQ(LoadRadiancePicture(path, image, status, error), 0);
  EXPECT_EQ(error, "damaged or truncated pixel data");
  EXPECT_EQ(status.flags, 6);
  ASSERT_TRUE(WriteWholeFile(path, "#?RADIANCE\n\n+X 2 +Y 1\n\x01\x02\x03\x04\x01\x02\x03\x04"));
  // The text of the failure above is cleared, so that the check below shows a successful load adds
  // none.
  error.clear();
  EXPECT_EQ(LoadRadiancePicture(path, image, status, error), 2);
  EXPECT_EQ(status.flags, 0);
  EXPECT_TRUE(error.empty());
  std::remove(path.c_str());
}

TEST(LoadBmpPicture, ReasonsForFailures) {
  struct Case {
    const char* what;
    std::string content;
    const char* error;
  };
  // A 2 x 2 picture at 24 bits has 6 bytes a row, padded to 8, so 16 bytes of pixels are complete
  // and 15 are one short.
  const Case cases[] = {
      {"cut header", std::string("BM\0\0", 4), "BMP headers cut short"},
      {"top-down", BmpHeaders(2, -2, 24, 0) + std::string(16, '\0'), "BMP size 2 x -2 is not a bottom-up picture"},
      {"8-bit", BmpHeaders(2, 2, 8, 0) + std::string(16, '\0'), "not an uncompressed 24-bit BMP (8 bits, compression 0)"},
      {"short pixels", BmpHeaders(2, 2, 24, 0) + std::string(15, '\0'), "BMP pixel data shorter than its declared size"},
  };
  const std::string path = CliTempPath("bad.bmp");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(WriteWholeFile(path, c.content));
    ByteImage image;
    std::string error;
    EXPECT_FALSE(LoadBmpPicture(path, image, error));
    EXPECT_EQ(error, c.error);
  }
  ASSERT_TRUE(WriteWholeFile(path, BmpHeaders(2, 2, 24, 0) + std::string(16, '\x05')));
  ByteImage image;
  std::string error;
  EXPECT_TRUE(LoadBmpPicture(path, image, error)) << error;
  EXPECT_EQ(image.m_stride, 8);
  std::remove(path.c_str());
}

}  // namespace
