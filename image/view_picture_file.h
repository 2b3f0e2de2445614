// Save View As: a picture of the view written as PNG (zlib-compressed, 8-bit
// RGB, no filter) or 24-bit BMP, chosen by the file's extension, written
// through AtomicFileWriter: on any failure an existing file keeps its
// contents and no temporary is left.
// Held by tests/image/view_picture_file_test.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/api/wingdi.h"

enum class ViewPictureFormat { Png, Bmp, Unknown };

// By the extension, case-insensitively: ".png", ".bmp"; anything else Unknown.
ViewPictureFormat ViewPictureFormatOf(const std::string& path);

// `rgb` holds width × height pixels, red-green-blue, top row first.
// Returns an empty string on success, else the reason (strerror of a failed
// write).
std::string SaveViewPicture(const std::string& path, const std::vector<BYTE>& rgb, int width, int height);

// The PNG file's bytes for the same picture (empty when zlib fails).
std::vector<BYTE> EncodePng(const std::vector<BYTE>& rgb, int width, int height);
