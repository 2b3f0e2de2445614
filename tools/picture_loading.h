// Loading pictures for skyvue-cli commands with a reason for every failure,
// through the program's own readers (FloatImage::ReadHdr, ByteImage::LoadBmp).
// Held by tests/tools/picture_loading_test.cpp.
#pragma once

#include <string>

#include "image/hdr_read_status.h"

class ByteImage;
class FloatImage;

// The reader's result (1 or 2), or 0 with `error` set.
int LoadRadiancePicture(const std::string& path, FloatImage& image, HdrReadStatus& status, std::string& error);
// true, or false with `error` set.
bool LoadBmpPicture(const std::string& path, ByteImage& image, std::string& error);
