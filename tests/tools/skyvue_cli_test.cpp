// The tool's entry point: help, command dispatch and argument errors.
#include <gtest/gtest.h>

#include "tests/tools/cli_run.h"

namespace {

TEST(SkyvueCli, HelpListsEveryCommand) {
  for (const char* flag : {"--help", "-h"}) {
    SCOPED_TRACE(flag);
    CliRun run = RunCli(flag);
    EXPECT_EQ(run.status, 0);
    // EXPECT lets the loop go on, so one run names every listed command that is missing from the
    // help.
    for (const char* name : {"info", "decode", "make-test-hdr"}) EXPECT_NE(run.out.find(name), std::string::npos) << name;
  }
}

TEST(SkyvueCli, EveryCommandHasHelp) {
  for (const char* name : {"info", "decode", "make-test-hdr"}) {
    SCOPED_TRACE(name);
    CliRun run = RunCli(std::string(name) + " --help");
    EXPECT_EQ(run.status, 0);
    // rfind from position 0 demands that the output begin with the usage line of this very
    // command.
    EXPECT_EQ(run.out.rfind(std::string("usage: skyvue-cli ") + name, 0), 0u) << run.out;
  }
}

TEST(SkyvueCli, UsageErrorsAreOneLine) {
  struct Case {
    const char* arguments;
    const char* message;
  };
  // Too few and too many arguments give the same message, as "info" and "info a b" show. An
  // unknown option is reported instead of the argument count and carries no hint. Messages are
  // compared whole, including the final newline.
  const Case cases[] = {
      {"", "skyvue-cli: no command given (try 'skyvue-cli --help')\n"},
      {"frobnicate", "skyvue-cli: unknown command 'frobnicate' (try 'skyvue-cli --help')\n"},
      {"info", "skyvue-cli: info: expected FILE (try 'skyvue-cli info --help')\n"},
      {"info a b", "skyvue-cli: info: expected FILE (try 'skyvue-cli info --help')\n"},
      {"decode a.hdr", "skyvue-cli: decode: expected IN OUT (try 'skyvue-cli decode --help')\n"},
      {"info --size 3 a", "skyvue-cli: info: unknown option '--size'\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    CliRun run = RunCli(c.arguments);
    EXPECT_TRUE(IsOneLineError(run)) << run.status << " [" << run.out << "] [" << run.err << "]";
    EXPECT_EQ(run.err, c.message);
  }
}

}  // namespace
