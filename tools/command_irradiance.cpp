// skyvue-cli irradiance CROSS OUT [--size S] [--sun-threshold T]: the diffuse
// cube cross of an environment cross.
#include <cstdlib>

#include "image/float_image.h"
#include "image/irradiance.h"
#include "tools/cli_command.h"
#include "tools/face_size_option.h"
#include "tools/picture_loading.h"

namespace {

// Turns an environment picture into its diffuse cube cross and writes that as an HDR picture.
// RunIrradiance checks each option before it loads the picture, so a mistyped number is reported
// without the cost of a load. The loaded cross, the result and one error string are handed from
// step to step, and the first step that fails ends the command through CliError.
constexpr int kDefaultFaceSize = 64;

const OptionSpec kOptions[] = {
    {"size", "S", "face size of the diffuse cross, 1 to 1024 (default 64)"},
    kFaceSizeOption,
    {"sun-threshold", "T",
     "texels brighter than T are lit exactly as direct lights instead of through the\n"
     "               harmonics (avoids ringing around a sun; default: all through the harmonics)"},
};

int RunIrradiance(const ParsedArgs& args) {
  int faceSize = kDefaultFaceSize;
  const std::string size = args.Get("size", std::to_string(kDefaultFaceSize));
  if (!ParseIntInRange(size, 1, 1024, faceSize))
    return CliError("--size must be a whole number from 1 to 1024, not '" + size + "'");
  // Without the option this constant goes to ComputeIrradianceCross unchanged, so no separate call
  // is needed for the default case.
  float threshold = kNoDirectLights;
  if (args.Has("sun-threshold")) {
    const std::string text = args.Get("sun-threshold", "");
    char* end = nullptr;
    threshold = std::strtof(text.c_str(), &end);
    // strtof stops at the first character it cannot use, so "5x" leaves end on the x and is
    // refused. The comparison is written as "not greater than" so that NaN fails it too, along
    // with zero and negative numbers.
    if (text.empty() || *end != '\0' || !(threshold > 0.0f))
      return CliError("--sun-threshold must be a positive number, not '" + text + "'");
  }
  // Every layout is made into the cross the viewer loads first, as the
  // viewer's own Load Cubemap does.
  FloatImage env;
  EnvironmentLoadInfo info;
  std::string error;
  int envFaceSize = 0;
  if (!ParseFaceSize(args, envFaceSize, error)) return CliError(error);
  if (!LoadEnvironmentPicture(args.positional[0], env, envFaceSize, info, error)) return CliError(error);
  FloatImage out;
  // A false result is reported as a wrong picture shape, so the face size must already be known to
  // be valid here.
  if (!ComputeIrradianceCross(env, faceSize, out, 0, threshold))
    return CliError(args.positional[0] + ": not a cube cross (it must be at least 3 x 4 pixels)");
  if (!WriteHdrPicture(out, args.positional[1], error)) return CliError(error);
  return 0;
}

}  // namespace

const CliCommand kIrradianceCommand = {
    "irradiance",
    "ENV OUT.hdr|OUT.exr [--size S] [--sun-threshold T]",
    "compute the diffuse (irradiance) cube cross of an environment",
    "The environment is projected onto spherical harmonics up to order 2 (each\n"
    "texel weighted by its solid angle) and the cosine-convolved irradiance is\n"
    "divided by pi, so a white matte surface under a uniform environment L\n"
    "shows L. The environment may have any layout the viewer loads (a panorama\n"
    "or cube strip is made into a cross first); the output is a vertical cross,\n"
    "OpenEXR (half, ZIP) when its name ends in .exr, else Radiance.",
    kOptions,
    2,
    2,
    RunIrradiance,
};
