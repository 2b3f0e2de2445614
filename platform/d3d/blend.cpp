// Frame-buffer blending (see blend.h).
#include "platform/d3d/blend.h"

namespace d3dsoft {
namespace {

// Blend factor for one channel; destination alpha is 1 on an X8R8G8B8 target.
inline float Factor(DWORD mode, float srcC, float srcA, float dstC) {
  switch (mode) {
    case D3DBLEND_ZERO:
      return 0.0f;
    case D3DBLEND_ONE:
      return 1.0f;
    case D3DBLEND_SRCCOLOR:
      return srcC;
    case D3DBLEND_INVSRCCOLOR:
      return 1.0f - srcC;
    case D3DBLEND_SRCALPHA:
      return srcA;
    case D3DBLEND_INVSRCALPHA:
      return 1.0f - srcA;
    case D3DBLEND_DESTALPHA:
      return 1.0f;
    case D3DBLEND_INVDESTALPHA:
      return 0.0f;
    case D3DBLEND_DESTCOLOR:
      return dstC;
    case D3DBLEND_INVDESTCOLOR:
      return 1.0f - dstC;
    // A mode not listed above acts like D3DBLEND_ONE.
    default:
      return 1.0f;
  }
}

}  // namespace

uint32_t BlendTexel(const DerivedState& d, const float src[4], uint32_t dst) {
  // With blending off the source replaces the target, and its alpha is dropped.
  if (!d.blend) return PackTexel(src[0], src[1], src[2]);
  const float dc[3] = {static_cast<float>((dst >> 16) & 0xFF) / 255.0f,
                       static_cast<float>((dst >> 8) & 0xFF) / 255.0f,
                       static_cast<float>(dst & 0xFF) / 255.0f};
  float out[3];
  for (int k = 0; k < 3; ++k) {
    // With SRCALPHA and INVSRCALPHA, source 1.0 at alpha 0.25 over 0.5 gives 0.25 + 0.375 = 0.625.
    // Sums above 1, as ONE with ONE can give, are limited to 255 by PackTexel.
    out[k] = src[k] * Factor(d.srcBlend, src[k], src[3], dc[k]) +
             dc[k] * Factor(d.destBlend, src[k], src[3], dc[k]);
  }
  return PackTexel(out[0], out[1], out[2]);
}

}  // namespace d3dsoft
