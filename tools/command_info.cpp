// skyvue-cli info FILE: size and reader result of a Radiance or BMP picture.
#include <cstdio>

#include "image/byte_image.h"
#include "tools/cli_command.h"
#include "tools/picture_loading.h"

namespace {

int RunInfo(const ParsedArgs& args) {
  const std::string& path = args.positional[0];
  std::string error;
  PictureInput input;
  if (!input.Open(path, error)) return CliError("cannot read " + path + ": " + error);
  const ImageFormat format = input.Format(error);
  if (format == ImageFormat::Unknown) return CliError("cannot read " + path + ": " + error);
  // Headers only: a small file may announce a huge picture.
  if (format == ImageFormat::Radiance) {
    HdrReadStatus status;
    const int result = input.ReadRadianceHeader(status, error);
    if (result == 0) return CliError("cannot read " + path + ": " + error);
    std::printf("format: radiance\nwidth: %d\nheight: %d\nresult: %d\nflags: %d\n", status.length, status.count,
                result, status.flags);
    return 0;
  }
  BITMAPINFOHEADER info{};
  if (!input.ReadBmpHeader(info, error)) return CliError("cannot read " + path + ": " + error);
  const long long stride = (3LL * info.biWidth + 3) & ~3LL;
  std::printf("format: bmp\nwidth: %d\nheight: %d\nstride: %lld\n", static_cast<int>(info.biWidth),
              static_cast<int>(info.biHeight), stride);
  return 0;
}

}  // namespace

const CliCommand kInfoCommand = {
    "info",
    "FILE",
    "show the size of a Radiance (.hdr) or 24-bit BMP picture",
    "Reads the headers only, with the viewer's own reader, never the pixels;\n"
    "FILE may be - for standard input. For Radiance files it prints the\n"
    "reader's result (1 standard orientation, 2 any other) and the\n"
    "orientation flags of the resolution line (1 x decreasing, 2 y decreasing,\n"
    "4 y major); for BMP files the row stride in bytes.",
    {},
    1,
    1,
    RunInfo,
};
