// skyvue-cli ibl ENV OUTDIR [options]: the engine-ready image-based lighting
// files of an environment map (image/ibl_export.h).
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "core/parallel_for.h"
#include "image/float_image.h"
#include "image/ibl_export.h"
#include "tools/cli_command.h"
#include "tools/face_size_option.h"
#include "tools/picture_loading.h"

namespace {

// The limits and defaults in these texts are typed by hand, while RunIbl checks against named
// constants and its own default strings, so a changed limit has to be changed in both places.
const OptionSpec kOptions[] = {
    {"size", "N", "face size of the specular cube, a power of two from 16 to 2048 (default 256)"},
    {"format", "F", "rgba16f (default) or rgba32f, the texels of the two cubes"},
    {"rotate", "DEG", "turn the map about the vertical axis first: the view at theta = DEG comes to the front"},
    {"samples", "N",
     "GGX samples per texel of the sharpest level, doubled level by level where sampled,\n"
     "               1 to 65536 (default 128)"},
    kFaceSizeOption,
    {"threads", "N",
     "threads, 1 to 256 (default: SKYVUE_THREADS, else every core it may run on; the files are the same for any count)"},
};

// The whole text has to be one finite number. "12x" stops at the x and fails, "1e999" sets errno
// to ERANGE, "nan" parses but is not finite, and an empty text is refused explicitly because
// strtod reports no error for it. errno is cleared first, since strtod leaves an older value
// standing on success.
bool ParseDegrees(const std::string& text, double& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && *end == '\0' && errno == 0 && std::isfinite(value);
}

// Every option is checked before the environment is loaded, so a mistyped value fails at once and
// creates no folder.
int RunIbl(const ParsedArgs& args) {
  IblExportOptions options;
  const std::string size = args.Get("size", "256");
  // A power of two shares no bit with the number below it: 256 & 255 is 0 and passes, while 48 &
  // 47 is 32 and is refused. The bit test runs only after the parse has succeeded, so it sees a
  // value already in range.
  if (!ParseIntInRange(size, kIblMinSpecularSize, kIblMaxSpecularSize, options.size) ||
      (options.size & (options.size - 1)) != 0)
    return CliError("--size must be a power of two from 16 to 2048, not '" + size + "'");
  const std::string format = args.Get("format", "rgba16f");
  if (format == "rgba16f") {
    options.format = IblTexelFormat::Rgba16Float;
  } else if (format == "rgba32f") {
    options.format = IblTexelFormat::Rgba32Float;
  } else {
    return CliError("--format must be rgba16f or rgba32f, not '" + format + "'");
  }
  const std::string rotate = args.Get("rotate", "0");
  if (!ParseDegrees(rotate, options.rotateDegrees))
    return CliError("--rotate must be a number of degrees, not '" + rotate + "'");
  const std::string samples = args.Get("samples", std::to_string(kIblDefaultSamples));
  if (!ParseIntInRange(samples, 1, kIblMaxSamples, options.samples))
    return CliError("--samples must be a whole number from 1 to 65536, not '" + samples + "'");
  if (args.Has("threads")) {
    const std::string threads = args.Get("threads", "");
    if (!ParseThreadCount(threads, options.threads))
      return CliError("--threads must be a whole number from 1 to " + std::to_string(kMaxThreads) + ", not '" +
                      threads + "'");
    SetThreadCount(options.threads);  // the conversions of a latitude-longitude map too
  }
  // Zero stands for an absent --face-size and is handed to the loader as it is.
  int faceSize = 0;
  std::string error;
  if (!ParseFaceSize(args, faceSize, error)) return CliError(error);

  // Through the viewer's own loader: any format and layout it takes.
  const std::string& envPath = args.positional[0];
  FloatImage env;
  EnvironmentLoadInfo info;
  if (!LoadEnvironmentPicture(envPath, env, faceSize, info, error)) return CliError(error);

  const std::string& outDir = args.positional[1];
  std::error_code ec;
  std::filesystem::create_directories(outDir, ec);
  // Success is judged by whether the folder is there now, not by the return value of
  // create_directories, which is also false when the folder already existed.
  if (!std::filesystem::is_directory(outDir))
    return CliError("cannot create the folder " + outDir + (ec ? ": " + ec.message() : ": a file is in the way"));
  // The export comes last, with the map loaded and the folder present; its error text is shown
  // without a prefix.
  if (!ExportImageBasedLighting(env, outDir, options, error)) return CliError(error);
  return 0;
}

}  // namespace

const CliCommand kIblCommand = {
    "ibl",
    "ENV OUTDIR [--size N] [--format rgba16f|rgba32f] [--rotate DEG] [--samples N] [--face-size N] "
    "[--threads N]",
    "write engine-ready image-based lighting (prefiltered cubes, harmonics, BRDF table)",
    "Writes into OUTDIR: specular.ktx2 and specular.dds (GGX-prefiltered, level k at\n"
    "roughness k / (levels - 1)), irradiance.ktx2 and irradiance.dds (32 x 32),\n"
    "sh.txt (nine irradiance harmonics) and dfg.ktx2 (the split-sum BRDF table).\n"
    "Cubes are +Y up: looking along -Z with +X to the right shows the viewer's\n"
    "first view. ENV is any environment the viewer loads (Radiance or OpenEXR; a\n"
    "cube cross, a cube strip or a latitude-longitude map).",
    kOptions,
    2,
    2,
    RunIbl,
};
