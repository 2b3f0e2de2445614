// Picture loading with reasons for skyvue-cli.
#include "tools/picture_loading.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "image/byte_image.h"
#include "image/byte_stream.h"
#include "image/float_image.h"
#include "platform/gdi/bmp_file.h"

int LoadRadiancePicture(const std::string& path, FloatImage& image, HdrReadStatus& status, std::string& error) {
  ByteStream stream;
  if (!stream.OpenFile(path.c_str())) {
    error = std::strerror(errno);
    return 0;
  }
  const int result = image.ReadHdr(stream, &status);
  if (result == 0) error = status.failure ? status.failure : "unreadable Radiance picture";
  return result;
}

bool LoadBmpPicture(const std::string& path, ByteImage& image, std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  BITMAPINFOHEADER info{};
  const int headers = ReadBmpHeaders(file, info);
  std::fclose(file);
  if (image.LoadBmp(path.c_str())) return true;
  // The reader says only 0; the headers tell why.
  if (!headers) {
    error = "BMP headers cut short";
  } else if (info.biWidth <= 0 || info.biHeight <= 0) {
    error = "BMP size " + std::to_string(info.biWidth) + " x " + std::to_string(info.biHeight) +
            " is not a bottom-up picture";
  } else if (info.biBitCount != 24 || info.biCompression != BI_RGB) {
    error = "not an uncompressed 24-bit BMP (" + std::to_string(info.biBitCount) + " bits, compression " +
            std::to_string(info.biCompression) + ")";
  } else {
    error = "BMP pixel data shorter than its declared size";
  }
  return false;
}
