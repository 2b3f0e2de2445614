// skyvue-cli cross-from-latlong PANO OUT [--face-size N]: a latitude-longitude
// picture as a vertical cube cross in the viewer's layout, converted while it
// is read.
#include <memory>

#include "image/cube_cross_layout.h"
#include "image/environment_layout.h"
#include "image/float_image.h"
#include "image/latlong_stream.h"
#include "image/picture_allocation.h"
#include "image/picture_file.h"
#include "image/picture_source.h"
#include "tools/cli_command.h"
#include "tools/face_size_option.h"
#include "tools/picture_loading.h"

namespace {

const OptionSpec kOptions[] = {
    kFaceSizeOption,
    {"size", "S", "the same as --face-size"},
};

int RunCrossFromLatLong(const ParsedArgs& args) {
  const std::string& in = args.positional[0];
  std::string error;
  int faceSize = 0;
  if (!ParseFaceSize(args, faceSize, error)) return CliError(error);
  if (args.Has("size") && !args.Has(kFaceSizeOption.name)) {
    const std::string size = args.Get("size", "");
    if (!ParseIntInRange(size, 1, kMaxCrossFaceSize, faceSize))
      return CliError("--size must be a whole number from 1 to 8192, not '" + size + "'");
  }
  PictureFileInfo info;
  std::unique_ptr<PictureSource> source = OpenPictureSource(in.c_str(), &info, error);
  if (!source) return CliError(in + ": " + error);
  // Any picture may be taken as a panorama here (the command names the
  // layout), except an OpenEXR cube map, which its attribute says is not one.
  if (info.format == PictureFormat::OpenExr && info.exr.envmap == ExrEnvmap::Cube)
    return CliError(in + ": an OpenEXR cube map, not a latitude-longitude picture");
  if (faceSize == 0) faceSize = DefaultLatLongFaceSize(source->Width());
  FloatImage cross;
  const CrossStreamResult result = CrossFromLatLongSource(*source, faceSize, cross);
  if (!result.ok) {
    return CliError(in + ": " + (result.bytesNeeded ? OutOfMemoryReason(result.bytesNeeded) : result.failure));
  }
  if (!WriteHdrPicture(cross, args.positional[1], error)) return CliError(error);
  return 0;
}

}  // namespace

const CliCommand kCrossFromLatLongCommand = {
    "cross-from-latlong",
    "PANO.hdr OUT.hdr [--face-size N]",
    "convert a latitude-longitude picture into a vertical cube cross",
    "Row 0 of the picture is straight up, its middle column the direction the\n"
    "viewer looks at first; the cross has the layout the viewer loads. Each\n"
    "texel is the mean of the picture over the texel's footprint, and the\n"
    "picture is converted band by band as it is read, never held whole.",
    kOptions,
    2,
    2,
    RunCrossFromLatLong,
};
