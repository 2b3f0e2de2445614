// Picture loading with reasons for skyvue-cli.
#include "tools/picture_loading.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "image/byte_image.h"
#include "image/float_image.h"
#include "platform/gdi/bmp_file.h"

bool PictureInput::Open(const std::string& path, std::string& error) {
  m_path = path;
  if (path == "-") {
    if (m_stream.OpenStandardInput()) return true;
    error = "standard input is closed";
    return false;
  }
  struct stat info;
  if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    error = std::strerror(EISDIR);
    return false;
  }
  if (m_stream.OpenFile(path.c_str())) return true;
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
  const long long size = m_stream.Remaining();
  if (m_stream.Read(headers, sizeof headers) != sizeof headers) {
    error = "BMP headers cut short";
    return false;
  }
  error = CheckBmpHeaders(headers, size, &info);
  return error.empty();
}

int LoadRadiancePicture(const std::string& path, FloatImage& image, HdrReadStatus& status, std::string& error) {
  PictureInput input;
  if (!input.Open(path, error)) return 0;
  return input.LoadRadiance(image, status, error);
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
  return LoadBmpPicture(path, image, error) ? "" : error;
}
