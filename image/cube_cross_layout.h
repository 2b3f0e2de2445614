// Cube cross layout: the vertical cross that the cube-map loader cuts and that
// the environment tools read and write.
//
// Conventions: 3 cells wide, 4 high; faceW = width / 3, faceH = height / 4;
// cell (column, row) starts at pixel (column * faceW, row * faceH); row 0 is the
// first scanline. "Cross space" is the argument space of CubeCrossCoordinates:
// centre cell (1,1) is -z, +y above it (1,0), -y below it (1,2), +z at the
// bottom (1,3), -x left (0,1), +x right (2,1). A world direction d (z up) is
// s = (d.y, d.z, -d.x) in cross space, so world +x is the centre cell, world +z
// the top cell, world -z the cell below the centre, world -x the bottom cell,
// world +y the right cell and world -y the left cell. The side cells read
// upright (world +z toward row 0). Held by tests/image/cube_cross_layout_test.cpp.
#pragma once

#include "core/vec3.h"

class FloatImage;

struct CrossCell {
  int column = 1;
  int row = 1;
};

// The six face cells, indexed by world axis: +x, -x, +y, -y, +z, -z.
constexpr int kCrossFaceCount = 6;
CrossCell CrossFaceCell(int face);
bool CrossCellHoldsFace(int column, int row);

// The plane of one cell at distance 1 in world coordinates: the direction
// through cell position (a, b), a and b in [-1, 1] from the left and top edges
// to the right and bottom edges, is centre + a * right + b * down.
struct CrossCellFrame {
  Vec3 centre;
  Vec3 right;
  Vec3 down;
};
// Valid for the six face cells; any other cell gives the frame of (1, 1).
CrossCellFrame CrossFrameOfCell(CrossCell cell);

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

// Where a world direction lands on the cross, in continuous pixel coordinates
// of the whole picture: texel (i, j) covers [i, i + 1) x [j, j + 1), its centre
// is (i + 0.5, j + 0.5). The face is chosen as CubeCrossCoordinates chooses it
// (the largest cross-space component; ties go to y over x and to z over both).
// A zero or non-finite direction gives the centre of cell (1, 1).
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
