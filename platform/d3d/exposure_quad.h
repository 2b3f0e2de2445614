// The fast path of the rasterizer for draws under the exposure pattern whose
// two layer textures are point-filtered cube maps (every environment-mapped
// draw of the viewer): face coordinates are found once per pixel and shared
// by both layers, and the level of detail comes from the quad's texel
// footprint without a logarithm, four pixels at a time, a span of quads per call; its picture matches
// the general path's within one step of 8-bit rounding. Held by tests/platform/d3d/exposure_pattern_test.cpp.
#pragma once

#include "platform/d3d/exposure_pattern.h"
#include "platform/d3d/rasterizer.h"

namespace d3dsoft {

// A layer's sizes as the quad loop reads them, gathered once per draw.
struct ExposureLayer {
  bool pointMip = false;  // the point mip filter picks a level per quad
  int maxMipLevel = 0, lastLevel = 0;
  float topWidth[kCubeFaceCount] = {}, topHeight[kCubeFaceCount] = {};  // level 0 of each face
  struct Level {
    float width, height;
    int widthMax, heightMax, pitch;
    const uint32_t* const* faces;
  } level[kMaxMipLevels] = {};
};

struct ExposureFastPath {
  ExposureLayer view0, view1;           // the layers' sizes (unused without the layer)
  const TextureUnit* layer0 = nullptr;  // stage-0 layer, or null (reads 0)
  const TextureUnit* layer1 = nullptr;  // stage-1 layer, or null (reads 0)
  int varying0 = 0, varying1 = 0;       // their direction varyings
  bool sharedDirection = false;
  bool opaqueWrite = false;  // blending leaves the source colour as it is
};

// True when the draw qualifies; fills `out`.
bool PrepareExposureFastPath(const DerivedState& d, ExposureFastPath& out);

struct ExposureTriangle {
  const SetupTriangle* tri;
  const Plane* planes;
  ExposureChannel channels[3];
};

// The quads at x0, x0 + 2, .. x1 of the row pair (qy, qy + 1), whose covered
// pixel columns are [lo0, hi0] and [lo1, hi1] (lo > hi for none).
struct ExposureSpan {
  int qy, x0, x1;
  int lo0, hi0, lo1, hi1;
};

void ShadeExposureSpan(const DerivedState& d, const ExposureFastPath& path, const ExposureTriangle& t,
                       const DrawTarget& target, const ExposureSpan& span);

}  // namespace d3dsoft
