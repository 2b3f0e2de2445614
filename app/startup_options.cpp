/*
 * Turns the command line into a StartupOptions and tells the caller whether to run, to stop after
 * printing or to report an error. Arguments are read once, from left to right, and the first bad
 * one ends the parse with a message, while options read before it stay set. The first file name
 * becomes the environment and the second its diffuse map. The bundled sample is looked up after
 * the loop, since only then is it known that no file was named.
 */
#include "app/startup_options.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

// Filled by main before the window exists; OnOpenStartupFiles copies it and resets it, so the
// options are applied once.
StartupOptions g_startupOptions;

namespace {

// The largest face the cross conversion makes (kMaxCrossFaceSize).
constexpr long kMaxStartupFaceSize = 8192;

void PrintUsage() {
  std::printf(
      "usage: skyvue [--sample] [--teapot] [--reflectance R] [--face-size N] [--quit-after-frame]\n"
      "              [ENV.hdr|ENV.exr [DIFFUSE.hdr|DIFFUSE.exr]]\n\n"
      "Skyvue HDR, a viewer for high-dynamic-range environment maps.\n\n"
      "  ENV          an environment map, Radiance or OpenEXR: a vertical (3:4) or\n"
      "               horizontal (4:3) cube cross, a cube strip (1:6, OpenEXR's cube\n"
      "               map) or a latitude-longitude picture (2:1), opened as File >\n"
      "               Load Environment Cubemap would\n"
      "  DIFFUSE      its diffuse map, in any of the same forms (File > Load\n"
      "               Environment Diffusemap)\n"
      "  --sample     with no file named, open the bundled sample environment and its\n"
      "               diffuse map (the desktop entry starts the viewer so)\n"
      "  --teapot     show the mirror teapot (Display > Specular Teapot > Opaque)\n"
      "  --reflectance R\n"
      "               start with the specular reflectance R, 0 to 1 (the slider's read-out)\n"
      "  --face-size N\n"
      "               faces of N x N texels, 1 to 8192, for the cube a latitude-longitude\n"
      "               map is turned into (default: a quarter of its width, at most 2048)\n"
      "  --quit-after-frame\n"
      "               open the files, show one frame and quit; a message the viewer\n"
      "               shows goes to stderr and makes the exit status 1\n"
      "  --help       show this help\n"
      "  --version    show the version\n\n"
      "Drag with the left button to look around, with the right button to zoom.\n");
}

}  // namespace

// Starts from the running program's own path, so the current directory does not matter. Returns ""
// when the link cannot be read or no candidate is a regular file.
std::string BundledSamplePath(const char* name) {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "";
  const std::filesystem::path dir = exe.parent_path();
  // For /work/build/bin/skyvue these are /work/build/share/skyvue and then /work/share/skyvue; the
  // first that holds the file wins.
  for (const std::filesystem::path& share : {dir / ".." / "share" / "skyvue", dir / ".." / ".." / "share" / "skyvue"}) {
    const std::filesystem::path file = share / name;
    if (std::filesystem::is_regular_file(file, ec)) return file.lexically_normal().string();
  }
  return "";
}

StartupAction ParseStartupOptions(int argc, char** argv, StartupOptions& options, std::string& error) {
  int files = 0;
  bool optionsEnded = false;
  bool sample = false;
  for (int i = 1; i < argc; ++i) {
    const char* arg = argv[i];
    // A lone "-" and an empty argument are not options and count as file names, as does everything
    // after "--".
    if (!optionsEnded && arg[0] == '-' && arg[1] != '\0') {
      if (std::strcmp(arg, "--") == 0) {
        optionsEnded = true;
      } else if (std::strcmp(arg, "--help") == 0 || std::strcmp(arg, "-h") == 0) {
        // Acts at once, so arguments after it are not checked, while a bad one before it has
        // already ended the parse.
        PrintUsage();
        return StartupAction::PrintedAndExit;
      } else if (std::strcmp(arg, "--version") == 0) {
        std::printf("Skyvue HDR 1.3\n");
        return StartupAction::PrintedAndExit;
      } else if (std::strcmp(arg, "--sample") == 0) {
        sample = true;
      } else if (std::strcmp(arg, "--teapot") == 0) {
        options.teapot = true;
      } else if (std::strcmp(arg, "--quit-after-frame") == 0) {
        options.quitAfterFrame = true;
      } else if (std::strcmp(arg, "--reflectance") == 0) {
        char* end = nullptr;
        const float r = i + 1 < argc ? std::strtof(argv[i + 1], &end) : -1.0f;
        // The count is tested first because end is still null when no value follows. Text such as
        // "0.5x" leaves *end at 'x' and is refused. The negated range test also refuses NaN, which
        // strtof accepts and which fails both comparisons.
        if (i + 1 >= argc || end == argv[i + 1] || *end != '\0' || !(r >= 0.0f && r <= 1.0f)) {
          error = "--reflectance takes a number from 0 to 1";
          return StartupAction::Error;
        }
        options.reflectance = r;
        // Steps over the value, which would otherwise be taken for a file name.
        ++i;
      } else if (std::strcmp(arg, "--face-size") == 0) {
        char* end = nullptr;
        const long n = i + 1 < argc ? std::strtol(argv[i + 1], &end, 10) : 0;
        // "12.5" stops at the point and is refused. A number too large for long comes back as the
        // largest long and fails the upper limit, so the cast to int below cannot lose digits.
        if (i + 1 >= argc || *end != '\0' || argv[i + 1][0] == '\0' || n < 1 || n > kMaxStartupFaceSize) {
          error = "--face-size takes a whole number from 1 to 8192";
          return StartupAction::Error;
        }
        options.faceSize = static_cast<int>(n);
        ++i;
      } else {
        error = std::string("unknown option '") + arg + "' (try 'skyvue --help')";
        return StartupAction::Error;
      }
      continue;
    }
    if (files == 0) {
      options.environment = arg;
    } else if (files == 1) {
      options.diffuse = arg;
    } else {
      error = "too many files: give an environment map and at most one diffuse map";
      return StartupAction::Error;
    }
    ++files;
  }
  // A named file wins over --sample. Only the environment is required: a missing diffuse sample
  // leaves an empty path, which OnOpenStartupFiles skips.
  if (sample && files == 0) {
    options.environment = BundledSamplePath("sample.hdr");
    options.diffuse = BundledSamplePath("sample-diffuse.hdr");
    if (options.environment.empty()) {
      error = "--sample: the bundled sample environment is not installed beside the program";
      return StartupAction::Error;
    }
  }
  return StartupAction::Run;
}
