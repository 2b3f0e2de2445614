// Detection and arithmetic of the exposure stage pattern (see exposure_pattern.h).
#include "platform/d3d/exposure_pattern.h"

#include <cmath>

namespace d3dsoft {
namespace {

struct StageRow {
  DWORD colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
};

// Stages 2 to 7 of the set-up; stage 0 modulates its texture by the diffuse colour.
constexpr StageRow kFixedStages[6] = {
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_TFACTOR},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR | D3DTA_COMPLEMENT, D3DTA_TFACTOR, D3DTOP_SELECTARG1, D3DTA_TFACTOR,
     D3DTA_TFACTOR},
    {D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_CURRENT, D3DTA_DIFFUSE},
    {D3DTOP_MODULATE2X, D3DTA_DIFFUSE, D3DTA_DIFFUSE, D3DTOP_ADD, D3DTA_TFACTOR | D3DTA_COMPLEMENT,
     D3DTA_TFACTOR},
    {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_TEXTURE, D3DTOP_MODULATE, D3DTA_TFACTOR, D3DTA_TFACTOR},
    {D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TFACTOR, D3DTA_TFACTOR},
};

bool Matches(const DWORD* stage, const StageRow& row) {
  return stage[D3DTSS_COLOROP] == row.colorOp && stage[D3DTSS_COLORARG1] == row.colorArg1 &&
         stage[D3DTSS_COLORARG2] == row.colorArg2 && stage[D3DTSS_ALPHAOP] == row.alphaOp &&
         stage[D3DTSS_ALPHAARG1] == row.alphaArg1 && stage[D3DTSS_ALPHAARG2] == row.alphaArg2;
}

}  // namespace

ExposurePattern DetectExposurePattern(const DWORD (*stages)[D3DTSS_COUNT], DWORD textureFactor) {
  ExposurePattern pattern;
  const DWORD* s0 = stages[0];
  if (s0[D3DTSS_COLOROP] != D3DTOP_MODULATE || s0[D3DTSS_COLORARG1] != D3DTA_TEXTURE ||
      s0[D3DTSS_COLORARG2] != D3DTA_DIFFUSE) {
    return pattern;
  }
  for (int s = 2; s < 8; ++s) {
    if (!Matches(stages[s], kFixedStages[s - 2])) return pattern;
  }
  const DWORD* s1 = stages[1];
  if (s1[D3DTSS_COLORARG2] != D3DTA_TFACTOR) return pattern;
  const DWORD op = s1[D3DTSS_COLOROP];
  const DWORD arg = s1[D3DTSS_COLORARG1];
  const DWORD complement = D3DTA_TFACTOR | D3DTA_COMPLEMENT;
  if (op == D3DTOP_MODULATE4X && arg == complement) {
    pattern.argumentPerColor = 1.0f;
  } else if (op == D3DTOP_MODULATE2X && arg == complement) {
    pattern.argumentPerColor = 0.5f;
  } else if (op == D3DTOP_ADD && arg == complement) {
    pattern.argumentPerColor = 0.25f;
  } else if (op == D3DTOP_ADD && arg == D3DTA_TFACTOR) {
    pattern.argumentPerColor = 0.125f;
  } else {
    return pattern;
  }
  pattern.grey[0] = static_cast<int>((textureFactor >> 16) & 0xFF);
  pattern.grey[1] = static_cast<int>((textureFactor >> 8) & 0xFF);
  pattern.grey[2] = static_cast<int>(textureFactor & 0xFF);
  pattern.alpha = static_cast<float>(textureFactor >> 24) / 255.0f;
  pattern.active = true;
  return pattern;
}

float ExposureLayerFactor(float a, int grey) {
  if (!(a >= 0.0625f)) return 0.0625f;
  const float half = 0.5f * a;
  const float scaled = 255.0f * half;
  return static_cast<int>(scaled) == grey ? 1.0f : 0.0625f;
}

ExposureChannel MakeExposureChannel(float a, int grey) {
  ExposureChannel c;
  if (!(a > 0.0f)) a = 0.0f;  // NaN and negatives show black
  c.factor = ExposureLayerFactor(a, grey);
  c.scale = a * (255.0f / 256.0f);
  c.saturates = c.factor == 1.0f;
  return c;
}

}  // namespace d3dsoft
