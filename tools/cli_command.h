// A command of skyvue-cli. Each command lives in its own command_*.cpp and is
// listed once in the table of skyvue_cli.cpp; the shared parser checks its
// options and argument count before `run` is called.
// Held by tests/tools/skyvue_cli_test.cpp.
#pragma once

#include <span>

#include "tools/cli_options.h"

struct CliCommand {
  const char* name;
  const char* arguments;  // shown after the name in the usage line
  const char* summary;    // one line for the command list
  const char* details;    // more lines for "<command> --help", may be empty
  std::span<const OptionSpec> options;
  int minArguments;
  int maxArguments;
  int (*run)(const ParsedArgs& args);  // exit status
};

extern const CliCommand kInfoCommand;
extern const CliCommand kDecodeCommand;
extern const CliCommand kMakeTestHdrCommand;
extern const CliCommand kMakeSampleCommand;
extern const CliCommand kIrradianceCommand;
extern const CliCommand kCrossFromLatLongCommand;
extern const CliCommand kIblCommand;
// Commands that drive the viewer's main window headless (tools/headless_viewer.h).
extern const CliCommand kExportDdsCommand;
extern const CliCommand kRenderCommand;
extern const CliCommand kPanoramaCommand;
extern const CliCommand kAnimateCommand;
extern const CliCommand kKeyframesCommand;
