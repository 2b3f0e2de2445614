// skyvue-cli info FILE: size, form and environment layout of a Radiance,
// OpenEXR or BMP picture.
#include <cstdio>
#include <string>

#include "core/parallel_for.h"
#include "image/byte_image.h"
#include "image/environment_layout.h"
#include "image/float_image.h"
#include "image/hdr_read_status.h"
#include "image/resolu.h"
#include "tools/cli_command.h"
#include "tools/picture_loading.h"

namespace {

// The resolution line as the file has it, "-Y 1024 +X 768" for the standard
// orientation: the first axis holds the scanline count, the second (along
// which scanlines run) their length.
std::string ResolutionLine(const HdrReadStatus& status) {
  // With flags 6 (y major and y decreasing), count 1024 and length 768, the first axis is "-Y" and
  // the second "+X", giving "-Y 1024 +X 768". Without the y-major flag the axes swap places, but
  // count still goes with the first and length with the second.
  const bool yMajor = (status.flags & kResolutionYMajor) != 0;
  const char* ySign = (status.flags & kResolutionYDecreasing) ? "-" : "+";
  const char* xSign = (status.flags & kResolutionXDecreasing) ? "-" : "+";
  const std::string y = std::string(ySign) + "Y", x = std::string(xSign) + "X";
  const std::string first = yMajor ? y : x, second = yMajor ? x : y;
  return first + " " + std::to_string(status.count) + " " + second + " " + std::to_string(status.length);
}

// One PictureInput serves the format test and the header reader that follows, so the path is
// opened once. Results go to standard output as "key: value" lines, with the set of keys depending
// on the format.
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
    // Zero is the failure value; any other result is printed below as it came.
    if (result == 0) return CliError("cannot read " + path + ": " + error);
    // Width is the scanline length and height the scanline count, whichever axis the scanlines run
    // along: a file with "+X 768 +Y 1024" is listed as 1024 wide and 768 high. The orientation
    // line tells the two cases apart.
    std::printf("format: radiance\nwidth: %d\nheight: %d\nresult: %d\nflags: %d\norientation: %s\nlayout: %s\n",
                status.length, status.count, result, status.flags, ResolutionLine(status).c_str(),
                EnvironmentLayoutName(DetectEnvironmentLayout(status.length, status.count)));
    return 0;
  }
  if (format == ImageFormat::OpenExr) {
    // Nothing is decoded, so the library needs no pool of decoding threads
    // (each with line buffers of its own).
    SetThreadCount(1);
    ExrInfo exr;
    if (!input.ReadOpenExrHeader(exr, error)) return CliError("cannot read " + path + ": " + error);
    // The arguments must keep the order and types of the format string, which spans two literals.
    // The layout call also gets the envmap attribute here, which the Radiance branch has no
    // counterpart for.
    std::printf(
        "format: openexr\nwidth: %d\nheight: %d\nchannels: %d\nchannel-names: %s\npixel-type: %s\n"
        "compression: %s\ntiled: %s\nenvmap: %s\npart: %d of %d\ndata-window: %d %d %d %d\nlayout: %s\n",
        exr.width, exr.height, exr.channels, exr.channelNames.c_str(), exr.pixelType.c_str(), exr.compression.c_str(),
        exr.tiled ? "yes" : "no", ExrEnvmapName(exr.envmap), exr.part, exr.partCount, exr.dataX0, exr.dataY0,
        exr.dataX1, exr.dataY1, EnvironmentLayoutName(DetectEnvironmentLayout(exr.width, exr.height, exr.envmap)));
    return 0;
  }
  // BMP is the one format left, since the others have returned above.
  BITMAPINFOHEADER info{};
  if (!input.ReadBmpHeader(info, error)) return CliError("cannot read " + path + ": " + error);
  // Three bytes per pixel, rounded up to a multiple of four: a width of 5 gives 15 bytes, and (15
  // + 3) & ~3 is 16. The 3LL makes the product 64 bits wide, so a very large width in the header
  // does not overflow it.
  const long long stride = (3LL * info.biWidth + 3) & ~3LL;
  // The header fields are cast to int to match %d whatever integer type the platform header gives
  // them.
  std::printf("format: bmp\nwidth: %d\nheight: %d\nstride: %lld\n", static_cast<int>(info.biWidth),
              static_cast<int>(info.biHeight), stride);
  return 0;
}

}  // namespace

const CliCommand kInfoCommand = {
    "info",
    "FILE",
    "show the size and form of a Radiance (.hdr), OpenEXR (.exr) or 24-bit BMP picture",
    "Reads the headers only, never the pixels, with the viewer's own readers;\n"
    "FILE may be - for standard input. For Radiance\n"
    "files it prints the reader's result (1 standard orientation, 2 any other) and the\n"
    "orientation flags of the resolution line (1 x decreasing, 2 y decreasing,\n"
    "4 y major) and the line itself (orientation: -Y 1024 +X 768 is the standard\n"
    "top-to-bottom picture, 1024 rows of 768); for OpenEXR files the channels,\n"
    "pixel type, compression, tiling, envmap attribute, the part read and the data\n"
    "window (left, top, right, bottom, relative to the display window); for both the\n"
    "environment layout the viewer sees (vertical-cross, horizontal-cross,\n"
    "cube-strip, latlong or unknown). For BMP files the row stride in bytes.",
    {},
    1,
    1,
    RunInfo,
};
