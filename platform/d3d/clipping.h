// Clip stage: homogeneous clipping of triangles against the near (z >= 0)
// and far (z <= w) planes and a guard band of twice the viewport in x and y,
// so geometry around and behind the camera is cut, never wrapped.
// Held by tests/platform/d3d/rasterizer_test.cpp.
#pragma once

#include "platform/d3d/vertex_processing.h"

namespace d3dsoft {

// Enough for a triangle cut by all seven planes.
constexpr int kMaxClipPolygon = 3 + 7;

// Bit p set when the vertex lies outside clip plane p; a triangle whose
// vertices have no bits needs no clipping, one whose bits share a plane is
// wholly outside.
unsigned ClipOutcode(const ClipVertex& v);

// Clips triangle (a, b, c) to a convex polygon written to `out`; returns its
// vertex count (0 when nothing is left). Only the first `varyingCount`
// varyings are interpolated.
int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, int varyingCount,
                 ClipVertex* out);

}  // namespace d3dsoft
