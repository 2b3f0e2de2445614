// Standard texture-stage arithmetic (see texture_stages.h).
#include "platform/d3d/texture_stages.h"

namespace d3dsoft {
namespace {

const float kOpaqueWhite[4] = {1, 1, 1, 1};

// NaN fails the first comparison and becomes 0.
inline float Saturate(float v) { return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f; }

// Borrowed pointers to four floats each. current points at the running result in CombineStages, so
// it is valid only during that stage.
struct Sources {
  const float* diffuse;
  const float* specular;
  const float* current;
  const float* texture;
  const float* factor;
};

// Argument with its modifiers, for colour (component 0..2) or alpha (3).
inline float Argument(DWORD arg, const Sources& src, int component) {
  const float* v;
  switch (arg & D3DTA_SELECTMASK) {
    case D3DTA_DIFFUSE:
      v = src.diffuse;
      break;
    case D3DTA_CURRENT:
      v = src.current;
      break;
    case D3DTA_TEXTURE:
      v = src.texture;
      break;
    case D3DTA_TFACTOR:
      v = src.factor;
      break;
    case D3DTA_SPECULAR:
      v = src.specular;
      break;
    default:
      v = src.current;
      break;
  }
  // Replication comes before the complement, so with both modifiers set the argument is 1 - alpha.
  float x = (arg & D3DTA_ALPHAREPLICATE) ? v[3] : v[component];
  if (arg & D3DTA_COMPLEMENT) x = 1.0f - x;
  return x;
}

// Results are not clamped here: MODULATE4X can reach 4 and SUBTRACT can fall to -1 for inputs in
// [0, 1]. CombineStages saturates each one. An operation without a case passes the current value
// through.
inline float Operate(DWORD op, float a1, float a2, float current) {
  switch (op) {
    case D3DTOP_SELECTARG1:
      return a1;
    case D3DTOP_SELECTARG2:
      return a2;
    case D3DTOP_MODULATE:
      return a1 * a2;
    case D3DTOP_MODULATE2X:
      return 2.0f * a1 * a2;
    case D3DTOP_MODULATE4X:
      return 4.0f * a1 * a2;
    case D3DTOP_ADD:
      return a1 + a2;
    case D3DTOP_ADDSIGNED:
      return a1 + a2 - 0.5f;
    case D3DTOP_ADDSIGNED2X:
      return 2.0f * (a1 + a2 - 0.5f);
    case D3DTOP_SUBTRACT:
      return a1 - a2;
    case D3DTOP_ADDSMOOTH:
      return a1 + a2 - a1 * a2;
    default:
      return current;
  }
}

}  // namespace

void CombineStages(const DerivedState& d, const float diffuse[4], const float specular[4],
                   const float (*texels)[4], float out[4]) {
  float current[4] = {diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
  // Without active stages the diffuse colour is the result, and specular and texels go unread.
  if (d.stageCount == 0) {
    for (int k = 0; k < 4; ++k) out[k] = Saturate(current[k]);
    return;
  }
  for (int s = 0; s < d.stageCount; ++s) {
    // A negative unit means that the stage has no texture, so texels is not indexed.
    const StageOp& op = d.stages[s];
    const Sources src{diffuse, specular, current, op.unit >= 0 ? texels[op.unit] : kOpaqueWhite,
                      d.textureFactor};
    // Results gather in next because src.current points at current; every argument of a stage thus
    // reads the previous stage's output.
    float next[4];
    for (int k = 0; k < 3; ++k) {
      next[k] = Saturate(
          Operate(op.colorOp, Argument(op.colorArg1, src, k), Argument(op.colorArg2, src, k), current[k]));
    }
    // A disabled alpha operation keeps the alpha so far, while the stage's colour operation still
    // applies.
    next[3] = op.alphaOp == D3DTOP_DISABLE ? current[3]
                                           : Saturate(Operate(op.alphaOp, Argument(op.alphaArg1, src, 3),
                                                              Argument(op.alphaArg2, src, 3), current[3]));
    for (int k = 0; k < 4; ++k) current[k] = next[k];
  }
  for (int k = 0; k < 4; ++k) out[k] = current[k];
}

}  // namespace d3dsoft
