// Picture format detection for skyvue-cli.
#include "tools/image_format.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "image/byte_stream.h"
#include "image/openexr_reader.h"
#include "image/resolu.h"

namespace {

std::string LowerExtension(const std::string& path) {
  const std::size_t dot = path.find_last_of('.');
  const std::size_t slash = path.find_last_of('/');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  std::string ext = path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
  return ext;
}

}  // namespace

ImageFormat DetectImageFormat(const unsigned char* bytes, std::size_t size, const std::string& path,
                              std::string& error) {
  // The first line, as far as a resolution line can reach.
  char head[32] = {};
  const std::size_t got = size < sizeof head - 1 ? size : sizeof head - 1;
  if (got > 0) std::memcpy(head, bytes, got);
  if (HasOpenExrMagic(reinterpret_cast<const unsigned char*>(head), got)) return ImageFormat::OpenExr;
  if (got >= 2 && head[0] == '#' && head[1] == '?') return ImageFormat::Radiance;
  if (got >= 2 && head[0] == 'B' && head[1] == 'M') return ImageFormat::Bmp;
  if (char* lineFeed = static_cast<char*>(std::memchr(head, '\n', got))) {
    lineFeed[1] = '\0';
    int x = 0, y = 0, flags = 0;
    if (ParseResolution(head, x, y, flags)) return ImageFormat::Radiance;
  }
  const std::string ext = LowerExtension(path);
  if (ext == "hdr" || ext == "pic" || ext == "rgbe") return ImageFormat::Radiance;
  if (ext == "bmp" || ext == "dib") return ImageFormat::Bmp;
  error = got == 0 ? "empty file of unknown format" : "unknown picture format (neither Radiance, OpenEXR nor BMP)";
  return ImageFormat::Unknown;
}

ImageFormat DetectImageFormat(const std::string& path, std::string& error) {
  ByteStream stream;
  if (!stream.OpenFile(path.c_str())) {
    error = std::strerror(errno);
    return ImageFormat::Unknown;
  }
  const std::size_t size = stream.PeekWindow();
  return DetectImageFormat(stream.Window(), size, path, error);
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
