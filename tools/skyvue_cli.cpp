// skyvue-cli: the program's image code from the command line. A command is a
// CliCommand in its own file, listed once in kCommands below.
#include <algorithm>
#include <exception>
#include <new>
#include <system_error>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>

#include "image/atomic_file_writer.h"
#include "tools/cli_command.h"

namespace {

// Runs one command chosen by the first argument. The table serves both the help list, in this
// order, and the lookup in main, so an entry here makes a command visible and callable. main
// parses the remaining arguments against the command's own options, answers --help, checks the
// number of positional arguments and only then calls run, whose result becomes the exit code.
// Exceptions from run end as one CliError message.
const CliCommand* const kCommands[] = {&kInfoCommand,       &kDecodeCommand,     &kMakeTestHdrCommand,
                                      &kMakeSampleCommand, &kIrradianceCommand, &kCrossFromLatLongCommand,
                                      &kIblCommand,
                                      &kExportDdsCommand,  &kRenderCommand,     &kPanoramaCommand,
                                      &kAnimateCommand,    &kKeyframesCommand};

void PrintToolHelp() {
  std::printf("usage: skyvue-cli COMMAND [ARGUMENTS]\n\nCommands:\n");
  for (const CliCommand* command : kCommands) std::printf("  %-19s %s\n", command->name, command->summary);
  std::printf("\nskyvue-cli COMMAND --help shows the arguments of a command.\n");
}

void PrintCommandHelp(const CliCommand& command) {
  // The full stop is added here, so a summary should not end with its own.
  std::printf("usage: skyvue-cli %s %s\n\n%s.\n", command.name, command.arguments, command.summary);
  // `details` may be an empty string but not null, since its first character is read.
  if (command.details[0]) std::printf("\n%s\n", command.details);
  if (!command.options.empty()) {
    std::printf("\nOptions:\n");
    // A null valueName marks an option that takes no value; otherwise the value's name follows, as
    // in "--size N".
    auto left = [](const OptionSpec& option) {
      return std::string("--") + option.name + (option.valueName ? std::string(" ") + option.valueName : "");
    };
    int width = 12;
    // The first pass finds the widest left column, at least 12, so that the second can line up the
    // help texts.
    for (const OptionSpec& option : command.options) width = std::max(width, static_cast<int>(left(option).size()));
    for (const OptionSpec& option : command.options) std::printf("  %-*s %s\n", width, left(option).c_str(), option.help);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return CliError("no command given (try 'skyvue-cli --help')");
  const std::string name = argv[1];
  if (name == "--help" || name == "-h" || name == "help") {
    PrintToolHelp();
    return 0;
  }
  const CliCommand* command = nullptr;
  for (const CliCommand* c : kCommands) {
    // Names need to be unique: the loop does not stop at a match, so the later of two equal
    // entries would win.
    if (name == c->name) command = c;
  }
  if (!command) return CliError("unknown command '" + name + "' (try 'skyvue-cli --help')");
  ParsedArgs args;
  std::string error;
  // Skips the program and command names. argc is at least 2 here, so the length cannot go below
  // zero.
  const std::span<const char* const> rest(argv + 2, static_cast<std::size_t>(argc - 2));
  if (!ParseOptions(rest, command->options, args, error)) return CliError(name + ": " + error);
  // Comes before the count check so that --help works without the arguments a command requires.
  if (args.help) {
    PrintCommandHelp(*command);
    return 0;
  }
  const int count = static_cast<int>(args.positional.size());
  if (count < command->minArguments || count > command->maxArguments)
    return CliError(name + ": expected " + command->arguments + " (try 'skyvue-cli " + name + " --help')");
  // An over-size write fails with EFBIG and is reported like any other.
  IgnoreFileSizeSignal();
  // Nothing leaves a command as an exception: whatever it had begun to
  // write is discarded by the writers' destructors on the way here.
  std::string what = name;
  // Built outside the try block so that the handlers can name the command and its positional
  // arguments; options are left out.
  for (const std::string& argument : args.positional) what += " " + argument;
  try {
    return command->run(args);
  } catch (const std::bad_alloc&) {
    // bad_alloc and system_error both derive from std::exception, so their handlers must stand
    // before the general one.
    return CliError("not enough memory for " + what);
  } catch (const std::system_error& e) {
    // The code's message gives the system's reason alone, without the context text that what() may
    // put before it.
    return CliError(what + ": " + e.code().message());
  } catch (const std::exception& e) {
    return CliError(what + ": " + e.what());
  }
}
