// One indexed draw through the pipeline: derive state, process vertices,
// clip, set up triangles, then rasterize bands of rows on the device threads.
// Held by tests/platform/d3d/device_test.cpp.
#pragma once

#include "platform/d3d/device_state.h"
#include "platform/d3d/fvf_layout.h"

namespace d3dsoft {

class SoftSurface;

// Indices are relative to `vertices`; only triangle lists are drawn (other
// primitive types are refused).
HRESULT DrawIndexedList(const DeviceState& state, SoftSurface& renderTarget, SoftSurface* depthBuffer,
                        D3DPRIMITIVETYPE type, const BYTE* vertices, const FvfLayout& layout,
                        DWORD vertexCount, const WORD* indices, DWORD indexCount);

}  // namespace d3dsoft
