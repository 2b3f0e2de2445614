// The draw entry of the pipeline (see draw_pipeline.h).
#include "platform/d3d/draw_pipeline.h"

#include <memory>
#include <vector>

#include "platform/d3d/clipping.h"
#include "platform/d3d/derived_state.h"
#include "platform/d3d/device_threads.h"
#include "platform/d3d/rasterizer.h"
#include "platform/d3d/surface.h"
#include "platform/d3d/triangle_setup.h"
#include "platform/d3d/vertex_processing.h"

namespace d3dsoft {

HRESULT DrawIndexedList(const DeviceState& state, SoftSurface& renderTarget, SoftSurface* depthBuffer,
                        D3DPRIMITIVETYPE type, const BYTE* vertices, const FvfLayout& layout, DWORD vertexCount,
                        const WORD* indices, DWORD indexCount) {
  if (type != D3DPT_TRIANGLELIST) return DDERR_INVALIDPARAMS;
  if (indexCount % 3 != 0) return DDERR_INVALIDPARAMS;
  for (DWORD i = 0; i < indexCount; ++i) {
    if (indices[i] >= vertexCount) return DDERR_INVALIDPARAMS;
  }
  if (indexCount == 0) return D3D_OK;

  auto derived = std::make_unique<DerivedState>();
  DeriveState(state, layout, depthBuffer != nullptr, *derived);
  const DerivedState& d = *derived;

  std::vector<ClipVertex> processed(vertexCount);
  ProcessVertices(d, vertices, static_cast<int>(vertexCount), processed.data());

  const Viewport view{renderTarget.Width(), renderTarget.Height()};
  std::vector<SetupTriangle> triangles;
  std::vector<Plane> planes;
  triangles.reserve(indexCount / 3);
  planes.reserve(static_cast<size_t>(indexCount / 3) * d.varyingCount);
  ClipVertex polygon[kMaxClipPolygon];
  for (DWORD i = 0; i < indexCount; i += 3) {
    const int count = ClipTriangle(processed[indices[i]], processed[indices[i + 1]], processed[indices[i + 2]],
                                   d.varyingCount, polygon);
    for (int k = 1; k + 1 < count; ++k) {
      SetupTriangle tri;
      if (SetupTriangleFromClip(polygon[0], polygon[k], polygon[k + 1], view, d.cullMode, d.varyingCount, tri,
                                planes)) {
        triangles.push_back(tri);
      }
    }
  }
  if (triangles.empty()) return D3D_OK;

  DrawBatch batch{&d, &triangles, &planes,
                  DrawTarget{renderTarget.Texels(), depthBuffer != nullptr ? depthBuffer->Depths() : nullptr,
                             view.width, view.height, renderTarget.PitchTexels()}};
  const int bands = (view.height + kBandRows - 1) / kBandRows;
  RunDeviceTasks(bands, [&](int band) {
    const int y0 = band * kBandRows;
    const int y1 = y0 + kBandRows < view.height ? y0 + kBandRows : view.height;
    RasterizeBand(batch, y0, y1);
  });
  return D3D_OK;
}

}  // namespace d3dsoft
