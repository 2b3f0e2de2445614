// skyvue-cli decode IN OUT: a Radiance picture to a PFM, a BMP to a PPM.
#include <algorithm>
#include <cctype>

#include "image/byte_image.h"
#include "image/float_image.h"
#include "tools/cli_command.h"
#include "tools/picture_loading.h"
#include "tools/portable_maps.h"

namespace {

bool EndsWith(std::string text, const std::string& suffix) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int RunDecode(const ParsedArgs& args) {
  const std::string& in = args.positional[0];
  const std::string& out = args.positional[1];
  std::string error;
  PictureInput input;
  if (!input.Open(in, error)) return CliError("cannot read " + in + ": " + error);
  const ImageFormat format = input.Format(error);
  if (format == ImageFormat::Unknown) return CliError("cannot read " + in + ": " + error);
  if (format == ImageFormat::Radiance) {
    if (EndsWith(out, ".ppm")) return CliError("a Radiance picture decodes to a float map: name the output .pfm");
    FloatImage image;
    HdrReadStatus status;
    if (!input.LoadRadiance(image, status, error)) return CliError("cannot read " + in + ": " + error);
    if (!WritePfm(image, out.c_str(), &error)) return CliError("cannot write " + error);
    return 0;
  }
  if (EndsWith(out, ".pfm")) return CliError("a BMP picture decodes to a pixel map: name the output .ppm");
  ByteImage image;
  if (!input.LoadBmp(image, error)) return CliError("cannot read " + in + ": " + error);
  if (!WritePpm(image, out.c_str(), &error)) return CliError("cannot write " + error);
  return 0;
}

}  // namespace

const CliCommand kDecodeCommand = {
    "decode",
    "IN OUT",
    "decode a Radiance picture to a PFM or a BMP to a PPM",
    "A Radiance picture becomes a little-endian Portable Float Map (scale -1.0)\n"
    "whose top row is the picture's first scanline. A 24-bit BMP becomes a binary\n"
    "PPM (P6, maxval 255) with the top row of the picture first.",
    {},
    2,
    2,
    RunDecode,
};
