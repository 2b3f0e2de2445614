// Cube-cross geometry: the vertical cross of six face cells, where a world
// direction lands on it and back.
//
// Conventions: 3 cells wide, 4 high; cell (column, row) counts from the left
// and the top. World z is up. The cross shows world +x in the centre cell
// (1, 1), +z above it (1, 0), -z below it (1, 2), -x at the bottom (1, 3),
// +y to the right (2, 1) and -y to the left (0, 1); the side cells read
// upright (world +z toward row 0). Inside a cell, (a, b) in [-1, 1] run from
// its left and top edges to its right and bottom edges. "Cross space" is
// s = (d.y, d.z, -d.x): the face is that of s's largest component, ties going
// to s.y over s.x and to s.z over both. Held by tests/core/cube_cross_test.cpp.
#pragma once

#include "core/vec3.h"

struct CrossCell {
  int column = 1;
  int row = 1;
};

// The six face cells, indexed by world axis: +x, -x, +y, -y, +z, -z.
constexpr int kCrossFaceCount = 6;
CrossCell CrossFaceCell(int face);
// The face a cell holds, or -1.
int CrossFaceOfCell(CrossCell cell);
bool CrossCellHoldsFace(int column, int row);

// The plane of one cell at distance 1 in world coordinates: the direction
// through cell position (a, b) is centre + a * right + b * down. Valid for the
// six face cells; any other cell gives the frame of (1, 1).
struct CrossCellFrame {
  Vec3 centre;
  Vec3 right;
  Vec3 down;
};
CrossCellFrame CrossFrameOfCell(CrossCell cell);

// The cross-space axis of the largest component magnitude of s: 0 x, 1 y,
// 2 z, ties to y over x and to z over both.
int MajorAxis(const Vec3& s);

// Where world direction (x, y, z) lands: the face and its cell, and (a, b) on
// the cell's plane. A zero direction gives NaN coordinates; so does a
// non-finite one.
struct CrossPoint {
  int face = 0;
  CrossCell cell;
  double a = 0.0;
  double b = 0.0;
};
CrossPoint CrossFromDirection(double x, double y, double z);
inline CrossPoint CrossFromDirection(const Vec3& d) { return CrossFromDirection(d.x, d.y, d.z); }

// The inverse: the world direction through (a, b) of a face cell, on its plane
// at distance 1, in double (any other cell is taken as (1, 1)).
void DirectionFromCross(CrossCell cell, double a, double b, double direction[3]);
// The same rounded to floats.
Vec3 DirectionFromCross(CrossCell cell, double a, double b);
// The same for the cell of face `face` (0 .. 5), inline for per-texel loops.
inline void DirectionFromCrossFace(int face, double a, double b, double direction[3]);

namespace cube_cross_detail {

struct Frame {
  double centre[3];
  double right[3];
  double down[3];
  CrossCell cell;
};

// World frames by face index (+x, -x, +y, -y, +z, -z): the cross-space faces
// brought back to the world by d = (-s.z, s.x, s.y), the inverse of
// s = (d.y, d.z, -d.x).
inline constexpr Frame kFrames[kCrossFaceCount] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 1}},    // +x: the front, upright
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 3}},    // -x: the back, upside down
    {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}, {2, 1}},   // +y: right of the front
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1}},   // -y: left of the front
    {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 0}},     // +z: above the front
    {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {1, 2}},   // -z: below the front
};

}  // namespace cube_cross_detail

inline void DirectionFromCrossFace(int face, double a, double b, double direction[3]) {
  const cube_cross_detail::Frame& fr = cube_cross_detail::kFrames[face];
  for (int i = 0; i < 3; ++i) direction[i] = fr.centre[i] + a * fr.right[i] + b * fr.down[i];
}
