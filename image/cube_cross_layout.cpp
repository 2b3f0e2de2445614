// Cube cross layout; conventions in cube_cross_layout.h.
#include "image/cube_cross_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/float_image.h"

namespace {

struct Frame {
  double centre[3];
  double right[3];
  double down[3];
  CrossCell cell;
};

// World frames by face index (+x, -x, +y, -y, +z, -z). They are the cross-space
// planes of CubeCrossCoordinates brought back to the world by
// d = (-s.z, s.x, s.y), the inverse of s = (d.y, d.z, -d.x).
constexpr Frame kFrames[kCrossFaceCount] = {
    {{1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 1}},    // +x: the front, upright
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 3}},    // -x: the back, upside down
    {{0, 1, 0}, {-1, 0, 0}, {0, 0, -1}, {2, 1}},   // +y: right of the front
    {{0, -1, 0}, {1, 0, 0}, {0, 0, -1}, {0, 1}},   // -y: left of the front
    {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 0}},     // +z: above the front
    {{0, 0, -1}, {0, 1, 0}, {-1, 0, 0}, {1, 2}},   // -z: below the front
};

int FaceOfCell(CrossCell cell) {
  for (int f = 0; f < kCrossFaceCount; ++f) {
    if (kFrames[f].cell.column == cell.column && kFrames[f].cell.row == cell.row) return f;
  }
  return -1;
}

Vec3 ToVec3(const double v[3]) {
  return Vec3(static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]));
}

double Dot(const double a[3], const double b[3]) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The face CubeCrossCoordinates picks for cross-space s, as a world face index.
int FaceOfCrossSpace(double sx, double sy, double sz) {
  const double ax = std::fabs(sx), ay = std::fabs(sy), az = std::fabs(sz);
  int axis;
  if (ax > ay) {
    axis = az < ax ? 0 : 2;
  } else {
    axis = az < ay ? 1 : 2;
  }
  // Cross-space axis and sign to the world face: cross +x is world +y, cross +y
  // is world +z, cross +z is world -x.
  switch (axis) {
    case 0: return sx < 0 ? 3 : 2;
    case 1: return sy < 0 ? 5 : 4;
    default: return sz < 0 ? 0 : 1;
  }
}

}  // namespace

CrossCell CrossFaceCell(int face) {
  if (face < 0 || face >= kCrossFaceCount) return CrossCell{};
  return kFrames[face].cell;
}

bool CrossCellHoldsFace(int column, int row) { return FaceOfCell(CrossCell{column, row}) >= 0; }

CrossCellFrame CrossFrameOfCell(CrossCell cell) {
  int f = FaceOfCell(cell);
  if (f < 0) f = 0;
  return CrossCellFrame{ToVec3(kFrames[f].centre), ToVec3(kFrames[f].right), ToVec3(kFrames[f].down)};
}

bool CrossFaceSize(int width, int height, int& faceW, int& faceH) {
  faceW = width / 3;
  faceH = height / 4;
  return faceW >= 1 && faceH >= 1;
}

Vec3 CrossTexelDirection(CrossCell cell, int x, int y, int faceSize) {
  return CrossTexelDirection(cell, x, y, faceSize, faceSize);
}

Vec3 CrossTexelDirection(CrossCell cell, int x, int y, int faceW, int faceH) {
  int f = FaceOfCell(cell);
  if (f < 0) f = 0;
  const Frame& fr = kFrames[f];
  // Exact cell geometry: texel centres at (x + 0.5) / faceW of the cell.
  const double a = (2.0 * x + 1.0) / faceW - 1.0;
  const double b = (2.0 * y + 1.0) / faceH - 1.0;
  double d[3];
  for (int i = 0; i < 3; ++i) d[i] = fr.centre[i] + a * fr.right[i] + b * fr.down[i];
  return ToVec3(d);
}

CrossPixel CrossPixelFromDirection(const Vec3& d, int faceSize) {
  return CrossPixelFromDirection(d, faceSize, faceSize);
}

CrossPixel CrossPixelFromDirection(const Vec3& d, int faceW, int faceH) {
  const double w[3] = {d.x, d.y, d.z};
  CrossPixel out;
  if (!std::isfinite(w[0]) || !std::isfinite(w[1]) || !std::isfinite(w[2]) ||
      (w[0] == 0.0 && w[1] == 0.0 && w[2] == 0.0)) {
    out.cell = CrossCell{1, 1};
    out.column = 1.5 * faceW;
    out.row = 1.5 * faceH;
    return out;
  }
  const Frame& fr = kFrames[FaceOfCrossSpace(w[1], w[2], -w[0])];
  const double depth = Dot(w, fr.centre);  // the major component, > 0
  const double a = Dot(w, fr.right) / depth;
  const double b = Dot(w, fr.down) / depth;
  out.cell = fr.cell;
  out.column = (fr.cell.column + 0.5 * (a + 1.0)) * faceW;
  out.row = (fr.cell.row + 0.5 * (b + 1.0)) * faceH;
  return out;
}

void ClearUnusedCellsOfRow(FloatImage& cross, int faceW, int faceH, int row) {
  if (!cross.m_rows || row < 0 || row >= cross.m_height || faceH < 1) return;
  const int band = row / faceH;
  for (int column = 0; column < 3; ++column) {
    if (band > 3 || CrossCellHoldsFace(column, band)) continue;
    const int x0 = column * faceW;
    const int count = std::min(faceW, cross.m_width - x0);
    if (count > 0) std::memset(cross.Pixel(row, x0), 0, 3 * sizeof(float) * static_cast<std::size_t>(count));
  }
}
