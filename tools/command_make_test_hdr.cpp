// skyvue-cli make-test-hdr OUT [--size S] [--flat]: a generated cube cross.
#include "image/cross_pattern.h"
#include "image/float_image.h"
#include "image/radiance_writer.h"
#include "tools/cli_command.h"

namespace {

// Builds a cube cross test pattern in memory and writes it as a Radiance picture, run-length coded
// unless --flat is given.
constexpr int kDefaultFaceSize = 64;
// The option text and the error message spell this limit out as 8192, so they must change together
// with it.
constexpr int kMaxFaceSize = 8192;

const OptionSpec kOptions[] = {
    {"size", "S", "face size in pixels, 1 to 8192 (default 64): the picture is 3S x 4S"},
    {"flat", nullptr, "write flat scanlines instead of run-length coded ones"},
};

int RunMakeTestHdr(const ParsedArgs& args) {
  int faceSize = kDefaultFaceSize;
  const std::string size = args.Get("size", std::to_string(kDefaultFaceSize));
  if (!ParseIntInRange(size, 1, kMaxFaceSize, faceSize))
    return CliError("--size must be a whole number from 1 to 8192, not '" + size + "'");
  FloatImage cross;
  MakeCrossPattern(cross, faceSize);
  // MakeCrossPattern's call yields no status here; missing rows are the sign that allocation
  // failed, and they must be caught before the writer gets the image.
  if (!cross.m_rows) return CliError("not enough memory for a face size of " + size);
  const std::string& out = args.positional[0];
  std::string error;
  // The writer's flag asks for run-length coding, hence the negation.
  if (!WriteHdr(cross, out.c_str(), !args.Has("flat"), &error)) return CliError("cannot write " + error);
  return 0;
}

}  // namespace

const CliCommand kMakeTestHdrCommand = {
    "make-test-hdr",
    "OUT.hdr [--size S] [--flat]",
    "write a generated vertical cube cross as a Radiance picture",
    "The cross is 3 faces wide and 4 high; each face has its own tint, a\n"
    "gradient, a bright square in its top-left corner, and the top face a sun\n"
    "far brighter than 1.",
    kOptions,
    1,
    1,
    RunMakeTestHdr,
};
