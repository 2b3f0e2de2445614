// Animation export speed: one 720 x 480 frame is rendered at 1440 x 960 from
// a 4096 x 2048 spherical panorama and reduced by 2 x 2 averaging. The
// argument is the renderer's thread count.
#include <benchmark/benchmark.h>

#include "camera/panorama_renderer.h"

namespace {

const ByteImage& SphericalPanorama() {
  static ByteImage* image = [] {
    auto* p = new ByteImage;
    p->Allocate(4096, 2048);
    for (int y = 0; y < p->m_height; ++y) {
      BYTE* row = p->m_rows[y];
      for (int x = 0; x < p->m_width; ++x) {
        row[3 * x + 0] = static_cast<BYTE>(x ^ y);
        row[3 * x + 1] = static_cast<BYTE>(x + 3 * y);
        row[3 * x + 2] = static_cast<BYTE>((x * y) >> 4);
      }
    }
    return p;
  }();
  return *image;
}

void BM_ExportFrame(benchmark::State& state) {
  const ByteImage& source = SphericalPanorama();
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
