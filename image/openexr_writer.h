// OpenEXR picture writer: RGB half channels, ZIP compression, scanlines, data
// window = display window = the image, row 0 the top row. The file is written
// under a temporary name in the target's directory and renamed over the
// target, so a failed write leaves the previous file. Held by
// tests/image/openexr_reader_test.cpp (and tests/tools/command_openexr_test.cpp).
#pragma once

#include <string>

class FloatImage;

// true, or false with a short reason (an empty image, an unwritable path).
bool WriteOpenExr(const FloatImage& image, const char* path, std::string& error);
