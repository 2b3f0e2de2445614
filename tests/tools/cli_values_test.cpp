/*
 * Checks the parsers for option values on literal text: numbers in a range, R,G,B colours, WxH
 * sizes and file extensions. Refused texts run in loops, where SCOPED_TRACE names the one that
 * failed.
 */
#include "tools/cli_values.h"

#include <gtest/gtest.h>

namespace {

TEST(CliValues, NumbersMustBeWholeFiniteAndInRange) {
  const struct {
    const char* text;
    bool ok;
    double value;
  } cases[] = {{"12", true, 12},     {"-0.5", true, -0.5}, {"1e2", true, 100}, {"180", true, 180},
               {"180.01", false, 0}, {"-181", false, 0},   {"", false, 0},     {"12x", false, 0},
               {" 5", false, 0},     {"nan", false, 0},    {"inf", false, 0},  {"x", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // -7 is in range but is no case's value, so the second check shows that a refused text leaves
    // the variable untouched.
    double value = -7;
    EXPECT_EQ(ParseNumberInRange(c.text, -180, 180, value), c.ok);
    EXPECT_EQ(value, c.ok ? c.value : -7);
  }
}

TEST(CliValues, ColoursAreThreeBytesInRedGreenBlueOrder) {
  int r = -1, g = -1, b = -1;
  ASSERT_TRUE(ParseRgb("255,1,32", r, g, b));
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 1);
  EXPECT_EQ(b, 32);
  for (const char* bad : {"1,2", "1,2,3,4", "256,0,0", "-1,0,0", "a,b,c", ",,", "1;2;3"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseRgb(bad, r, g, b));
  }
}

TEST(CliValues, SizesAreWidthByHeight) {
  int w = 0, h = 0;
  ASSERT_TRUE(ParseSize("640x48", 16384, w, h));
  EXPECT_EQ(w, 640);
  EXPECT_EQ(h, 48);
  // 16385 is one above the limit passed in, and a zero side is refused like a missing one.
  for (const char* bad : {"640", "0x4", "4x0", "16385x2", "x4", "4x", "4x4x4", "axb"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseSize(bad, 16384, w, h));
  }
}

TEST(CliValues, ExtensionsIgnoreLetterCase) {
  EXPECT_TRUE(HasExtension("a/out.png", ".png"));
  EXPECT_TRUE(HasExtension("OUT.PNG", ".png"));
  // Only the last extension counts.
  EXPECT_FALSE(HasExtension("out.png.bmp", ".png"));
  EXPECT_FALSE(HasExtension("png", ".png"));
}

}  // namespace
