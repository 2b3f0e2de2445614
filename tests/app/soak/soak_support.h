// Helpers of the soak tests (tests/app/soak_test.cpp): the run-length scale,
// the process's resident and peak memory from /proc, and the one summary line
// per soak that the run log is searched for ("[soak] ...").
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// A sanitizer build runs a frame about ten times slower than the plain one,
// so each soak names the count it runs there (chosen to keep the three soaks
// under a minute together); the plain build runs the full count.
// SKYVUE_SOAK_SCALE (a positive number) scales the full count in either build.
#if defined(__SANITIZE_ADDRESS__)  // gcc
constexpr bool kSanitizedBuild = true;
#elif defined(__has_feature)
constexpr bool kSanitizedBuild = __has_feature(address_sanitizer);  // clang
#else
constexpr bool kSanitizedBuild = false;
#endif

// The scale asked for through SKYVUE_SOAK_SCALE, or 0 when none (or no
// positive number) is given.
inline double SoakScale() {
  const char* text = std::getenv("SKYVUE_SOAK_SCALE");
  if (!text || !*text) return 0.0;
  char* end = nullptr;
  const double scale = std::strtod(text, &end);
  if (end == text || !(scale > 0.0) || !std::isfinite(scale) || scale > 1e4) return 0.0;
  return scale;
}

// The length of one soak: `full` scaled when a scale is given (at least 1),
// else `full` in the plain build and `sanitized` under AddressSanitizer.
inline int SoakCount(int full, int sanitized) {
  const double scale = SoakScale();
  if (scale > 0.0) return std::max(1, static_cast<int>(std::lround(static_cast<double>(full) * scale)));
  return kSanitizedBuild ? sanitized : full;
}

// Resident set size in KiB (second field of /proc/self/statm, in pages).
inline long ResidentKiB() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  if (!(statm >> size >> resident)) return -1;
  return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

// Peak resident set size in KiB (VmHWM in /proc/self/status).
inline long PeakResidentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

// AddressSanitizer keeps
// freed blocks in its quarantine (up to 256 MiB) before it reuses them, so
// resident memory is no measure of the program there; the bounds are checked
// in the plain build and the figures printed in both.
constexpr bool kCheckResidentBounds = !kSanitizedBuild;

inline void PrintSoakLine(const std::string& fields) {
  std::printf("[soak] %s%s\n", fields.c_str(), kSanitizedBuild ? " sanitized=1" : "");
  std::fflush(stdout);
}
