// A path in the temporary folder for a file a test writes, unique to the
// process (ctest runs each test in its own).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <string>

inline std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() / ("skyvue-image-test-" + std::to_string(getpid()) + "-" + name))
      .string();
}
