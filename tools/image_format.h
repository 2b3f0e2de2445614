// Which reader a picture file needs: by its first bytes (the OpenEXR magic
// number, "#?" or a resolution line for Radiance, "BM" for BMP), else by its
// extension (never for OpenEXR, which always has its magic number).
// Held by tests/tools/image_format_test.cpp.
#pragma once

#include <cstddef>
#include <string>

enum class ImageFormat { Unknown, Radiance, OpenExr, Bmp };

// Unknown with `error` set (the reason, e.g. the open error) when neither the
// content nor the extension tells.
ImageFormat DetectImageFormat(const std::string& path, std::string& error);
// The same from the file's first bytes (any number; a Radiance resolution
// line is looked for in the first 31), the extension of `path` as fallback.
ImageFormat DetectImageFormat(const unsigned char* bytes, std::size_t size, const std::string& path,
                              std::string& error);
const char* ImageFormatName(ImageFormat format);
