// Environment maps in the latitude-longitude form most maps come in today: a
// picture exactly twice as wide as high cannot be a vertical cube cross (3 x 4
// faces), so the loaders convert it into one first. Beyond the original
// program, which read every picture as a cross.
// Held by tests/app/environment_conversion_test.cpp.
#pragma once

#include "image/float_image.h"

// True when `image` is latitude-longitude (width exactly twice its height).
bool IsLatLongPicture(const FloatImage& image);

// Replaces a latitude-longitude picture by the vertical cross the loaders
// read, with faces a quarter of its width (at most 2048); any other picture is
// left as it is. False when the conversion could not be made (out of memory);
// the picture is then left as it was.
bool ConvertLatLongToCross(FloatImage& image);

// Texels at or above this part of the brightest value of a normalised
// environment are lit as direct lights when a diffuse map is computed from it,
// so that a sun does not ring through the harmonics.
constexpr float kDiffuseSunThreshold = 0.02f;
