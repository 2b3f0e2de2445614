/*
 * Parses the resolution line of a Radiance picture, such as "-Y 3 +X 7", from a string with
 * ParseResolution and from a byte stream with ReadResolution. The first gives the sizes by axis
 * plus orientation flags; the second gives scanline length and count, where the axis named first
 * counts the scanlines. ReadResolution returns the flags themselves, so 0 is a valid layout and
 * failure is -1, while ParseResolution returns 1 or 0.
 */
#include "image/resolu.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "tests/image/hdr_bytes.h"

namespace {

struct LayoutCase {
  const char* line;
  // 4 stands for Y named first, 2 for decreasing Y and 1 for decreasing X, so "-Y 3 +X 7" gives 4
  // + 2 = 6.
  int flags;
  int length;  // for M = 7, N = 3
  int count;
};

TEST(ParseResolution, TheEightLayouts) {
  const LayoutCase cases[] = {
      {"-Y 3 +X 7\n", 6, 7, 3}, {"-Y 3 -X 7\n", 7, 7, 3}, {"+Y 3 +X 7\n", 4, 7, 3}, {"+Y 3 -X 7\n", 5, 7, 3},
      {"+X 7 +Y 3\n", 0, 3, 7}, {"-X 7 +Y 3\n", 1, 3, 7}, {"+X 7 -Y 3\n", 2, 3, 7}, {"-X 7 -Y 3\n", 3, 3, 7},
  };
  for (const LayoutCase& c : cases) {
    SCOPED_TRACE(c.line);
    int x = 0, y = 0, flags = -1;
    ASSERT_EQ(ParseResolution(c.line, x, y, flags), 1);
    EXPECT_EQ(x, 7);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(flags, c.flags);
    HdrBytes bytes;
    bytes.Text(c.line).Text("PIXELS");
    ByteStream stream;
    OpenOver(stream, bytes);
    int length = 0, count = 0;
    EXPECT_EQ(ReadResolution(stream, length, count), c.flags);
    EXPECT_EQ(length, c.length);
    EXPECT_EQ(count, c.count);
    // Reading has to stop right after the newline, at the first pixel byte.
    EXPECT_EQ(stream.Getc(), 'P');
  }
}

TEST(ParseResolution, RejectsMissingLettersAndNonPositiveSizes) {
  const char* bad[] = {"", "-Y 3 +x 7", "-y 3 +X 7", "-Y 0 +X 7", "-Y 3 +X 0", "-Y -3 +X 7", "-Y 3 +X", "Y X", "-Y 3"};
  for (const char* line : bad) {
    SCOPED_TRACE(line);
    int x = 11, y = 12, flags = 13;
    EXPECT_EQ(ParseResolution(line, x, y, flags), 0);
  }
  int x, y, flags;
  EXPECT_EQ(ParseResolution(nullptr, x, y, flags), 0);
}

// The order of the axes follows these last letters too: in "X9 Y2 X5" the last Y stands before the
// last X, so Y is major although an X opens the line.
TEST(ParseResolution, LastLettersCountAndSignsOnlyByTheCharacterBefore) {
  int x = 0, y = 0, flags = 0;
  // The last X and the last Y count; "X5" at the start has no character before it.
  ASSERT_EQ(ParseResolution("X9 Y2 X5", x, y, flags), 1);
  EXPECT_EQ(x, 5);
  EXPECT_EQ(y, 2);
  EXPECT_EQ(flags, kResolutionYMajor);
  ASSERT_EQ(ParseResolution("Y4 -X  +12abc", x, y, flags), 1);  // blanks, sign, digits up to a non-digit
  EXPECT_EQ(x, 12);
  EXPECT_EQ(y, 4);
  EXPECT_EQ(flags, kResolutionYMajor | kResolutionXDecreasing);
  ASSERT_EQ(ParseResolution("*Y 8 _X 9", x, y, flags), 1);  // neither is a minus sign
  EXPECT_EQ(flags, kResolutionYMajor);
}

TEST(ParseResolution, HugeNumbersSaturateInsteadOfOverflowing) {
  int x = 0, y = 0, flags = 0;
  ASSERT_EQ(ParseResolution("-Y 99999999999999999999 +X 4", x, y, flags), 1);
  EXPECT_EQ(y, INT_MAX);
  // A number beyond int on the negative side is refused like any other size below 1.
  EXPECT_EQ(ParseResolution("-Y 4 +X -99999999999999999999", x, y, flags), 0);
}

TEST(ReadResolution, ALineIsCutAfter31Characters) {
  // The rest of a long line stays in the stream, where pixels are read next.
  HdrBytes bytes;
  // "-Y 2 +X 3" has 9 characters and the 22 blanks bring it to 31, so the next byte is the T.
  bytes.Text("-Y 2 +X 3" + std::string(22, ' ') + "TAIL\n");
  ByteStream stream;
  OpenOver(stream, bytes);
  int length = 0, count = 0;
  EXPECT_EQ(ReadResolution(stream, length, count), 6);
  EXPECT_EQ(length, 3);
  EXPECT_EQ(stream.Getc(), 'T');
}

TEST(ReadResolution, FailsAtEndOfFileAndOnGarbage) {
  for (const char* text : {"", "garbage\n", "-Y 5\n"}) {
    SCOPED_TRACE(text);
    HdrBytes bytes;
    bytes.Text(text);
    ByteStream stream;
    OpenOver(stream, bytes);
    int length = -5, count = -5;
    EXPECT_EQ(ReadResolution(stream, length, count), -1);
  }
}

}  // namespace
