// Which reader a picture file needs: by its first bytes (the OpenEXR magic
// number, "#?" or a resolution line for Radiance, "BM" for BMP), else by its
// extension (never for OpenEXR, which always has its magic number).
// Held by tests/tools/image_format_test.cpp.
#pragma once

#include <string>

enum class ImageFormat { Unknown, Radiance, OpenExr, Bmp };

// Unknown with `error` set (the reason, e.g. the open error) when neither the
// content nor the extension tells.
ImageFormat DetectImageFormat(const std::string& path, std::string& error);
const char* ImageFormatName(ImageFormat format);
