// Cube-cross coordinates of a direction. Held by tests/render/cube_cross_test.cpp.
#include "render/cube_cross.h"

CubeCrossPoint CubeCrossCoordinates(const Vec3& d) {
  constexpr double kFace = 0.16666;
  // Cell centres by world face (+x, -x, +y, -y, +z, -z): (column + 0.5) / 3
  // and (row + 0.5) / 4, but the left cell's u is the face scale itself.
  static constexpr double kCentreU[kCrossFaceCount] = {0.5, 0.5, 0.8333333333333334, kFace, 0.5, 0.5};
  static constexpr double kCentreV[kCrossFaceCount] = {0.375, 0.875, 0.375, 0.375, 0.125, 0.625};
  // Cross space back to the world: d = (-s.z, s.x, s.y).
  const double x = d.x, y = d.y, z = d.z;
  const CrossPoint p = CrossFromDirection(-z, x, y);
  return {kFace * p.a + kCentreU[p.face], 0.125 * p.b + kCentreV[p.face]};
}
