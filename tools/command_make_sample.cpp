// skyvue-cli make-sample OUT [--size S]: the bundled procedural environment.
#include "image/float_image.h"
#include "image/sample_environment.h"
#include "tools/cli_command.h"
#include "tools/picture_loading.h"

namespace {

// Builds the sample environment in memory and writes it as an HDR picture, with the size checked
// before any pixels are allocated.
constexpr int kDefaultFaceSize = 256;

const OptionSpec kOptions[] = {
    {"size", "S", "face size in pixels, 1 to 8192 (default 256): the picture is 3S x 4S"},
};

int RunMakeSample(const ParsedArgs& args) {
  int faceSize = kDefaultFaceSize;
  // The default takes the same text route as a typed size, so one check serves both and the
  // messages below can quote the text.
  const std::string size = args.Get("size", std::to_string(kDefaultFaceSize));
  if (!ParseIntInRange(size, 1, 8192, faceSize))
    return CliError("--size must be a whole number from 1 to 8192, not '" + size + "'");
  FloatImage cross;
  // The cross is 3S x 4S: a size of 8192 asks for 24576 x 32768, or 805,306,368 pixels, so running
  // out of memory is a real case.
  if (!MakeSampleEnvironment(cross, faceSize)) return CliError("out of memory for a face size of " + size);
  const std::string& out = args.positional[0];
  std::string error;
  if (!WriteHdrPicture(cross, out, error)) return CliError(error);
  return 0;
}

}  // namespace

const CliCommand kMakeSampleCommand = {
    "make-sample",
    "OUT.hdr|OUT.exr [--size S]",
    "write the sample outdoor environment as a vertical cube cross",
    "A sky gradient with a sun thousands of times brighter than the sky, a\n"
    "horizon with a red pillar in the default view, and a checkered ground.\n"
    "Written as OpenEXR (half, ZIP) when OUT ends in .exr, else as Radiance.",
    kOptions,
    1,
    1,
    RunMakeSample,
};
