// OpenEXR picture writer: RGB half channels, ZIP compression, scanlines, data
// window = display window = the image, row 0 the top row. Written through
// AtomicFileWriter, so a failed write leaves the previous file. Held by
// tests/image/openexr_reader_test.cpp (and tests/tools/command_openexr_test.cpp).
#pragma once

#include <string>

class FloatImage;

// true, or false with a short reason (an empty image; strerror of a failed
// write).
bool WriteOpenExr(const FloatImage& image, const char* path, std::string& error);
