// Loading pictures for skyvue-cli commands with a reason for every failure,
// through the program's own readers (FloatImage::ReadHdr, ByteImage::ReadBmp,
// the OpenEXR reader). "-" reads standard input; a pipe, FIFO or device is
// read front to back without seeking: the format is sniffed from the
// stream's buffered first bytes, which the reader then gets as well.
// Held by tests/tools/picture_loading_test.cpp.
#pragma once

#include <string>

#include "image/byte_stream.h"
#include "image/environment_loading.h"
#include "image/hdr_read_status.h"
#include "image/picture_file.h"
#include "platform/api/wingdi.h"
#include "tools/image_format.h"

class ByteImage;
class FloatImage;

class PictureInput {
 public:
  // False with `error` set to the reason (the file is named by the caller).
  bool Open(const std::string& path, std::string& error);
  // By the first bytes, else by the extension; Unknown with `error` set.
  ImageFormat Format(std::string& error);

  // The reader's result (1 or 2), or 0 with `error` set.
  int LoadRadiance(FloatImage& image, HdrReadStatus& status, std::string& error);
  // A Radiance or OpenEXR picture from the stream already open.
  bool LoadHdr(FloatImage& image, PictureFileInfo& info, std::string& error);
  bool LoadBmp(ByteImage& image, std::string& error);
  // Headers only, no pixel is read or allocated: 1 or 2 as LoadRadiance
  // would give for an intact file, or 0 with `error` set.
  int ReadRadianceHeader(HdrReadStatus& status, std::string& error);
  bool ReadBmpHeader(BITMAPINFOHEADER& info, std::string& error);
  // The OpenEXR headers and chunk table, no pixel (from a pipe the file is
  // read into memory but not decoded); false with `error` set.
  bool ReadOpenExrHeader(ExrInfo& info, std::string& error);

 private:
  // The name the OpenEXR library opens a regular file by.
  std::string LibraryPath() const { return m_path == "-" ? "/dev/stdin" : m_path; }

  std::string m_path;
  ByteStream m_stream;
};

// The reader's result (1 or 2), or 0 with `error` set.
int LoadRadiancePicture(const std::string& path, FloatImage& image, HdrReadStatus& status, std::string& error);
// A Radiance or OpenEXR picture as it stands; false with `error` set ("cannot
// read PATH: reason"). A file of neither format is refused at once.
bool LoadHdrPicture(const std::string& path, FloatImage& image, PictureFileInfo& info, std::string& error);
// The same made into a vertical cube cross (faceSize for panoramas, <= 0 the
// default); other shapes are refused with the loaders' message.
bool LoadEnvironmentPicture(const std::string& path, FloatImage& cross, int faceSize, EnvironmentLoadInfo& info,
                            std::string& error);
// Writes an HDR picture: OpenEXR (half, ZIP) when the name ends in .exr, else
// Radiance with run-length scanlines; false with `error` set.
bool WriteHdrPicture(const FloatImage& image, const std::string& path, std::string& error);

// true, or false with `error` set.
bool LoadBmpPicture(const std::string& path, ByteImage& image, std::string& error);
// Why the viewer could not load `path` as a BMP panorama, read again from the
// file; empty when it is not a regular file (a pipe cannot be read twice).
std::string BmpFailureReason(const std::string& path);
