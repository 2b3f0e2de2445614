// skyvue-cli decode IN OUT: a Radiance or OpenEXR picture to a PFM (or an
// OpenEXR file), a BMP to a PPM.
#include <algorithm>
#include <cctype>

#include "image/byte_image.h"
#include "image/float_image.h"
#include "tools/cli_command.h"
#include "tools/image_format.h"
#include "tools/picture_loading.h"
#include "tools/portable_maps.h"

namespace {

// Decodes one picture into a plain file. The format detected for the input chooses between the
// float path and the byte path; the ending of the output name only selects OpenEXR or rules out a
// mismatched name. EndsWith lower-cases its own copy of the text but not the suffix, so suffixes
// must be passed in lower case.
bool EndsWith(std::string text, const std::string& suffix) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

int RunDecode(const ParsedArgs& args) {
  const std::string& in = args.positional[0];
  const std::string& out = args.positional[1];
  std::string error;
  const ImageFormat format = DetectImageFormat(in, error);
  if (format == ImageFormat::Unknown) return CliError("cannot read " + in + ": " + error);
  if (format == ImageFormat::Radiance || format == ImageFormat::OpenExr) {
    // Tested before loading, so a wrong name fails without a decode. An ending not tested here or
    // below, such as ".dat", is accepted and gets a PFM.
    if (EndsWith(out, ".ppm")) return CliError("an HDR picture decodes to a float map: name the output .pfm or .exr");
    FloatImage image;
    PictureFileInfo info;
    if (!LoadHdrPicture(in, image, info, error)) return CliError(error);
    if (EndsWith(out, ".exr")) {
      if (!WriteHdrPicture(image, out, error)) return CliError(error);
      return 0;
    }
    if (!WritePfm(image, out.c_str())) return CliError("cannot write " + out);
    return 0;
  }
  // The mirror of the test above: any other name gets a PPM.
  if (EndsWith(out, ".pfm") || EndsWith(out, ".exr"))
    return CliError("a BMP picture decodes to a pixel map: name the output .ppm");
  ByteImage image;
  if (!LoadBmpPicture(in, image, error)) return CliError("cannot read " + in + ": " + error);
  if (!WritePpm(image, out.c_str())) return CliError("cannot write " + out);
  return 0;
}

}  // namespace

// The limits of 2 and 2 are what let RunDecode index both positionals without a check.
const CliCommand kDecodeCommand = {
    "decode",
    "IN OUT",
    "decode a Radiance or OpenEXR picture to a PFM (or .exr) or a BMP to a PPM",
    "A Radiance or OpenEXR picture becomes a little-endian Portable Float Map\n"
    "(scale -1.0) whose top row is the picture's first scanline (OpenEXR: the top\n"
    "row of its display window, the library's own decode bit for bit), or an\n"
    "OpenEXR file (half, ZIP) when OUT ends in .exr. A 24-bit BMP becomes a binary\n"
    "PPM (P6, maxval 255) with the top row of the picture first.",
    {},
    2,
    2,
    RunDecode,
};
