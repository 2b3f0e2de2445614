// Cube-cross coordinates of a direction. Held by tests/render/cube_cross_test.cpp.
#include "render/cube_cross.h"

#include <cmath>

int MajorAxis(const Vec3& d) {
  const double ax = std::fabs(static_cast<double>(d.x));
  const double ay = std::fabs(static_cast<double>(d.y));
  const double az = std::fabs(static_cast<double>(d.z));
  if (ax > ay) return az < ax ? 0 : 2;
  return az < ay ? 1 : 2;
}

CubeCrossPoint CubeCrossCoordinates(const Vec3& d) {
  constexpr double kFace = 0.16666;
  const double x = d.x, y = d.y, z = d.z;
  const double component[3] = {x, y, z};
  int face = MajorAxis(d);
  if (component[face] < 0.0) face += 3;
  switch (face) {
    case 0:  // +x
      return {kFace * (z / x) + 0.8333333333333334, -0.125 * (y / x) + 0.375};
    case 1:  // +y
      return {kFace * (x / y) + 0.5, -0.125 * (z / y) + 0.125};
    case 2:  // +z
      return {kFace * (x / z) + 0.5, 0.125 * (y / z) + 0.875};
    case 3:  // -x
      return {kFace * (z / x) + kFace, 0.125 * (y / x) + 0.375};
    case 4:  // -y
      return {-kFace * (x / y) + 0.5, -0.125 * (z / y) + 0.625};
    default:  // -z
      return {-kFace * (x / z) + 0.5, 0.125 * (y / z) + 0.375};
  }
}
