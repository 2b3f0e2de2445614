// The draw entry of the pipeline (see draw_pipeline.h).
#include "platform/d3d/draw_pipeline.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

#include "core/parallel_for.h"
#include "platform/d3d/clipping.h"
#include "platform/d3d/derived_state.h"
#include "platform/d3d/rasterizer.h"
#include "platform/d3d/surface.h"
#include "platform/d3d/triangle_setup.h"
#include "platform/d3d/vertex_processing.h"

namespace d3dsoft {
namespace {
// Below these sizes a run is not worth a thread.
constexpr DWORD kVerticesPerRun = 512;
constexpr int kTrianglesPerRun = 256;

// Calls task(i) for i = 0 .. count - 1 on the program's threads and waits.
void RunTasks(int count, const std::function<void(int)>& task) {
  ParallelFor(count, 0, [&task](int begin, int end) {
    for (int i = begin; i < end; ++i) task(i);
  });
}
}  // namespace

// Runs three parallel passes: vertices, triangle setup, then bands. Each pass finishes before the
// next reads its results. Arguments are checked before anything is written, so a refused draw
// leaves the targets untouched.
HRESULT DrawIndexedList(const DeviceState& state, SoftSurface& renderTarget, SoftSurface* depthBuffer,
                        D3DPRIMITIVETYPE type, const BYTE* vertices, const FvfLayout& layout,
                        DWORD vertexCount, const WORD* indices, DWORD indexCount) {
  if (type != D3DPT_TRIANGLELIST) return DDERR_INVALIDPARAMS;
  if (indexCount % 3 != 0) return DDERR_INVALIDPARAMS;
  // Later passes use the indices unchecked to address processed and outcodes, so an index equal to
  // vertexCount must already be refused here.
  for (DWORD i = 0; i < indexCount; ++i) {
    if (indices[i] >= vertexCount) return DDERR_INVALIDPARAMS;
  }
  if (indexCount == 0) return D3D_OK;

  // Scratch memory is kept between draws: a frame makes a dozen of them, and
  // fresh allocations of this size cost page faults every time.
  struct Scratch {
    DerivedState derived;
    std::vector<ClipVertex> processed;
    std::vector<unsigned> outcodes;
    std::vector<TriangleChunk> chunks;
  };
  // One scratch per calling thread, so draws issued from different threads do not share buffers.
  // The task lambdas must use the references taken below: naming scratch inside them would reach
  // the worker thread's own copy.
  static thread_local std::unique_ptr<Scratch> scratch;
  if (!scratch) scratch = std::make_unique<Scratch>();
  DerivedState& d = scratch->derived;
  DeriveState(state, layout, depthBuffer != nullptr, d);

  // Vertices, then triangles, are split into runs processed on the device
  // threads; runs keep their order, so the picture does not depend on them.
  const int threads = ThreadCount();
  std::vector<ClipVertex>& processed = scratch->processed;
  // Sized before the tasks start, because they write by position and a reallocation would
  // invalidate their pointers.
  processed.resize(vertexCount);
  std::vector<unsigned>& outcodes = scratch->outcodes;
  outcodes.resize(vertexCount);
  // 1300 vertices give at most two runs however many threads there are, and fewer than 512 give
  // one.
  const int vertexRuns = std::max(1, std::min<int>(threads, static_cast<int>(vertexCount / kVerticesPerRun)));
  RunTasks(vertexRuns, [&](int run) {
    const int first = static_cast<int>(static_cast<long long>(vertexCount) * run / vertexRuns);
    const int last = static_cast<int>(static_cast<long long>(vertexCount) * (run + 1) / vertexRuns);
    ProcessVertices(d, vertices + static_cast<size_t>(first) * layout.stride, last - first,
                    processed.data() + first);
    for (int v = first; v < last; ++v) outcodes[v] = ClipOutcode(processed[v]);
  });

  const Viewport view{renderTarget.Width(), renderTarget.Height()};
  const int triangleCount = static_cast<int>(indexCount / 3);
  const int runs = std::max(1, std::min(threads, triangleCount / kTrianglesPerRun));
  std::vector<TriangleChunk>& chunks = scratch->chunks;
  // The list only grows, so chunks past runs may hold triangles of an earlier draw; the batch is
  // given runs as its limit.
  if (static_cast<int>(chunks.size()) < runs) chunks.resize(runs);
  RunTasks(runs, [&](int run) {
    TriangleChunk& chunk = chunks[run];
    chunk.triangles.clear();
    chunk.planes.clear();
    // The product is 64-bit so that it cannot overflow. 1000 triangles in three runs split at 333
    // and 666, and each run starts where the previous one ends.
    const int first = static_cast<int>(static_cast<long long>(triangleCount) * run / runs);
    const int last = static_cast<int>(static_cast<long long>(triangleCount) * (run + 1) / runs);
    ClipVertex polygon[kMaxClipPolygon];
    for (int t = first; t < last; ++t) {
      const WORD* tri = indices + 3 * t;
      const unsigned any = outcodes[tri[0]] | outcodes[tri[1]] | outcodes[tri[2]];
      if (any == 0) {
        // Wholly inside: set up straight from the processed vertices.
        SetupTriangle setup;
        if (SetupTriangleFromClip(processed[tri[0]], processed[tri[1]], processed[tri[2]], view, d.cullMode,
                                  d.varyingCount, setup, chunk.planes)) {
          chunk.triangles.push_back(setup);
        }
        continue;
      }
      // A bit set in all three outcodes puts the triangle wholly outside one plane. Codes 1, 3 and
      // 5 share bit 1 and are dropped; 1, 2 and 4 share none and go to the clipper.
      if (outcodes[tri[0]] & outcodes[tri[1]] & outcodes[tri[2]]) continue;
      const int count =
          ClipTriangle(processed[tri[0]], processed[tri[1]], processed[tri[2]], d.varyingCount, polygon);
      // The clipped polygon is cut into a fan around corner 0: five corners give 0-1-2, 0-2-3 and
      // 0-3-4, and fewer than three give nothing.
      for (int k = 1; k + 1 < count; ++k) {
        SetupTriangle setup;
        if (SetupTriangleFromClip(polygon[0], polygon[k], polygon[k + 1], view, d.cullMode, d.varyingCount,
                                  setup, chunk.planes)) {
          chunk.triangles.push_back(setup);
        }
      }
    }
    BinTriangles(chunk, view.height);
  });

  // The batch only points into the scratch and the surfaces. Depth is addressed with the colour
  // target's pitch, so both need the same row layout.
  DrawBatch batch{&d, chunks.data(), runs,
                  DrawTarget{renderTarget.Texels(), depthBuffer != nullptr ? depthBuffer->Depths() : nullptr,
                             view.width, view.height, renderTarget.PitchTexels()}};
  // Rounded up so that leftover rows get a shorter last band. Bands share no rows, so their tasks
  // never write the same pixel.
  const int bands = (view.height + kBandRows - 1) / kBandRows;
  RunTasks(bands, [&](int band) {
    const int y0 = band * kBandRows;
    const int y1 = y0 + kBandRows < view.height ? y0 + kBandRows : view.height;
    RasterizeBand(batch, y0, y1);
  });
  return D3D_OK;
}

}  // namespace d3dsoft
