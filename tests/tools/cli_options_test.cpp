/*
 * Checks option and integer parsing in process, without starting the tool. The ParseOptions tests
 * hand an argument list to Parse, which adds the shared option table, then look at the filled
 * ParsedArgs or the error text. ParseIntInRange is given its bounds directly.
 */
#include "tools/cli_options.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The null second field makes flat a plain switch: --flat=1 is refused, while --size without a
// value is an error.
const OptionSpec kSpecs[] = {{"size", "S", "size"}, {"flat", nullptr, "flat"}};

bool Parse(std::vector<const char*> args, ParsedArgs& out, std::string& error) {
  return ParseOptions(args, kSpecs, out, error);
}

TEST(ParseOptions, PositionalValuesAndFlags) {
  ParsedArgs args;
  std::string error;
  ASSERT_TRUE(Parse({"a.hdr", "--size", "12", "b", "--flat"}, args, error)) << error;
  EXPECT_EQ(args.positional, (std::vector<std::string>{"a.hdr", "b"}));
  EXPECT_EQ(args.Get("size", "x"), "12");
  EXPECT_TRUE(args.Has("flat"));
  EXPECT_FALSE(args.help);
}

TEST(ParseOptions, EqualsFormHelpAndEndOfOptions) {
  ParsedArgs args;
  std::string error;
  // Everything after the bare -- is positional, so --flat lands in the list instead of setting the
  // flag.
  ASSERT_TRUE(Parse({"--size=7", "-h", "--", "--flat", "-"}, args, error)) << error;
  EXPECT_EQ(args.Get("size", ""), "7");
  EXPECT_TRUE(args.help);
  EXPECT_FALSE(args.Has("flat"));
  EXPECT_EQ(args.positional, (std::vector<std::string>{"--flat", "-"}));
  EXPECT_EQ(args.Get("missing", "fallback"), "fallback");
}

TEST(ParseOptions, Errors) {
  struct Case {
    std::vector<const char*> args;
    const char* error;
  };
  const Case cases[] = {
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"-x"}, "unknown option '-x'"},
      {{"--size"}, "option '--size' needs a value"},
      {{"--flat=1"}, "option '--flat' takes no value"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    ParsedArgs args;
    std::string error;
    EXPECT_FALSE(Parse(c.args, args, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST(ParseIntInRange, AcceptsOnlyWholeNumbersInRange) {
  int value = -1;
  EXPECT_TRUE(ParseIntInRange("64", 1, 8192, value));
  EXPECT_EQ(value, 64);
  // 0 and 8193 lie one step outside 1 to 8192, and the twenty digits overflow even a 64-bit
  // integer.
  for (const char* bad : {"", "0", "8193", "12x", "1.5", "-3", "99999999999999999999"}) {
    SCOPED_TRACE(bad);
    EXPECT_FALSE(ParseIntInRange(bad, 1, 8192, value));
  }
}

}  // namespace
