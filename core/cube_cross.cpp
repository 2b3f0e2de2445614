// Cube-cross geometry; conventions in cube_cross.h.
#include "core/cube_cross.h"

#include <cmath>

namespace {

using cube_cross_detail::Frame;
using cube_cross_detail::kFrames;

Vec3 ToVec3(const double v[3]) {
  return Vec3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The strict comparisons settle ties: (1, 1, 0) gives 1, (1, 0, 1) gives 2, and all zeros also
// give 2.
int AxisOf(double sx, double sy, double sz) {
  const double ax = std::fabs(sx), ay = std::fabs(sy), az = std::fabs(sz);
  if (ax > ay) return az < ax ? 0 : 2;
  return az < ay ? 1 : 2;
}

// The face for cross-space s, as a world face index: cross +x is world +y,
// cross +y is world +z, cross +z is world -x.
int FaceOfCrossSpace(double sx, double sy, double sz) {
  // World (0, 0, -1) arrives as s = (0, -1, 0): axis 1, negative, so face 5.
  switch (AxisOf(sx, sy, sz)) {
    case 0: return sx < 0 ? 3 : 2;
    case 1: return sy < 0 ? 5 : 4;
    default: return sz < 0 ? 0 : 1;
  }
}

const Frame& FrameOfCell(CrossCell cell) {
  const int f = CrossFaceOfCell(cell);
  // A cell without a face yields -1, which must not index the table; face 0 stands in.
  return kFrames[f < 0 ? 0 : f];
}

}  // namespace

CrossCell CrossFaceCell(int face) {
  // The default cell is (1, 1), so a bad index looks the same as face 0.
  if (face < 0 || face >= kCrossFaceCount) return CrossCell{};
  return kFrames[face].cell;
}

int CrossFaceOfCell(CrossCell cell) {
  for (int f = 0; f < kCrossFaceCount; ++f) {
    if (kFrames[f].cell.column == cell.column && kFrames[f].cell.row == cell.row) return f;
  }
  return -1;
}

bool CrossCellHoldsFace(int column, int row) { return CrossFaceOfCell(CrossCell{column, row}) >= 0; }

CrossCellFrame CrossFrameOfCell(CrossCell cell) {
  const Frame& fr = FrameOfCell(cell);
  return CrossCellFrame{ToVec3(fr.centre), ToVec3(fr.right), ToVec3(fr.down)};
}

int MajorAxis(const Vec3& s) { return AxisOf(s.x, s.y, s.z); }

CrossPoint CrossFromDirection(double x, double y, double z) {
  const double w[3] = {x, y, z};
  CrossPoint out;
  out.face = FaceOfCrossSpace(y, z, -x);
  const Frame& fr = kFrames[out.face];
  // Dividing by the largest component keeps a and b within [-1, 1]. For (2, 1, -0.5) the face is 0
  // and depth 2, giving a = 0.5 and b = 0.25. A zero vector divides 0 by 0.
  const double depth = Dot(w, fr.centre);  // the major component, > 0
  out.cell = fr.cell;
  out.a = Dot(w, fr.right) / depth;
  out.b = Dot(w, fr.down) / depth;
  return out;
}

void DirectionFromCross(CrossCell cell, double a, double b, double direction[3]) {
  const int f = CrossFaceOfCell(cell);
  // The length of the original direction is not restored: face 0 with (0.5, 0.25) gives (1, 0.5,
  // -0.25), half the vector (2, 1, -0.5) that lands there.
  DirectionFromCrossFace(f < 0 ? 0 : f, a, b, direction);
}

Vec3 DirectionFromCross(CrossCell cell, double a, double b) {
  double d[3];
  DirectionFromCross(cell, a, b, d);
  return ToVec3(d);
}
