// Device contexts over 32-bit pixel targets, with the GDI calls the program
// makes: StretchDIBits, BitBlt and SetStretchBltMode.
//
// Conventions: a target holds 4 bytes per pixel in memory order blue, green,
// red, unused (X8R8G8B8); row 0 is the top row; rows lie `pitch` bytes apart.
// Both the software Direct3D surfaces and the window client areas expose such
// a target. Held by tests/platform/gdi/device_context_test.cpp.
#pragma once

#include <functional>

#include "platform/api/wingdi.h"

struct PixelTarget {
  BYTE* bits = nullptr;
  int width = 0;
  int height = 0;
  int pitch = 0;  // bytes from one row to the next
};

struct HDC__ {
  PixelTarget target;
  int stretchMode = BLACKONWHITE;
  // Told of every rectangle a drawing call changed (clipped to the target),
  // so that a window can show what was drawn into its client area.
  std::function<void(const RECT&)> onChanged;
};

// A device context on `target`; free it with DeletePixelTargetDC.
HDC CreatePixelTargetDC(const PixelTarget& target, std::function<void(const RECT&)> onChanged = {});
void DeletePixelTargetDC(HDC dc);

// Copies a rectangle of a device-independent bitmap into the context,
// stretching by nearest pixel. Supports 24- and 32-bit BI_RGB DIBs, bottom-up
// (positive biHeight, source y counted from the bottom row) and top-down.
// A negative destination width or height mirrors the picture. Only SRCCOPY is
// supported. Returns the number of scanlines copied, 0 on failure.
int StretchDIBits(HDC hdc, int xDest, int yDest, int destWidth, int destHeight, int xSrc, int ySrc,
                  int srcWidth, int srcHeight, const void* bits, const BITMAPINFO* info, UINT usage,
                  DWORD rop);

// Copies a cx × cy rectangle from (x1, y1) of hdcSrc to (x, y) of hdc (SRCCOPY).
BOOL BitBlt(HDC hdc, int x, int y, int cx, int cy, HDC hdcSrc, int x1, int y1, DWORD rop);

// Returns the previous mode, 0 for a null context.
int SetStretchBltMode(HDC hdc, int mode);
int GetStretchBltMode(HDC hdc);

// Fills a rectangle with a colour (0x00BBGGRR); used by windows to erase.
void FillTargetRect(HDC hdc, const RECT& rect, COLORREF color);
