// skyvue-cli cross-from-latlong PANO OUT [--size S]: a latitude-longitude
// picture as a vertical cube cross in the viewer's layout.
#include <algorithm>

#include "image/float_image.h"
#include "image/latlong_to_cross.h"
#include "tools/cli_command.h"
#include "tools/picture_loading.h"

namespace {

const OptionSpec kOptions[] = {
    {"size", "S", "face size, 1 to 8192 (default: a quarter of the picture's width)"},
};

int RunCrossFromLatLong(const ParsedArgs& args) {
  int faceSize = 0;
  if (args.Has("size")) {
    const std::string size = args.Get("size", "");
    if (!ParseIntInRange(size, 1, 8192, faceSize))
      return CliError("--size must be a whole number from 1 to 8192, not '" + size + "'");
  }
  const std::string& in = args.positional[0];
  std::string error;
  FloatImage picture;
  PictureFileInfo info;
  if (!LoadHdrPicture(in, picture, info, error)) return CliError(error);
  // Any picture may be taken as a panorama here (the command names the
  // layout), except an OpenEXR cube map, which its attribute says is not one.
  if (info.format == PictureFormat::OpenExr && info.exr.envmap == ExrEnvmap::Cube)
    return CliError(in + ": an OpenEXR cube map, not a latitude-longitude picture");
  if (faceSize == 0) faceSize = std::min(std::max(picture.m_width / 4, 1), 8192);
  FloatImage cross;
  if (!CrossFromLatLong(picture, faceSize, cross)) return CliError("cannot convert " + in);
  if (!WriteHdrPicture(cross, args.positional[1], error)) return CliError(error);
  return 0;
}

}  // namespace

const CliCommand kCrossFromLatLongCommand = {
    "cross-from-latlong",
    "PANO OUT.hdr|OUT.exr [--size S]",
    "convert a latitude-longitude picture into a vertical cube cross",
    "Row 0 of the picture is straight up, its middle column the direction the\n"
    "viewer looks at first; the cross has the layout the viewer loads. PANO is a\n"
    "Radiance or OpenEXR picture; the cross is written as OpenEXR (half, ZIP) when\n"
    "its name ends in .exr, else as Radiance.",
    kOptions,
    2,
    2,
    RunCrossFromLatLong,
};
