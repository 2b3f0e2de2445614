// Option parsing for skyvue-cli commands.
#include "tools/cli_options.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

// Turns a command's arguments into positionals and a map from option name to text, guided by the
// command's OptionSpec table. ParseOptions walks from left to right and fills `out` as it goes, so
// after a false return `out` still holds what came before the error. Get then reads the text back,
// and ParseIntInRange turns such text into a checked int.
std::string ParsedArgs::Get(const std::string& name, const std::string& fallback) const {
  auto it = options.find(name);
  return it == options.end() ? fallback : it->second;
}

bool ParseOptions(std::span<const char* const> args, std::span<const OptionSpec> specs, ParsedArgs& out,
                  std::string& error) {
  bool optionsEnded = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string arg = args[i];
    // A lone "-" is too short to be an option and stays positional.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      out.positional.push_back(arg);
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    if (arg == "-h" || arg == "--help") {
      out.help = true;
      continue;
    }
    if (arg.rfind("--", 0) != 0) {
      error = "unknown option '" + arg + "'";
      return false;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(2, equals == std::string::npos ? std::string::npos : equals - 2);
    const OptionSpec* option = nullptr;
    for (const OptionSpec& s : specs) {
      if (name == s.name) option = &s;
    }
    if (!option) {
      error = "unknown option '--" + name + "'";
      return false;
    }
    if (!option->valueName) {
      if (equals != std::string::npos) {
        error = "option '--" + name + "' takes no value";
        return false;
      }
      out.options[name] = "";
    } else if (equals != std::string::npos) {
      out.options[name] = arg.substr(equals + 1);
    } else if (i + 1 < args.size()) {
      // The next argument is taken whatever it looks like, so "--rotate -90" yields "-90". A
      // repeated option keeps its last value.
      out.options[name] = args[++i];
    } else {
      error = "option '--" + name + "' needs a value";
      return false;
    }
  }
  return true;
}

bool ParseIntInRange(const std::string& text, int lo, int hi, int& value) {
  if (text.empty()) return false;
  errno = 0;
  char* end = nullptr;
  const long parsed = std::strtol(text.c_str(), &end, 10);
  // The range is checked while the number is still a long, so the cast below cannot lose digits.
  if (errno != 0 || *end != '\0' || parsed < lo || parsed > hi) return false;
  value = static_cast<int>(parsed);
  return true;
}

int CliError(const std::string& message) {
  std::fprintf(stderr, "skyvue-cli: %s\n", message.c_str());
  return 1;
}
