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

// The suffix must be given in lower case, since only the text is folded: "OUT.PFM" ends with
// ".pfm". The text comes by value because it is changed in place, and its bytes pass as unsigned
// char because std::tolower is undefined for negative values. The length test comes first, as the
// unsigned subtraction would wrap for a text shorter than the suffix.
bool EndsWith(std::string text, const std::string& suffix) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The output extension is checked once the input format is known and before any pixels are loaded,
// so a mismatched pair of names costs no decoding and leaves no output. Both positional arguments
// must be present, as they are indexed without a test.
int RunDecode(const ParsedArgs& args) {
  const std::string& in = args.positional[0];
  const std::string& out = args.positional[1];
  std::string error;
  // One open: the format is sniffed from the buffered first bytes, which the
  // reader then gets too, so a pipe or standard input ("-") works.
  PictureInput input;
  if (!input.Open(in, error)) return CliError("cannot read " + in + ": " + error);
  const ImageFormat format = input.Format(error);
  if (format == ImageFormat::Unknown) return CliError("cannot read " + in + ": " + error);
  if (format == ImageFormat::Radiance || format == ImageFormat::OpenExr) {
    if (EndsWith(out, ".ppm")) return CliError("an HDR picture decodes to a float map: name the output .pfm or .exr");
    FloatImage image;
    if (format == ImageFormat::Radiance) {
      HdrReadStatus status;
      if (!input.LoadRadiance(image, status, error)) return CliError("cannot read " + in + ": " + error);
    } else {
      PictureFileInfo info;
      if (!input.LoadHdr(image, info, error)) return CliError("cannot read " + in + ": " + error);
    }
    // Only .exr selects another writer; any name not refused above gets a PFM, so a Radiance
    // picture sent to "out.dat" becomes a float map.
    if (EndsWith(out, ".exr")) {
      if (!WriteHdrPicture(image, out, error)) return CliError(error);
      return 0;
    }
    if (!WritePfm(image, out.c_str(), &error)) return CliError("cannot write " + error);
    return 0;
  }
  if (EndsWith(out, ".pfm") || EndsWith(out, ".exr"))
    return CliError("a BMP picture decodes to a pixel map: name the output .ppm");
  // Unknown, Radiance and OpenEXR have all returned by now, which leaves BMP.
  ByteImage image;
  if (!input.LoadBmp(image, error)) return CliError("cannot read " + in + ": " + error);
  if (!WritePpm(image, out.c_str(), &error)) return CliError("cannot write " + error);
  return 0;
}

}  // namespace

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
