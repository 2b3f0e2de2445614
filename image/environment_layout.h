// The shapes an environment picture comes in, told apart by its aspect and, for
// OpenEXR, its envmap attribute, and their conversion into the vertical cube
// cross the loaders encode (cube_cross_layout.h).
//
// Conventions: a vertical cross is 3 x 4 square cells (W / 3 == H / 4; the
// columns and rows the integer division leaves, fewer than a cell, are not
// read), a horizontal cross 4 x 3 (W / 4 == H / 3, the same): the vertical cross's middle row is its columns
// 0 to 2, its column 3 the vertical cross's bottom cell turned by 180 degrees,
// the cells above and below the centre stay in column 1. A cube strip (W x 6W)
// is OpenEXR's cube map: square faces stacked +X, -X, +Y, -Y, +Z, -Z of its
// y-up frame, world (x, y, z) (z up) being OpenEXR's (-y, z, x) as in its
// latitude-longitude maps. A latitude-longitude panorama is 2 : 1 within one
// pixel (latlong_to_cross.h). Held by tests/image/environment_layout_test.cpp.
#pragma once

#include <string>

#include "image/openexr_reader.h"

class FloatImage;

enum class EnvironmentLayout { Unknown, VerticalCross, HorizontalCross, CubeStrip, LatLong };

// "vertical-cross", "horizontal-cross", "cube-strip", "latlong", "unknown".
const char* EnvironmentLayoutName(EnvironmentLayout layout);

// The refusal of any other shape, as the loaders show it, and its reason alone.
#define SKYVUE_UNKNOWN_LAYOUT_REASON \
  "the picture is neither a cube cross (3:4 or 4:3), a cube strip (1:6) nor a latitude-longitude panorama (2:1)"
constexpr const char* kUnknownLayoutReason = SKYVUE_UNKNOWN_LAYOUT_REASON;
constexpr const char* kUnknownLayoutMessage = "Cannot Load File: " SKYVUE_UNKNOWN_LAYOUT_REASON;
#undef SKYVUE_UNKNOWN_LAYOUT_REASON

// An envmap attribute decides (a cube must be exactly 1 : 6); otherwise the
// aspect.
EnvironmentLayout DetectEnvironmentLayout(int width, int height, ExrEnvmap envmap = ExrEnvmap::None);

// Face size of the cross a panorama becomes by default: a quarter of its width,
// at most 2048, at least 1.
int DefaultLatLongFaceSize(int width);

// Replaces `image` by its vertical cross; a vertical cross is left as it is.
// faceSize applies to panoramas only (<= 0: the default). False with a reason
// (image unchanged) for an unknown layout or when memory runs out.
bool ConvertToVerticalCross(FloatImage& image, EnvironmentLayout layout, int faceSize, std::string& error);

// The cell moves of a horizontal cross into a vertical one, alone (both ways).
void VerticalCrossFromHorizontal(const FloatImage& horizontal, int faceSize, FloatImage& vertical);
void HorizontalCrossFromVertical(const FloatImage& vertical, int faceSize, FloatImage& horizontal);
