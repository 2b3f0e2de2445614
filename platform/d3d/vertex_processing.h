// Vertex stage: transform to clip space, fixed-function lighting and
// texture-coordinate generation with the texture transforms.
//
// Conventions: positions are row vectors (p × World × View × Projection);
// camera space is the view matrix's output, the viewer at its origin;
// reflection vectors are I − 2 (N·I) N with I the unit vector from the eye
// to the vertex (the non-local viewer uses I = (0, 0, 1)).
// Held by tests/platform/d3d/device_test.cpp.
#pragma once

#include "platform/d3d/derived_state.h"

namespace d3dsoft {

struct ClipVertex {
  float clip[4];  // x, y, z, w
  float varying[kMaxVaryings];
};

// Processes `count` vertices of the derived layout starting at `vertices`.
void ProcessVertices(const DerivedState& derived, const BYTE* vertices, int count, ClipVertex* out);

}  // namespace d3dsoft
