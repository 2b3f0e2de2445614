// Blend stage: alpha test and frame-buffer blending of a shaded fragment
// with the X8R8G8B8 target (destination alpha reads as 1).
// Held by tests/platform/d3d/rasterizer_test.cpp.
#pragma once

#include <cstdint>

#include "platform/d3d/derived_state.h"

namespace d3dsoft {

// The new target texel for source colour `src` (r, g, b, a in [0, 1]) over `dst`.
uint32_t BlendTexel(const DerivedState& d, const float src[4], uint32_t dst);

inline uint32_t PackTexel(float r, float g, float b) {
  const auto byte = [](float v) -> uint32_t {
    v = v * 255.0f + 0.5f;
    return v > 0.0f ? (v < 255.0f ? static_cast<uint32_t>(v) : 255u) : 0u;
  };
  return (byte(r) << 16) | (byte(g) << 8) | byte(b);
}

}  // namespace d3dsoft
