// The 640 × 480 view area of the main window (client pixels from (16, 16),
// where frames are copied) taken into a ByteImage, as Save View As and
// skyvue-cli's render write it. ByteImage rows are bottom-up, client rows
// top-down. Held by tests/tools/view_picture_test.cpp.
#pragma once

#include "image/byte_image.h"
#include "platform/win/afxwin.h"

constexpr int kViewAreaLeft = 16;
constexpr int kViewAreaTop = 16;
constexpr int kViewAreaWidth = 640;
constexpr int kViewAreaHeight = 480;

// False when the window has no client pixels covering the view area;
// std::bad_alloc when there is no memory for the picture.
bool CaptureViewArea(const CWnd& window, ByteImage& out);
