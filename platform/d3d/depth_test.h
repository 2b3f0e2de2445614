// Depth stage: comparisons of a fragment's depth (z / w in [0, 1], minus the
// ZBIAS offset) with the float depth buffer.
// Held by tests/platform/d3d/rasterizer_test.cpp.
#pragma once

#include "platform/api/d3dtypes.h"

namespace d3dsoft {

inline bool DepthPasses(DWORD func, float z, float stored) {
  switch (func) {
    case D3DCMP_NEVER:
      return false;
    case D3DCMP_LESS:
      return z < stored;
    case D3DCMP_EQUAL:
      return z == stored;
    case D3DCMP_LESSEQUAL:
      return z <= stored;
    case D3DCMP_GREATER:
      return z > stored;
    case D3DCMP_NOTEQUAL:
      return z != stored;
    case D3DCMP_GREATEREQUAL:
      return z >= stored;
    default:
      return true;
  }
}

}  // namespace d3dsoft
