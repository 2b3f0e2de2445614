// Triangle set-up stage: viewport mapping, snapping to 1/256 pixel, culling,
// integer edge functions with the top-left fill rule, and attribute planes.
//
// Conventions: screen x grows right and y down, pixel (i, j) is sampled at
// its centre (i + 0.5, j + 0.5); a pixel is drawn when its centre lies inside
// the triangle or on a top or left edge, so triangles sharing an edge never
// leave a crack nor draw a pixel twice. Attributes are planes in screen
// space of z / w, 1 / w and varying / w (perspective-correct).
// Held by tests/platform/d3d/rasterizer_test.cpp.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/d3d/vertex_processing.h"

namespace d3dsoft {

struct Plane {
  float c = 0, dx = 0, dy = 0;  // value at pixel (i, j) = c + dx·(i − refX) + dy·(j − refY)
};

struct SetupTriangle {
  int minX, minY, maxX, maxY;  // pixel bounds, max exclusive
  int refX, refY;
  int64_t edgeA[3], edgeB[3], edgeC[3];  // inside when edgeA·i + edgeB·j + edgeC >= 0 for all three
  Plane z, invW;
  bool flatColor;
  float color[4];  // the colour when flat
  int firstPlane;  // index of its varying planes in the draw's plane list
};

struct Viewport {
  int width, height;
};

// Sets up the triangle (a, b, c) of screen polygon vertices after clipping;
// appends its varying planes to `planes`. Returns false when culled or empty.
bool SetupTriangleFromClip(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c,
                           const Viewport& view, DWORD cullMode, int varyingCount, SetupTriangle& out,
                           std::vector<Plane>& planes);

}  // namespace d3dsoft
