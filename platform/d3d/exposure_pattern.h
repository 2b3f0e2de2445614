// Recognition of the exposure stage program (exposure_program.h), the
// eight-stage set-up that recombines two HDR layer textures at an exposure.
// Under standard stage semantics it would show only the texture factor; this
// device gives the exact program, on all six operation and argument states of
// every stage, its intended meaning instead. Per channel, with t0 the stage-0 texel and t1 the stage-1
// texel as bytes 0..255, a the exposure argument and f the layer factor:
//   shown = min(1, a · (16 · t0 + f · t1) / 256), and 1 when f = 1 and t0 = 255
// (the saturated middle layer), which is min(1, 256 · e · c) for the
// effective exposure e and the decoded layer value c. A stage without a
// bound layer reads 0, so a map not yet loaded shows black.
// Held by tests/platform/d3d/exposure_pattern_test.cpp.
#pragma once

#include <cstdint>

#include "platform/api/d3dtypes.h"

namespace d3dsoft {

struct ExposurePattern {
  bool active = false;
  float argumentPerColor = 1.0f;  // a = lit vertex colour × this (1, 1/2, 1/4 or 1/8 by the ladder row)
  int grey[3] = {};               // texture-factor bytes red, green, blue
  float alpha = 1.0f;             // the texture factor's alpha, which the pattern's alpha chain selects
};

// Recognises the pattern in the stage states (8 stages × D3DTSS_COUNT).
ExposurePattern DetectExposurePattern(const DWORD (*stages)[D3DTSS_COUNT], DWORD textureFactor);

// The layer factor f recovered from the exposure argument a and the grey
// level the set-up derived from them: 1 exactly when a >= 0.0625 and
// grey == TextureFactorGrey(1, a), otherwise 0.0625.
float ExposureLayerFactor(float a, int grey);

// Per-channel constants of one draw with the exposure argument a.
struct ExposureChannel {
  float scale = 0.0f;      // a / 256 × 255: result byte per unit of 16 · t0 + f · t1
  float factor = 0.0f;     // f
  bool saturates = false;  // f == 1: a stage-0 texel of 255 shows full
};

ExposureChannel MakeExposureChannel(float a, int grey);

// The shown byte for texels t0, t1 (0..255, fractional when filtered).
inline float ExposureShownByte(const ExposureChannel& c, float t0, float t1) {
  if (c.saturates && t0 >= 255.0f) return 255.0f;
  const float v = c.scale * (16.0f * t0 + c.factor * t1);
  return v < 255.0f ? v : 255.0f;
}

// The target texel for shown bytes red, green, blue (0..255, rounded).
inline uint32_t PackShownBytes(float r, float g, float b) {
  return static_cast<uint32_t>(r + 0.5f) << 16 | static_cast<uint32_t>(g + 0.5f) << 8 |
         static_cast<uint32_t>(b + 0.5f);
}

}  // namespace d3dsoft
