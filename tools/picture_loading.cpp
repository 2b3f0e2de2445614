// Picture loading with reasons for skyvue-cli.
#include "tools/picture_loading.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/byte_image.h"
#include "image/byte_stream.h"
#include "image/float_image.h"
#include "image/openexr_writer.h"
#include "image/radiance_writer.h"
#include "platform/gdi/bmp_file.h"
#include "tools/image_format.h"

// Loads and writes pictures, turning each failure into text in `error`. The two HDR loaders first
// have CheckHdrFormat look at the leading bytes, then pass the path on to the shared loaders and
// put "cannot read PATH: " before the reason. LoadRadiancePicture and LoadBmpPicture give the bare
// reason, so a caller that wants the path in the message adds it. WriteHdrPicture chooses its
// writer by the file name alone.
int LoadRadiancePicture(const std::string& path, FloatImage& image, HdrReadStatus& status, std::string& error) {
  ByteStream stream;
  if (!stream.OpenFile(path.c_str())) {
    error = std::strerror(errno);
    return 0;
  }
  const int result = image.ReadHdr(stream, &status);
  // The reader may fail without naming a cause, so a null `failure` gets a general text instead of
  // being assigned to the string.
  if (result == 0) error = status.failure ? status.failure : "unreadable Radiance picture";
  return result;
}

namespace {

// Only the two HDR formats go to the HDR readers: anything else (an endless
// stream of zero bytes included) is refused from its first bytes.
bool CheckHdrFormat(const std::string& path, std::string& error) {
  const ImageFormat format = DetectImageFormat(path, error);
  if (format == ImageFormat::Radiance || format == ImageFormat::OpenExr) return true;
  // Detection succeeds for a BMP and so leaves no reason in `error`; it has to be set here, before
  // the next line wraps it with the path.
  if (format == ImageFormat::Bmp) error = "a BMP picture, not a Radiance or OpenEXR one";
  error = "cannot read " + path + ": " + error;
  return false;
}

bool EndsWithExr(const std::string& path) {
  // Without this check, size() - 4 would wrap around for a shorter name and substr would throw.
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".exr";
}

}  // namespace

bool LoadHdrPicture(const std::string& path, FloatImage& image, PictureFileInfo& info, std::string& error) {
  // CheckHdrFormat has already put the path into its message, so it is returned as it is; only the
  // loader's own reason gets the prefix below.
  if (!CheckHdrFormat(path, error)) return false;
  if (LoadPictureFile(path.c_str(), image, &info, error)) return true;
  error = "cannot read " + path + ": " + error;
  return false;
}

bool LoadEnvironmentPicture(const std::string& path, FloatImage& cross, int faceSize, EnvironmentLoadInfo& info,
                            std::string& error) {
  if (!CheckHdrFormat(path, error)) return false;
  const EnvironmentLoadResult result = LoadEnvironmentCross(path.c_str(), cross, faceSize, &info, error);
  if (result == EnvironmentLoadResult::Ok) return true;
  // An unsupported shape opens with the shared layout message instead of "cannot read", which
  // keeps it apart from a file that could not be read.
  if (result == EnvironmentLoadResult::UnknownLayout)
    error = std::string(kUnknownLayoutMessage) + ": " + path + ": " + error;
  else
    error = "cannot read " + path + ": " + error;
  return false;
}

bool WriteHdrPicture(const FloatImage& image, const std::string& path, std::string& error) {
  if (EndsWithExr(path)) {
    if (WriteOpenExr(image, path.c_str(), error)) return true;
    error = "cannot write " + path + ": " + error;
    return false;
  }
  // Every name not ending in .exr ends up here, so "out.png" would hold Radiance data too.
  if (WriteHdr(image, path.c_str(), true)) return true;
  error = "cannot write " + path;
  return false;
}

bool LoadBmpPicture(const std::string& path, ByteImage& image, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  BITMAPINFOHEADER info{};
  // The headers are read through a separate handle, closed before the load. They do not decide
  // whether LoadBmp is tried, only which reason is given if it fails.
  const int headers = ReadBmpHeaders(file, info);
  std::fclose(file);
  if (image.LoadBmp(path.c_str())) return true;
  // The reader says only 0; the headers tell why.
  if (!headers) {
    error = "BMP headers cut short";
  } else if (info.biWidth <= 0 || info.biHeight <= 0) {
    // A negative height marks a top-down BMP, so one stored as 640 x -480 is reported here with
    // its sign.
    error = "BMP size " + std::to_string(info.biWidth) + " x " + std::to_string(info.biHeight) +
            " is not a bottom-up picture";
  } else if (info.biBitCount != 24 || info.biCompression != BI_RGB) {
    error = "not an uncompressed 24-bit BMP (" + std::to_string(info.biBitCount) + " bits, compression " +
            std::to_string(info.biCompression) + ")";
  } else {
    // Reached by elimination: the headers were read, the size is positive and the format is plain
    // 24-bit. A new cause of failure in LoadBmp needs its own branch above.
    error = "BMP pixel data shorter than its declared size";
  }
  return false;
}
