// skyvue-cli cross-from-latlong PANO OUT [--size S]: a latitude-longitude
// picture as a vertical cube cross in the viewer's layout.
#include "image/float_image.h"
#include "image/latlong_to_cross.h"
#include "image/radiance_writer.h"
#include "tools/cli_command.h"
#include "tools/picture_loading.h"

namespace {

const OptionSpec kOptions[] = {
    {"size", "S", "face size, 1 to 8192 (default: a quarter of the picture's width)"},
};

int RunCrossFromLatLong(const ParsedArgs& args) {
  FloatImage latlong;
  HdrReadStatus status;
  std::string error;
  if (!LoadRadiancePicture(args.positional[0], latlong, status, error))
    return CliError("cannot read " + args.positional[0] + ": " + error);
  int faceSize = latlong.m_width / 4 > 0 ? latlong.m_width / 4 : 1;
  if (faceSize > 8192) faceSize = 8192;
  if (args.Has("size")) {
    const std::string size = args.Get("size", "");
    if (!ParseIntInRange(size, 1, 8192, faceSize))
      return CliError("--size must be a whole number from 1 to 8192, not '" + size + "'");
  }
  FloatImage cross;
  // The picture was read and the face size checked: only memory is left to fail.
  if (!CrossFromLatLong(latlong, faceSize, cross))
    return CliError("cannot convert " + args.positional[0] + ": not enough memory for a cross of face size " +
                    std::to_string(faceSize));
  if (!WriteHdr(cross, args.positional[1].c_str(), true, &error)) return CliError("cannot write " + error);
  return 0;
}

}  // namespace

const CliCommand kCrossFromLatLongCommand = {
    "cross-from-latlong",
    "PANO.hdr OUT.hdr [--size S]",
    "convert a latitude-longitude picture into a vertical cube cross",
    "Row 0 of the picture is straight up, its middle column the direction the\n"
    "viewer looks at first; the cross has the layout the viewer loads.",
    kOptions,
    2,
    2,
    RunCrossFromLatLong,
};
