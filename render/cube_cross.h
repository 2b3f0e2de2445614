// Directions to positions on a vertical cube-cross picture, as the automatic
// exposure samples the environment image: core/cube_cross.h's mapping with
// the original program's face scale.
//
// Conventions: the argument is in cross space (core/cube_cross.h); (u, v) in
// [0, 1] with v = 0 at the top row: +y on top, then -x, -z, +x across the
// second row, -y below, +z at the bottom. Held by tests/render/cube_cross_test.cpp.
#pragma once

#include "core/cube_cross.h"

struct CubeCrossPoint {
  double u = 0.0;
  double v = 0.0;
};

// Position of direction d on the cross. The face scale is the literal
// 0.16666 rather than 1/6 (and so is the centre of the left cell), so u falls
// just short of the face edges; a zero vector gives NaN, which callers limit
// like any other out-of-image value.
CubeCrossPoint CubeCrossCoordinates(const Vec3& d);
