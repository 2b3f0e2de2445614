// HDR picture files of either format the viewer reads, told apart by their
// first bytes (the OpenEXR magic number), never by the name: OpenEXR through
// the OpenEXR library, everything else through the Radiance reader. Held by
// tests/image/openexr_reader_test.cpp (TheFormatIsToldByTheMagicNumber).
#pragma once

#include <memory>
#include <string>

#include "image/hdr_read_status.h"
#include "image/openexr_reader.h"

class ByteStream;
class FloatImage;
class OpenExrSource;
class PictureSource;

enum class PictureFormat { Radiance, OpenExr };

struct PictureFileInfo {
  PictureFormat format = PictureFormat::Radiance;
  int radianceResult = 0;   // FloatImage::ReadHdr's 1 or 2 for Radiance files
  HdrReadStatus radiance;
  ExrInfo exr;
};

// The format the first bytes of the file name; false with the open error.
bool DetectPictureFormat(const char* path, PictureFormat& format, std::string& error);

// Reads the whole picture into `image` (row 0 the top row); false with a short
// reason and `image` empty. `info` may be null.
bool LoadPictureFile(const char* path, FloatImage& image, PictureFileInfo* info, std::string& error);
// The same from a stream open on `path` with nothing consumed yet (its first
// bytes may have been looked at); `path` names it for the OpenEXR library.
bool LoadPictureStream(const char* path, ByteStream& stream, FloatImage& image, PictureFileInfo* info,
                       std::string& error);

// The band reader of the file's format (row 0 the top row), its headers read;
// null with a short reason. `info` may be null.
std::unique_ptr<PictureSource> OpenPictureSource(const char* path, PictureFileInfo* info, std::string& error);

// The OpenEXR reader of `stream`, open on `path` with nothing consumed yet:
// the headers and the chunk table are read, no pixel. A regular file is
// opened again by `path` (the library seeks in it); a pipe or device, which
// cannot be, is read whole into memory first. `stream` is closed; null with a
// short reason.
std::unique_ptr<OpenExrSource> OpenOpenExrStream(const char* path, ByteStream& stream, std::string& error);
