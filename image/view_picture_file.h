// Save View As: a picture of the view written as PNG (zlib-compressed, 8-bit
// RGB, no filter) or 24-bit BMP, chosen by the file's extension, written
// through AtomicFileWriter: on any failure an existing file keeps its
// contents and no temporary is left.
// Held by tests/image/view_picture_file_test.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/api/wingdi.h"

class ByteImage;

enum class ViewPictureFormat { Png, Bmp, Unknown };

// By the extension, case-insensitively: ".png", ".bmp"; anything else Unknown.
ViewPictureFormat ViewPictureFormatOf(const std::string& path);

// `image` is the view as a DIB holds it (rows bottom-up, blue-green-red).
// Returns an empty string on success, else "PATH: reason" (strerror of a
// failed write).
std::string SaveViewPicture(const std::string& path, const ByteImage& image);

// The PNG file's bytes for `rgb`: width × height pixels, red-green-blue, top
// row first (empty when zlib fails).
std::vector<BYTE> EncodePng(const std::vector<BYTE>& rgb, int width, int height);
