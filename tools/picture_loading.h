// Loading pictures for skyvue-cli commands with a reason for every failure,
// through the program's own readers (FloatImage::ReadHdr, ByteImage::LoadBmp).
// Held by tests/tools/picture_loading_test.cpp.
#pragma once

#include <string>

#include "image/environment_loading.h"
#include "image/hdr_read_status.h"
#include "image/picture_file.h"

class ByteImage;
class FloatImage;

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
