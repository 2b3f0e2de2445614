// The fast path of the rasterizer for draws under the exposure pattern whose
// two layer textures are cube maps of one size (every environment-mapped draw
// of the viewer): face coordinates are found once per pixel and shared by
// both layers, and one level of detail per quad, from the texel footprint of
// the shared directions, picks the level (or two) both layers are read at,
// four pixels at a time, a span of quads per call. Filtered layers are
// decoded texel by texel before their values are blended (see
// exposure_pattern.h). Its picture matches the general path's within one step
// of 8-bit rounding. Held by tests/render/exposure_stages_test.cpp and
// tests/render/frame_filtering_test.cpp.
#pragma once

#include "platform/d3d/exposure_pattern.h"
#include "platform/d3d/rasterizer.h"

namespace d3dsoft {

// The sizes both layers share and stage 0's filters, gathered once per draw.
struct ExposureLayers {
  DWORD mipFilter = D3DTFP_NONE;
  bool magLinear = false, minLinear = false;
  bool needLod = false;  // a mip filter, or different filters for magnified and minified quads
  int maxMipLevel = 0, lastLevel = 0;
  float topWidth[kCubeFaceCount] = {}, topHeight[kCubeFaceCount] = {};  // level 0 of each face
  struct Level {
    float width, height;
    int widthMax, heightMax, pitch;
    const uint32_t* const* faces0;  // the stage-0 layer's faces, or null
    const uint32_t* const* faces1;  // the stage-1 layer's faces, or null
  } level[kMaxMipLevels] = {};
};

struct ExposureFastPath {
  ExposureLayers layers;
  bool layer0 = false, layer1 = false;  // which stages have a layer (a missing one reads 0)
  int varying0 = 0, varying1 = 0;       // their direction varyings
  bool sharedDirection = false;         // else point filtering at one level, each layer on its own direction
  bool filtered = false;                // a linear filter or linear mip filter
  bool opaqueWrite = false;             // blending leaves the source colour as it is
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
