// Cube cross pictures: the vertical cross that the cube-map loader cuts and
// that the environment tools read and write, in pixels. The geometry (cells,
// frames, where a direction lands) is core/cube_cross.h's.
//
// Conventions: faceW = width / 3, faceH = height / 4; cell (column, row)
// starts at pixel (column * faceW, row * faceH); row 0 is the first scanline.
// Held by tests/image/cube_cross_layout_test.cpp.
#pragma once

#include "core/cube_cross.h"

class FloatImage;

// Largest face size the tools write: a 3 x 4 cross of 8192-pixel faces holds
// 2.4 GB of floats.
constexpr int kMaxCrossFaceSize = 8192;

// Face size of a cross picture (integer division); false when a face would be
// smaller than one pixel.
bool CrossFaceSize(int width, int height, int& faceW, int& faceH);

// World direction (unnormalised, on the cell's plane at distance 1) through the
// centre of texel (x, y) of a face cell, texel (0, 0) being its top-left one
// (any other cell is taken as (1, 1)).
Vec3 CrossTexelDirection(CrossCell cell, int x, int y, int faceSize);
Vec3 CrossTexelDirection(CrossCell cell, int x, int y, int faceW, int faceH);

// Where a world direction lands on the cross (CrossFromDirection), in
// continuous pixel coordinates of the whole picture: texel (i, j) covers
// [i, i + 1) x [j, j + 1), its centre is (i + 0.5, j + 0.5). A zero or
// non-finite direction gives the centre of cell (1, 1).
struct CrossPixel {
  double column = 0.0;
  double row = 0.0;
  CrossCell cell;
};
CrossPixel CrossPixelFromDirection(const Vec3& d, int faceSize);
CrossPixel CrossPixelFromDirection(const Vec3& d, int faceW, int faceH);

// Sets to 0 the pixels of picture row `row` that lie in cells holding no face
// (the cells left and right of the middle column outside the second band of
// cells). Writers call it once per row, from the row's middle-column face.
void ClearUnusedCellsOfRow(FloatImage& cross, int faceW, int faceH, int row);
