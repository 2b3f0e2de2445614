// Animation export speed: one 720 x 480 frame is rendered at 1440 x 960 from
// a 4096 x 2048 spherical panorama and reduced by 2 x 2 averaging. The
// argument is the renderer's thread count.
#include <benchmark/benchmark.h>

#include "bench/bench_panorama.h"
#include "camera/panorama_renderer.h"

namespace {

void BM_ExportFrame(benchmark::State& state) {
  const ByteImage& source = BenchPanorama();
  const PanoramaDesc desc;  // the full sphere
  const int threads = static_cast<int>(state.range(0));
  ByteImage view;
  Vec3 dir;
  dir.SetFromAngles(0.4f, 0.1f);
  for (auto _ : state) {
    RenderSpherical(source, desc, dir, Vec3(0, 0, 1), &view, 1440, 960, 1.4959965f, -1.0f,
                    threads);
    view.Downsample2x();
    benchmark::DoNotOptimize(view.Bits());
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_ExportFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
