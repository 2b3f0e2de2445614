// The pictures the viewer commands write: the 640 × 480 view area of the main
// window (client pixels from (16, 16), where frames are copied) taken into a
// ByteImage, and a ByteImage saved as a 24-bit BMP, or as PNG when the path
// ends in ".png". ByteImage rows are bottom-up, client rows top-down.
// Held by tests/tools/view_picture_test.cpp.
#pragma once

#include <string>

#include "image/byte_image.h"
#include "platform/win/afxwin.h"

constexpr int kViewAreaLeft = 16;
constexpr int kViewAreaTop = 16;
constexpr int kViewAreaWidth = 640;
constexpr int kViewAreaHeight = 480;

// False when the window has no client pixels covering the view area;
// std::bad_alloc when there is no memory for the picture.
bool CaptureViewArea(const CWnd& window, ByteImage& out);

// One line in `error` on failure.
bool SavePicture(const ByteImage& image, const std::string& path, std::string& error);
