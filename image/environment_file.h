// Environment pictures read from a file for the loaders: the format is told
// by the file's first bytes, a latitude-longitude picture (twice as wide as
// high) is converted into a cube cross while it is read (latlong_stream.h),
// and any other picture is read whole. Held by
// tests/image/environment_file_test.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

#include "image/latlong_stream.h"

class FloatImage;
class PictureSource;

// The band reader for the file's format; null with `error` set when the file
// cannot be opened or read as a picture.
std::unique_ptr<PictureSource> OpenPictureSource(const std::string& path, std::string& error);

// True for the sizes read as latitude-longitude pictures.
bool IsLatLongSize(int width, int height);

struct EnvironmentReadResult {
  bool ok = false;
  bool convertedFromLatLong = false;
  int sourceWidth = 0;
  int sourceHeight = 0;
  std::string failure;          // one short reason on failure
  std::size_t bytesNeeded = 0;  // on failure: the memory that could not be had, else 0
};

// Reads `path` into `out` (replaced only on success): a latlong picture as a
// cross of faceSize (<= 0: DefaultLatLongFaceSize), anything else as it is.
// threads as for CrossFromLatLongSource; `progress` hears of every band.
EnvironmentReadResult ReadEnvironmentPicture(const std::string& path, int faceSize, FloatImage& out, int threads = 0,
                                             const RowProgress& progress = {});

// "the picture needs N MB, more than can be allocated", N rounded up.
std::string OutOfMemoryReason(std::size_t bytes);
