// Directions to positions on a vertical cube-cross picture, as the automatic
// exposure samples the environment image.
//
// Conventions: the cross is 3 faces wide and 4 tall, (u, v) in [0, 1] with
// v = 0 at the top row: +y on top, then -x, -z, +x across the second row,
// -y below, +z at the bottom. Held by tests/render/cube_cross_test.cpp.
#pragma once

#include "core/vec3.h"

struct CubeCrossPoint {
  double u = 0.0;
  double v = 0.0;
};

// The axis of the largest component magnitude: 0 x, 1 y, 2 z. Ties go to y
// over x and to z over both.
int MajorAxis(const Vec3& d);

// Position of direction d on the cross. The face scale is the literal
// 0.16666 rather than 1/6, so u falls just short of the face edges; a zero
// vector gives NaN, which callers limit like any other out-of-image value.
CubeCrossPoint CubeCrossCoordinates(const Vec3& d);
