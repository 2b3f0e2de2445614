// Picture format detection for skyvue-cli.
#include "tools/image_format.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/openexr_reader.h"
#include "image/resolu.h"

namespace {

// Judges a picture by its first bytes and turns to the extension only when they settle nothing, so
// content outranks a misleading name. DetectImageFormat tries the OpenEXR magic number, then the
// two-character signatures, then a resolution line. A file that cannot be opened ends as Unknown
// before its name is considered.
std::string LowerExtension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  // A dot before the last slash belongs to a directory: in "a.hdr/view" the dot is at 1 and the
  // slash at 5, so there is no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

ImageFormat DetectImageFormat(const std::string& path, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = std::strerror(errno);
    return ImageFormat::Unknown;
  }
  // The first line, as far as a resolution line can reach.
  char head[32] = {};
  // Reading at most 31 bytes keeps head[31] zero, so a line feed at index 30 still leaves room for
  // the terminator put after it.
  const std::size_t got = std::fread(head, 1, sizeof head - 1, file);
  std::fclose(file);
  if (HasOpenExrMagic(reinterpret_cast<const unsigned char*>(head), got)) return ImageFormat::OpenExr;
  if (got >= 2 && head[0] == '#' && head[1] == '?') return ImageFormat::Radiance;
  if (got >= 2 && head[0] == 'B' && head[1] == 'M') return ImageFormat::Bmp;
  if (char* lineFeed = static_cast<char*>(std::memchr(head, '\n', got))) {
    lineFeed[1] = '\0';
    int x = 0, y = 0, flags = 0;
    if (ParseResolution(head, x, y, flags)) return ImageFormat::Radiance;
  }
  // An empty file named "a.hdr" gets this far and counts as Radiance; an ".exr" name without the
  // magic number stays Unknown.
  const std::string ext = LowerExtension(path);
  if (ext == "hdr" || ext == "pic" || ext == "rgbe") return ImageFormat::Radiance;
  if (ext == "bmp" || ext == "dib") return ImageFormat::Bmp;
  error = got == 0 ? "empty file of unknown format" : "unknown picture format (neither Radiance, OpenEXR nor BMP)";
  return ImageFormat::Unknown;
}

const char* ImageFormatName(ImageFormat format) {
  switch (format) {
    case ImageFormat::Radiance:
      return "radiance";
    case ImageFormat::OpenExr:
      return "openexr";
    case ImageFormat::Bmp:
      return "bmp";
    case ImageFormat::Unknown:
      break;
  }
  return "unknown";
}
