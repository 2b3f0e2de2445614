/*
 * Writes tiny float and byte images as PFM and PPM and compares the files byte for byte or value
 * for value. The two image types store their rows in opposite orders, and so do the two file
 * formats, so both writers have to turn the picture over. The last test covers the return value 0
 * for failures.
 */
#include "tools/portable_maps.h"

#include <gtest/gtest.h>

#include <cstring>

#include "image/byte_image.h"
#include "image/float_image.h"
#include "tests/tools/cli_run.h"

namespace {

TEST(WritePfm, HeaderThenRowsBottomFirstLittleEndian) {
  FloatImage image;
  image.Allocate(2, 2);
  // Row 0 (top): red 1, 2; row 1: red 3, 4; green and blue mark the channel.
  const float values[12] = {1, 10, 100, 2, 20, 200, 3, 30, 300, 4, 40, 400};
  // One copy fills both rows, which relies on row 1 following row 0 directly in memory, 24 bytes
  // further on.
  std::memcpy(image.m_rows[0], values, sizeof values);
  const std::string path = CliTempPath("map.pfm");
  ASSERT_EQ(WritePfm(image, path.c_str()), 1);
  const std::string data = ReadWholeFile(path);
  const std::string header = "PF\n2 2\n-1.0\n";
  // 2 x 2 pixels with three 4-byte floats each make 48 bytes.
  ASSERT_EQ(data.size(), header.size() + 48);
  EXPECT_EQ(data.substr(0, header.size()), header);
  // 3.0f is 0x40400000: little-endian bytes 00 00 40 40 open the bottom row.
  EXPECT_EQ(data.substr(header.size(), 4), std::string("\x00\x00\x40\x40", 4));
  const float expected[12] = {3, 30, 300, 4, 40, 400, 1, 10, 100, 2, 20, 200};
  float got[12];
  std::memcpy(got, data.data() + header.size(), sizeof got);
  for (int i = 0; i < 12; ++i) EXPECT_EQ(got[i], expected[i]) << i;
  std::remove(path.c_str());
}

TEST(WritePpm, TopRowFirstInRedGreenBlue) {
  ByteImage image;
  image.Allocate(2, 2);
  // Byte image row 0 is the bottom of the picture; pixels are blue, green, red.
  const BYTE bottom[6] = {1, 2, 3, 4, 5, 6};
  const BYTE top[6] = {7, 8, 9, 10, 11, 12};
  // Rows are copied singly because a byte row may be padded beyond its 6 pixel bytes.
  std::memcpy(image.m_rows[0], bottom, 6);
  std::memcpy(image.m_rows[1], top, 6);
  const std::string path = CliTempPath("map.ppm");
  ASSERT_EQ(WritePpm(image, path.c_str()), 1);
  const std::string data = ReadWholeFile(path);
  EXPECT_EQ(data, std::string("P6\n2 2\n255\n") + std::string("\x09\x08\x07\x0c\x0b\x0a\x03\x02\x01\x06\x05\x04", 12));
  std::remove(path.c_str());
}

TEST(PortableMaps, EmptyImagesAndBadPathsFail) {
  FloatImage floats;
  ByteImage bytes;
  EXPECT_EQ(WritePfm(floats, CliTempPath("e.pfm").c_str()), 0);
  EXPECT_EQ(WritePpm(bytes, CliTempPath("e.ppm").c_str()), 0);
  // With pixels present, the bad path is the only reason left to fail.
  floats.Allocate(1, 1);
  bytes.Allocate(1, 1);
  EXPECT_EQ(WritePfm(floats, "/nonexistent/skyvue/x.pfm"), 0);
  EXPECT_EQ(WritePpm(bytes, "/nonexistent/skyvue/x.ppm"), 0);
}

}  // namespace
