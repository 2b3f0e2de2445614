#include "image/header.h"

#include <gtest/gtest.h>

#include <string>

#include "image/byte_stream.h"
#include "tests/image/hdr_bytes.h"

namespace {

// Runs ReadHeader and returns its result and the first byte after the header.
std::pair<int, int> Skip(const HdrBytes& bytes) {
  ByteStream stream;
  OpenOver(stream, bytes);
  int result = ReadHeader(stream);
  return {result, stream.Getc()};
}

TEST(ReadHeader, StopsAfterTheEmptyLine) {
  HdrBytes bytes;
  bytes.Text("#?RADIANCE\n")           // signature
      .Text("FORMAT=32-bit_rle_rgbe\n")  // format
      .Text("EXPOSURE=2.0\n")           // ignored
      .Text("\n")                       // end of the header
      .Text("-Y 1 +X 1\n");
  auto [result, next] = Skip(bytes);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(next, '-');
}

TEST(ReadHeader, NothingIsCheckedInTheLines) {
  HdrBytes bytes;
  bytes.Text("not a radiance file\n").Text("FORMAT=32-bit_rle_xyze\n").Text("\n").Text("Z");
  EXPECT_EQ(Skip(bytes), std::make_pair(0, int{'Z'}));
}

TEST(ReadHeader, AnEmptyFirstLineEndsAtOnce) {
  HdrBytes bytes;
  bytes.Text("\n-Y");
  EXPECT_EQ(Skip(bytes), std::make_pair(0, int{'-'}));
}

TEST(ReadHeader, CarriageReturnLinesNeverEnd) {
  HdrBytes bytes;
  bytes.Text("#?RADIANCE\r\n").Text("\r\n").Text("-Y 1 +X 1\r\n");
  EXPECT_EQ(Skip(bytes).first, -1);
}

TEST(ReadHeader, EndOfFileWithoutEmptyLine) {
  HdrBytes bytes;
  bytes.Text("#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n");
  EXPECT_EQ(Skip(bytes).first, -1);
  EXPECT_EQ(Skip(HdrBytes()).first, -1);
}

TEST(ReadHeader, TheRestOfALongLineIsNotTheEmptyLine) {
  // Lines of 511 characters and more: the read stops after 511, pushes the
  // last one back, and the remainder of the line (ending in its own line feed)
  // is read as a line that starts with that character.
  for (int length : {509, 510, 511, 512, 1021, 1022, 1023, 2000}) {
    SCOPED_TRACE(testing::Message() << "line of " << length << " characters and a line feed");
    HdrBytes bytes;
    bytes.Text("#?RADIANCE\n").Text("COMMENT=" + std::string(length - 8, 'a') + "\n").Text("\n").Text("R");
    EXPECT_EQ(Skip(bytes), std::make_pair(0, int{'R'}));
  }
}

TEST(ReadHeader, ALineOf510CharactersIsNotCut) {
  // 510 characters without the line feed fill the buffer to index 509 and the
  // line feed lands at 510: the line ended, nothing is pushed back.
  HdrBytes bytes;
  bytes.Text(std::string(510, 'b') + "\n").Text("\n").Text("S");
  EXPECT_EQ(Skip(bytes), std::make_pair(0, int{'S'}));
}

}  // namespace
