// An environment picture file of any format and layout, read and made into the
// vertical cube cross the cube-map loaders encode. A latitude-longitude
// panorama is converted band by band while it is read (latlong_stream.h), so
// it is never held whole; every other layout is read whole and rearranged.
// Held by tests/image/environment_loading_test.cpp.
#pragma once

#include <array>
#include <optional>
#include <string>

#include "image/environment_layout.h"
#include "image/latlong_stream.h"
#include "image/picture_file.h"

class FloatImage;

enum class EnvironmentLoadResult { Ok, Unreadable, UnknownLayout, OutOfMemory };

struct EnvironmentLoadInfo {
  PictureFileInfo file;
  EnvironmentLayout layout = EnvironmentLayout::Unknown;
  int width = 0;   // of the picture as read
  int height = 0;
  // The cross's channel maxima (FloatImage::ChannelMax over all of it) where
  // the load found them on the way, as a panorama's conversion does; such a
  // cross also holds +0 in its unused cells, so NormaliseConvertedCross may
  // normalise it without a pass of its own for the maxima or those cells.
  std::optional<std::array<float, 3>> channelMax;
};

// Reads `path` into `cross` as a vertical cube cross (faceSize for panoramas,
// <= 0 the default). On failure `cross` is left as it was and `error` holds a
// short reason; `info` may be null. The work runs on up to `threads` threads
// (<= 0: every hardware thread; the result is the same for any count), and
// `progress` hears of every band of rows read.
EnvironmentLoadResult LoadEnvironmentCross(const char* path, FloatImage& cross, int faceSize, EnvironmentLoadInfo* info,
                                           std::string& error, int threads = 0, const RowProgress& progress = {});

// Normalises a cross that LoadEnvironmentCross read (NormaliseEnvironment),
// with the maxima and the untouched unused cells of a panorama's conversion
// where `info` has them (NormaliseConvertedCross). Returns the scale.
float NormaliseLoadedCross(FloatImage& cross, const EnvironmentLoadInfo& info, int threads = 0);
