// Cube cross layout; conventions in cube_cross_layout.h.
#include "image/cube_cross_layout.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/float_image.h"

// Both sizes are set even when the result is false. Remainders are dropped: a width of 1025 gives
// 341-pixel faces and leaves two pixel columns outside the cells.
bool CrossFaceSize(int width, int height, int& faceW, int& faceH) {
  faceW = width / 3;
  faceH = height / 4;
  return faceW >= 1 && faceH >= 1;
}

Vec3 CrossTexelDirection(CrossCell cell, int x, int y, int faceSize) {
  return CrossTexelDirection(cell, x, y, faceSize, faceSize);
}

Vec3 CrossTexelDirection(CrossCell cell, int x, int y, int faceW, int faceH) {
  // Exact cell geometry: texel centres at (x + 0.5) / faceW of the cell.
  return DirectionFromCross(cell, (2.0 * x + 1.0) / faceW - 1.0, (2.0 * y + 1.0) / faceH - 1.0);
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
  const CrossPoint p = CrossFromDirection(w[0], w[1], w[2]);
  out.cell = p.cell;
  // Reverses the scaling in CrossTexelDirection: with faceW 4, texel 0 of cell column 1 has p.a =
  // -0.75, so this gives (1 + 0.125) * 4 = 4.5, its centre in the whole picture.
  out.column = (p.cell.column + 0.5 * (p.a + 1.0)) * faceW;
  out.row = (p.cell.row + 0.5 * (p.b + 1.0)) * faceH;
  return out;
}

void ClearUnusedCellsOfRow(FloatImage& cross, int faceW, int faceH, int row) {
  if (!cross.m_rows || row < 0 || row >= cross.m_height || faceH < 1) return;
  const int band = row / faceH;
  for (int column = 0; column < 3; ++column) {
    // Rows left over below the fourth band belong to no cell and keep their contents.
    if (band > 3 || CrossCellHoldsFace(column, band)) continue;
    const int x0 = column * faceW;
    // Clips to the picture's right edge; a cell starting beyond it gives a negative count, which
    // must not reach the cast to size_t.
    const int count = std::min(faceW, cross.m_width - x0);
    if (count > 0) std::memset(cross.Pixel(row, x0), 0, 3 * sizeof(float) * static_cast<std::size_t>(count));
  }
}
