// The fast path of the rasterizer for draws under the exposure pattern whose
// two layer textures are point-filtered cube maps (every environment-mapped
// draw of the viewer): face coordinates are found once per pixel and shared
// by both layers, and the level of detail comes from the quad's texel
// footprint without a logarithm, four pixels at a time; its picture matches
// the general path's within one step of 8-bit rounding. Held by tests/platform/d3d/exposure_pattern_test.cpp.
#pragma once

#include "platform/d3d/exposure_pattern.h"
#include "platform/d3d/rasterizer.h"

namespace d3dsoft {

struct ExposureFastPath {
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

void ShadeExposureQuad(const DerivedState& d, const ExposureFastPath& path, const ExposureTriangle& t,
                       const DrawTarget& target, int qx, int qy, unsigned mask);

}  // namespace d3dsoft
