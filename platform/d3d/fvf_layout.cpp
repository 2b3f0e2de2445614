// Flexible vertex format parsing (see fvf_layout.h).
#include "platform/d3d/fvf_layout.h"

namespace d3dsoft {

// Walks the format bits in vertex order, advancing one byte offset past each component present; a
// rejected format returns early with valid still false.
FvfLayout ParseFvf(DWORD fvf) {
  FvfLayout layout;
  constexpr DWORD kPositionMask = 0x00E;
  constexpr DWORD kKnown =
      kPositionMask | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEXCOUNT_MASK | 0xFFFF0000u;
  if ((fvf & kPositionMask) != D3DFVF_XYZ || (fvf & ~kKnown) != 0) return layout;
  int offset = 12;
  if (fvf & D3DFVF_NORMAL) {
    layout.normalOffset = offset;
    offset += 12;
  }
  if (fvf & D3DFVF_DIFFUSE) {
    layout.diffuseOffset = offset;
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    layout.specularOffset = offset;
    offset += 4;
  }
  layout.texCount = static_cast<int>((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT);
  // The count field can hold up to 15, but the per-set arrays have eight entries.
  if (layout.texCount > 8) return layout;
  for (int set = 0; set < layout.texCount; ++set) {
    static constexpr int kSizes[4] = {2, 3, 4, 1};  // D3DFVF_TEXTUREFORMAT2, 3, 4, 1
    // Two bits per set, from bit 16 up; code 0 means two floats.
    layout.texSize[set] = kSizes[(fvf >> (16 + 2 * set)) & 3];
    layout.texOffset[set] = offset;
    offset += 4 * layout.texSize[set];
  }
  // For example, 0x112 (position, normal, one two-float set) gives 12 + 12 + 8 = 32.
  layout.stride = offset;
  layout.valid = true;
  return layout;
}

}  // namespace d3dsoft
