// The small option parser shared by the commands of skyvue-cli: positional
// arguments, "--name value" or "--name=value", "--flag", "-h"/"--help", and
// "--" to end the options. Errors are one line for stderr.
// Held by tests/tools/cli_options_test.cpp.
#pragma once

#include <map>
#include <span>
#include <string>
#include <vector>

struct OptionSpec {
  const char* name;  // without the leading "--"
  const char* valueName;  // null for a flag
  const char* help;
};

struct ParsedArgs {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;  // flags map to ""
  bool help = false;

  bool Has(const std::string& name) const { return options.count(name) != 0; }
  std::string Get(const std::string& name, const std::string& fallback) const;
};

// Parses args (without the program and command names). False with `error` set
// on an unknown option or a missing value.
bool ParseOptions(std::span<const char* const> args, std::span<const OptionSpec> specs, ParsedArgs& out,
                  std::string& error);

// A whole decimal int in [lo, hi], or false.
bool ParseIntInRange(const std::string& text, int lo, int hi, int& value);

// Prints "skyvue-cli: <message>" as one line on stderr and returns 1, the exit
// status of every error.
int CliError(const std::string& message);
