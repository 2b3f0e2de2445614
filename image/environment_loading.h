// An environment picture file of any format and layout, read and made into the
// vertical cube cross the cube-map loaders encode. Held by
// tests/image/environment_loading_test.cpp.
#pragma once

#include <string>

#include "image/environment_layout.h"
#include "image/picture_file.h"

class FloatImage;

enum class EnvironmentLoadResult { Ok, Unreadable, UnknownLayout, OutOfMemory };

struct EnvironmentLoadInfo {
  PictureFileInfo file;
  EnvironmentLayout layout = EnvironmentLayout::Unknown;
  int width = 0;   // of the picture as read
  int height = 0;
};

// Reads `path` into `cross` as a vertical cube cross (faceSize for panoramas,
// <= 0 the default). On failure `cross` is left as it was and `error` holds a
// short reason; `info` may be null.
EnvironmentLoadResult LoadEnvironmentCross(const char* path, FloatImage& cross, int faceSize, EnvironmentLoadInfo* info,
                                           std::string& error);
