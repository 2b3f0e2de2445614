// Texture sampling stage: 2-D and cube-map lookups with wrap, mirror and
// clamp addressing, point and linear filters, and mip levels chosen from the
// screen-space footprint of a 2 × 2 pixel quad.
//
// Conventions: texel (0, 0) is the top-left of a level; s and t in [0, 1]
// span the level, texel centres at (i + 0.5) / size. Cube faces follow the
// Direct3D table of core/cube_face.h. Results are bytes 0..255 as floats.
// Held by tests/platform/d3d/texture_sampling_test.cpp.
#pragma once

#include <cmath>

#include "core/cube_face.h"
#include "platform/d3d/derived_state.h"

namespace d3dsoft {

// Level of detail (log2 of texels per pixel) of a quad; coordinates of the
// pixels top-left, top-right, bottom-left, bottom-right.
float QuadLod2D(const TextureUnit& unit, const float s[4], const float t[4]);
float QuadLodCube(const TextureUnit& unit, const float dir[4][3]);

// The level chosen by the mip filter for a level of detail; `fraction` is
// the weight of the next smaller level (mip filter linear only).
struct LevelChoice {
  int level = 0;
  float fraction = 0.0f;
  bool magnify = false;
};
LevelChoice ChooseLevel(const TextureUnit& unit, float lod);

void Sample2D(const TextureUnit& unit, const LevelChoice& choice, float s, float t, float out[4]);
void SampleCube(const TextureUnit& unit, const LevelChoice& choice, const float dir[3], float out[4]);

// Nearest texel of one cube level: the fast path of point-filtered stages.
inline uint32_t FetchCubePoint(const TextureUnit& unit, int level, float x, float y, float z) {
  float s, t;
  const int face = CubeFaceFromDirection(x, y, z, s, t);
  const MipLevel& l = unit.level[face][level];
  int i = static_cast<int>(s * static_cast<float>(l.width));
  int j = static_cast<int>(t * static_cast<float>(l.height));
  i = i < 0 ? 0 : (i >= l.width ? l.width - 1 : i);
  j = j < 0 ? 0 : (j >= l.height ? l.height - 1 : j);
  return l.texels[j * l.pitch + i];
}

}  // namespace d3dsoft
