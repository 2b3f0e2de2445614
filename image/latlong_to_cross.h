// Latitude-longitude (equirectangular) pictures to vertical cube crosses.
//
// Conventions: in the latlong picture row 0 is the top (elevation +90 degrees),
// column 0 starts at azimuth -180 degrees, the middle column is azimuth 0
// (world +x) and the azimuth grows to the right, toward +y, as in the panorama
// view's spherical mapping; pixel (i, j) covers azimuths and elevations of
// [i, i + 1) x [j, j + 1) and is sampled at its centre. The cross follows
// cube_cross_layout.h. Held by tests/image/latlong_to_cross_test.cpp.
#pragma once

#include "core/vec3.h"

class FloatImage;

// Bilinear value of the latlong picture along world direction d (any length):
// wraps around in azimuth, clamps to the first and last rows toward the poles.
void SampleLatLong(const FloatImage& latlong, const Vec3& d, float rgb[3]);

// Fills cross with the 3 * faceSize by 4 * faceSize cross of latlong, every
// face texel the mean of the picture over its footprint (latlong_stream.h;
// unused cells 0).
// cross may be latlong itself. 1 on success; 0 when latlong is empty, faceSize
// is outside 1..kMaxCrossFaceSize or the allocation fails (cross is then
// empty). threads <= 0 uses the program's ThreadCount(); the result is the same for
// any count.
int CrossFromLatLong(const FloatImage& latlong, int faceSize, FloatImage& cross, int threads = 0);
