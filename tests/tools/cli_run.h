// Runs the built skyvue-cli and captures its exit status, stdout and stderr.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/whole_file.h"

struct CliRun {
  int status = -1;
  std::string out;
  std::string err;
};

inline std::string CliTempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("skyvue-cli-" + std::to_string(getpid()) + "-" + name)).string();
}

// Arguments are passed through the shell in single quotes (test paths hold none).
inline CliRun RunCli(const std::string& arguments) {
  const std::string out = CliTempPath("stdout"), err = CliTempPath("stderr");
  const std::string command = std::string("'") + SKYVUE_CLI_PATH + "' " + arguments + " >" + out + " 2>" + err;
  CliRun run;
  const int raw = std::system(command.c_str());
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  run.out = ReadWholeFile(out);
  run.err = ReadWholeFile(err);
  std::remove(out.c_str());
  std::remove(err.c_str());
  return run;
}

// AddressSanitizer reserves its shadow memory at start, so the tool cannot
// run under an address-space limit (ulimit -v) in such a build.
inline bool SanitizedBuild() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#endif
#endif
  return false;
}

// One line on stderr, nothing on stdout, exit status 1.
inline bool IsOneLineError(const CliRun& run) {
  return run.status == 1 && run.out.empty() && !run.err.empty() && run.err.find('\n') == run.err.size() - 1;
}
