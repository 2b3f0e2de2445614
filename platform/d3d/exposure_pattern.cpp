// Detection and arithmetic of the exposure stage pattern (see exposure_pattern.h).
#include "platform/d3d/exposure_pattern.h"

#include "platform/d3d/exposure_program.h"

namespace d3dsoft {
namespace {

// Recognises the exposure set-up by comparing the stage states with the shared tables, then turns
// an exposure argument into per-channel shading constants. The grey bytes found by detection later
// tell MakeExposureChannel which layer factor was meant.
bool Matches(const DWORD* stage, const ExposureStage& row, DWORD colorOp, DWORD colorArg1) {
  return stage[D3DTSS_COLOROP] == colorOp && stage[D3DTSS_COLORARG1] == colorArg1 &&
         stage[D3DTSS_COLORARG2] == row.colorArg2 && stage[D3DTSS_ALPHAOP] == row.alphaOp &&
         stage[D3DTSS_ALPHAARG1] == row.alphaArg1 && stage[D3DTSS_ALPHAARG2] == row.alphaArg2;
}

}  // namespace

ExposurePattern DetectExposurePattern(const DWORD (*stages)[D3DTSS_COUNT], DWORD textureFactor) {
  ExposurePattern pattern;
  for (int s = 0; s < 8; ++s) {
    // Stage 1 holds placeholders in the table and is matched against the ladder below.
    if (s == 1) continue;
    const ExposureStage& row = kExposureStages[s];
    if (!Matches(stages[s], row, row.colorOp, row.colorArg1)) return pattern;
  }
  const ExposureLadderRow* step = nullptr;
  for (const ExposureLadderRow& row : kExposureLadder) {
    if (Matches(stages[1], kExposureStages[1], row.colorOp, row.colorArg1)) step = &row;
  }
  if (step == nullptr) return pattern;
  // A row with residualScale 4 gives 0.25.
  pattern.argumentPerColor = 1.0f / step->residualScale;
  pattern.grey[0] = static_cast<int>((textureFactor >> 16) & 0xFF);
  pattern.grey[1] = static_cast<int>((textureFactor >> 8) & 0xFF);
  pattern.grey[2] = static_cast<int>(textureFactor & 0xFF);
  pattern.alpha = static_cast<float>(textureFactor >> 24) / 255.0f;
  pattern.active = true;
  return pattern;
}

float ExposureLayerFactor(float a, int grey) {
  if (!(a >= 0.0625f)) return 0.0625f;
  // For a = 0.5, 255 · 0.25 truncates to 63, so grey 63 yields 1 and any other grey 0.0625.
  return TextureFactorGrey(1.0f, a) == static_cast<DWORD>(grey) ? 1.0f : 0.0625f;
}

ExposureChannel MakeExposureChannel(float a, int grey) {
  ExposureChannel c;
  if (!(a > 0.0f)) a = 0.0f;  // NaN and negatives show black
  c.factor = ExposureLayerFactor(a, grey);
  // With a = 1, a texel sum of 256 shows as 255.
  c.scale = a * (255.0f / 256.0f);
  c.saturates = c.factor == 1.0f;
  return c;
}

}  // namespace d3dsoft
