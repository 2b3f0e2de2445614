// skyvue-cli info FILE: size and reader result of a Radiance or BMP picture.
#include <cstdio>

#include "image/byte_image.h"
#include "image/float_image.h"
#include "tools/cli_command.h"
#include "tools/image_format.h"
#include "tools/picture_loading.h"

namespace {

int RunInfo(const ParsedArgs& args) {
  const std::string& path = args.positional[0];
  std::string error;
  const ImageFormat format = DetectImageFormat(path, error);
  if (format == ImageFormat::Unknown) return CliError("cannot read " + path + ": " + error);
  if (format == ImageFormat::Radiance) {
    FloatImage image;
    HdrReadStatus status;
    const int result = LoadRadiancePicture(path, image, status, error);
    if (result == 0) return CliError("cannot read " + path + ": " + error);
    std::printf("format: radiance\nwidth: %d\nheight: %d\nresult: %d\nflags: %d\n", image.m_width, image.m_height,
                result, status.flags);
    return 0;
  }
  ByteImage image;
  if (!LoadBmpPicture(path, image, error)) return CliError("cannot read " + path + ": " + error);
  std::printf("format: bmp\nwidth: %d\nheight: %d\nstride: %d\n", image.m_width, image.m_height, image.m_stride);
  return 0;
}

}  // namespace

const CliCommand kInfoCommand = {
    "info",
    "FILE",
    "show the size of a Radiance (.hdr) or 24-bit BMP picture",
    "Reads the whole picture with the viewer's own reader. For Radiance files it\n"
    "prints the reader's result (1 standard orientation, 2 any other) and the\n"
    "orientation flags of the resolution line (1 x decreasing, 2 y decreasing,\n"
    "4 y major); for BMP files the row stride in bytes.",
    {},
    1,
    1,
    RunInfo,
};
