// The pictures the viewer commands write: the view area (app/view_capture.h)
// saved as a 24-bit BMP, or as PNG when the path ends in ".png".
// Held by tests/tools/view_picture_test.cpp.
#pragma once

#include <string>

#include "app/view_capture.h"
#include "image/byte_image.h"

// One line in `error` on failure.
bool SavePicture(const ByteImage& image, const std::string& path, std::string& error);
