// The exposure stage program: the eight texture stages that recombine two
// 8-bit layers of an HDR cube map at an exposure, and the ladder that picks
// stage 1's operation from the exposure argument a. The viewer sends this
// table (render/exposure_stages.cpp) and the device recognises it
// (exposure_pattern.cpp); one table, so the two cannot drift apart. Under
// standard stage semantics the program would show only the texture factor.
// Held by tests/render/exposure_stages_test.cpp and
// tests/platform/d3d/exposure_pattern_test.cpp.
#pragma once

#include "platform/api/d3dtypes.h"

namespace d3dsoft {

constexpr DWORD kTfactorComplement = D3DTA_TFACTOR | D3DTA_COMPLEMENT;  // 0x13
// Stage 1's colour operation and first argument come from the ladder.
constexpr DWORD kFromLadder = 0xFFFFFFFF;

struct ExposureStage {
  DWORD colorOp, colorArg1, colorArg2;
  DWORD alphaOp, alphaArg1, alphaArg2;
  DWORD texCoordIndex;
  bool userFilters;  // the viewer's filters, else point / point / no mip-mapping
};

// Stage 0 holds the middle or coarse layer, stage 1 the fine one. The
// pattern is kept as it stands; the device gives it its meaning.
inline constexpr ExposureStage kExposureStages[8] = {
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, 0, true},
    {kFromLadder, kFromLadder, D3DTA_TFACTOR, D3DTOP_ADD, kTfactorComplement, D3DTA_TFACTOR, 0, false},
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_TFACTOR, 2, true},
    {D3DTOP_SELECTARG1, kTfactorComplement, D3DTA_TFACTOR, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TFACTOR, 3,
     false},
    {D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, 4, false},
    {D3DTOP_MODULATE2X, D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTOP_ADD, kTfactorComplement, D3DTA_TFACTOR, 5, false},
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_TFACTOR, 6, false},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TFACTOR, 7, false},
};

// One ladder row: taken when a >= lowest (the last row takes anything else,
// NaN too). The vertex colour carries the residual residualScale · a, so the
// device reads the argument back as colour / residualScale.
struct ExposureLadderRow {
  float lowest;
  DWORD colorOp, colorArg1;
  float residualScale;
};

inline constexpr ExposureLadderRow kExposureLadder[4] = {
    {0.5f, D3DTOP_MODULATE4X, kTfactorComplement, 1.0f},
    {0.25f, D3DTOP_MODULATE2X, kTfactorComplement, 2.0f},
    {0.125f, D3DTOP_ADD, kTfactorComplement, 4.0f},
    {0.0f, D3DTOP_ADD, D3DTA_TFACTOR, 8.0f},
};

// Single-precision tests in row order; comparisons with NaN fail, so NaN
// takes the last row.
inline const ExposureLadderRow& ExposureLadderRowFor(float a) {
  for (int i = 0; i < 3; ++i) {
    if (a >= kExposureLadder[i].lowest) return kExposureLadder[i];
  }
  return kExposureLadder[3];
}

// Grey level of the texture factor for the layer factor f (1 or 1/16) and
// the argument a: trunc(255 · (f · 0.5 · a)) in single precision, limited to
// 0..255 (NaN gives 0). The device reads f back from it.
inline DWORD TextureFactorGrey(float factor, float a) {
  const float product = factor * 0.5f * a;
  const float scaled = 255.0f * product;
  if (!(scaled > 0.0f)) return 0;  // negative or NaN
  if (scaled >= 255.0f) return 255;
  return static_cast<DWORD>(scaled);  // truncation toward zero
}

}  // namespace d3dsoft
