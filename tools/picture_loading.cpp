// Picture loading with reasons for skyvue-cli.
#include "tools/picture_loading.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/byte_image.h"
#include "image/float_image.h"
#include "image/openexr_source.h"
#include "image/openexr_writer.h"
#include "image/radiance_writer.h"
#include "platform/gdi/bmp_file.h"

// Picture reading runs along two routes. PictureInput keeps one open stream, so the format sniff
// and the read after it see the same bytes, even from a pipe; Open has to succeed before its other
// methods are called. LoadHdrPicture and LoadEnvironmentPicture work by path instead:
// CheckHdrFormat filters the file first, then the loader opens it again by name. Failures come
// back as text in the error string, bare from PictureInput and prefixed with the path from the
// path-based HDR functions.
bool PictureInput::Open(const std::string& path, std::string& error) {
  m_path = path;
  if (path == "-") {
    if (m_stream.OpenStandardInput()) return true;
    error = "standard input is closed";
    return false;
  }
  struct stat info;
  // Opening a directory for reading can succeed on POSIX systems and fail only at the first read,
  // so it is turned down here with the system's own wording.
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    error = std::strerror(EISDIR);
    return false;
  }
  if (m_stream.OpenFile(path.c_str())) return true;
  // errno has to be read straight after the failed open, before another call can overwrite it.
  error = std::strerror(errno);
  return false;
}

ImageFormat PictureInput::Format(std::string& error) {
  // Looking at the buffered window consumes nothing.
  const std::size_t size = m_stream.PeekWindow();
  return DetectImageFormat(m_stream.Window(), size, m_path, error);
}

int PictureInput::LoadRadiance(FloatImage& image, HdrReadStatus& status, std::string& error) {
  const int result = image.ReadHdr(m_stream, &status);
  // The status may carry no reason, and building a string from a null pointer is undefined, hence
  // the fallback text.
  if (result == 0) error = status.failure ? status.failure : "unreadable Radiance picture";
  return result;
}

bool PictureInput::LoadBmp(ByteImage& image, std::string& error) {
  if (image.ReadBmp(m_stream, &error)) return true;
  if (error.empty()) error = "unreadable BMP picture";
  return false;
}

int PictureInput::ReadRadianceHeader(HdrReadStatus& status, std::string& error) {
  const int result = ReadHdrHeader(m_stream, status);
  if (result == 0) error = status.failure ? status.failure : "unreadable Radiance picture";
  return result;
}

bool PictureInput::ReadBmpHeader(BITMAPINFOHEADER& info, std::string& error) {
  unsigned char headers[kBmpHeaderBytes];
  // Taken before the read moves the stream on, so the size handed to the check still includes the
  // header bytes.
  const long long size = m_stream.Remaining();
  if (m_stream.Read(headers, sizeof headers) != sizeof headers) {
    error = "BMP headers cut short";
    return false;
  }
  // The returned text is the verdict: empty means the headers passed, and it replaces whatever the
  // caller had in error.
  error = CheckBmpHeaders(headers, size, &info);
  return error.empty();
}

bool PictureInput::LoadHdr(FloatImage& image, PictureFileInfo& info, std::string& error) {
  return LoadPictureStream(LibraryPath().c_str(), m_stream, image, &info, error);
}

bool PictureInput::ReadOpenExrHeader(ExrInfo& info, std::string& error) {
  const std::unique_ptr<OpenExrSource> exr = OpenOpenExrStream(LibraryPath().c_str(), m_stream, error);
  if (!exr) return false;
  // Copied out because the source is destroyed on return.
  info = exr->Info();
  return true;
}

int LoadRadiancePicture(const std::string& path, FloatImage& image, HdrReadStatus& status, std::string& error) {
  PictureInput input;
  if (!input.Open(path, error)) return 0;
  return input.LoadRadiance(image, status, error);
}

namespace {

// Only the two HDR formats go to the HDR readers: anything else (an endless
// stream of zero bytes included) is refused from its first bytes.
bool CheckHdrFormat(const std::string& path, std::string& error) {
  // A pipe or FIFO is not opened twice: its reader tells what it holds.
  struct stat info;
  // A path that cannot be examined, or a directory, falls through to the detection below, which
  // supplies the reason.
  if (::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode)) return true;
  const ImageFormat format = DetectImageFormat(path, error);
  if (format == ImageFormat::Radiance || format == ImageFormat::OpenExr) return true;
  if (format == ImageFormat::Bmp) error = "a BMP picture, not a Radiance or OpenEXR one";
  error = "cannot read " + path + ": " + error;
  return false;
}

bool EndsWithExr(const std::string& path) {
  // For a shorter name the unsigned subtraction would wrap and substr would throw. "a.EXR" yields
  // ".EXR", which is lowered to ".exr" and matches.
  if (path.size() < 4) return false;
  std::string ext = path.substr(path.size() - 4);
  for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return ext == ".exr";
}

}  // namespace

bool LoadHdrPicture(const std::string& name, FloatImage& image, PictureFileInfo& info, std::string& error) {
  const std::string path = name == "-" ? "/dev/stdin" : name;
  // This error already names the path, so only the loader's error below gets the prefix.
  if (!CheckHdrFormat(path, error)) return false;
  if (LoadPictureFile(path.c_str(), image, &info, error)) return true;
  error = "cannot read " + path + ": " + error;
  return false;
}

bool LoadEnvironmentPicture(const std::string& name, FloatImage& cross, int faceSize, EnvironmentLoadInfo& info,
                            std::string& error) {
  const std::string path = name == "-" ? "/dev/stdin" : name;
  if (!CheckHdrFormat(path, error)) return false;
  const EnvironmentLoadResult result = LoadEnvironmentCross(path.c_str(), cross, faceSize, &info, error);
  if (result == EnvironmentLoadResult::Ok) return true;
  // A picture whose shape is not recognised gets its own message, so it can be told from one that
  // could not be read.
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
  if (WriteHdr(image, path.c_str(), true, &error)) return true;
  // Unlike the OpenEXR branch, no path is added, so WriteHdr's text has to name the file itself.
  error = "cannot write " + error;
  return false;
}

bool LoadBmpPicture(const std::string& path, ByteImage& image, std::string& error) {
  PictureInput input;
  return input.Open(path, error) && input.LoadBmp(image, error);
}

std::string BmpFailureReason(const std::string& path) {
  struct stat info;
  if (path == "-" || ::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
  ByteImage image;
  std::string error;
  // Decodes the whole picture again just for the reason. An empty result can also mean that this
  // second read succeeded.
  return LoadBmpPicture(path, image, error) ? "" : error;
}
