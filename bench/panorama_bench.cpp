// Software panorama view speed: each projection renders the default camera's
// view from a 4096 x 2048 panorama on one thread, at 320 x 240 (the window's
// view) and 1440 x 960 (twice the default export size). The argument is the
// output width.
#include <benchmark/benchmark.h>

#include "bench/bench_panorama.h"
#include "camera/panorama_renderer.h"

namespace {

constexpr float kFovX = 1.4959965f;  // the viewer's initial field of view


// Descriptions that make every kind fill most of the view.
PanoramaDesc Desc(ProjectionKind kind) {
  PanoramaDesc desc;  // spherical: the full sphere
  desc.projection = static_cast<int>(kind);
  if (kind == ProjectionKind::Cylindrical) desc.panoFovY = 1.6f;
  if (kind == ProjectionKind::Flat) {
    desc.panoFovY = 1.5707964f;
    desc.panoFovX = 2.2142975f;  // 2 atan(tan(panoFovY / 2) * 4096 / 2048)
  }
  return desc;
}

void RenderKind(benchmark::State& state, ProjectionKind kind) {
  const ByteImage& source = BenchPanorama();
  const PanoramaDesc desc = Desc(kind);
  const int width = static_cast<int>(state.range(0));
  const int viewHeight = width == 320 ? 240 : width * 2 / 3;  // 320 x 240, 1440 x 960
  ByteImage out;
  for (auto _ : state) {
    RenderPanoramaView(source, desc, Vec3(1, 0, 0), Vec3(0, 0, 1), &out, width, viewHeight,
                       kFovX, -1.0f, 1);
    benchmark::DoNotOptimize(out.Bits());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * width * viewHeight);
}

void BM_RenderSpherical(benchmark::State& state) { RenderKind(state, ProjectionKind::Spherical); }
void BM_RenderCylindrical(benchmark::State& state) {
  RenderKind(state, ProjectionKind::Cylindrical);
}
void BM_RenderFlat(benchmark::State& state) { RenderKind(state, ProjectionKind::Flat); }

// The window's view with the default thread count (SKYVUE_THREADS or the
// hardware's), as Redraw renders it.
void BM_RenderSphericalDefaultThreads(benchmark::State& state) {
  const ByteImage& source = BenchPanorama();
  const PanoramaDesc desc = Desc(ProjectionKind::Spherical);
  ByteImage out;
  for (auto _ : state) {
    RenderSpherical(source, desc, Vec3(1, 0, 0), Vec3(0, 0, 1), &out, 320, 240, kFovX, -1.0f);
    benchmark::DoNotOptimize(out.Bits());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_RenderSpherical)->Arg(320)->Arg(1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderSphericalDefaultThreads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderCylindrical)->Arg(320)->Arg(1440)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RenderFlat)->Arg(320)->Arg(1440)->Unit(benchmark::kMillisecond);

}  // namespace
