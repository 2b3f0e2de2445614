// Byte layout of a flexible-vertex-format vertex: position, normal, colours
// and texture-coordinate sets, in the order the format defines.
// Held by tests/platform/d3d/device_test.cpp.
#pragma once

#include "platform/api/d3dtypes.h"

namespace d3dsoft {

struct FvfLayout {
  bool valid = false;
  int stride = 0;  // bytes per vertex
  int normalOffset = -1;
  int diffuseOffset = -1;
  int specularOffset = -1;
  int texCount = 0;
  int texOffset[8] = {};
  int texSize[8] = {};  // floats per set, 1 to 4
};

// Only untransformed positions (D3DFVF_XYZ) are accepted.
FvfLayout ParseFvf(DWORD fvf);

}  // namespace d3dsoft
