// A generated vertical cube cross for tests, benchmarks and the command-line
// tool: 3 x 4 cells of size faceSize, the six faces in cells (1, 0), (0, 1),
// (1, 1), (2, 1), (1, 2), (1, 3), black elsewhere.
//
// Conventions: row 0 is the top of the cross; each face has its own tint, a
// gradient, fine noise and a bright corner square that shows its orientation,
// and the top face holds a small sun far above 1. Held by
// tests/image/cross_pattern_test.cpp.
#pragma once

class FloatImage;

// Fills `image` with a (3 * faceSize) x (4 * faceSize) cross; faceSize >= 1.
void MakeCrossPattern(FloatImage& image, int faceSize);
// True for the cells of the cross that hold a face.
bool IsCrossFaceCell(int column, int row);
