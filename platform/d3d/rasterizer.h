// Rasterizer: walks the set-up triangles over one band of rows in 2 × 2
// pixel quads and runs the per-pixel stages — depth test, texture sampling
// (level of detail per quad), texture stages or the exposure pattern, alpha
// test, blending and the writes.
// Held by tests/platform/d3d/rasterizer_test.cpp.
#pragma once

#include <vector>

#include "platform/d3d/derived_state.h"
#include "platform/d3d/triangle_setup.h"

namespace d3dsoft {

struct DrawTarget {
  uint32_t* color;
  float* depth;              // null without a depth buffer
  int width, height, pitch;  // pitch in pixels
};

// Set-up triangles of a run of the draw's index list, with their planes.
struct TriangleChunk {
  std::vector<SetupTriangle> triangles;
  std::vector<Plane> planes;
  // Triangles that reach band b, in drawing order: bandTriangles[bandFirst[b] ..
  // bandFirst[b + 1]). Empty until BinTriangles: every band then reads all.
  std::vector<int> bandFirst, bandTriangles;
};

struct DrawBatch {
  const DerivedState* derived;
  const TriangleChunk* chunks;  // in drawing order
  int chunkCount;
  DrawTarget target;
};

// Band height in rows; even, so quads never straddle two bands.
constexpr int kBandRows = 16;

// Sorts the chunk's triangles into the bands of kBandRows rows of a target
// `height` rows high.
void BinTriangles(TriangleChunk& chunk, int height);

// Draws every triangle of the batch into rows [y0, y1) in order; y0 is a
// multiple of kBandRows.
void RasterizeBand(const DrawBatch& batch, int y0, int y1);

}  // namespace d3dsoft
