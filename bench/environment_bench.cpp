// Environment tools: the diffuse cross of a 3072 x 4096 environment cross
// (64-pixel faces out) and the cross of a 4096 x 2048 latlong picture
// (1024-pixel faces out). Argument: thread count. Targets on 2 threads:
// irradiance <= 300 ms, latlong conversion <= 200 ms.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "image/float_image.h"
#include "image/irradiance.h"
#include "image/latlong_to_cross.h"
#include "image/sample_environment.h"

namespace {

const FloatImage& EnvironmentCross() {
  static FloatImage cross;
  if (!cross.m_rows && !MakeSampleEnvironment(cross, 1024)) {
    std::fprintf(stderr, "cannot make the 3072 x 4096 sample environment\n");
    std::exit(1);
  }
  return cross;
}

// A latlong picture with detail everywhere: smooth bands plus a fine ripple.
const FloatImage& LatLongPicture() {
  static FloatImage image;
  if (!image.m_rows) {
    image.Allocate(4096, 2048);
    if (!image.m_rows) {
      std::fprintf(stderr, "cannot allocate the 4096 x 2048 latlong picture\n");
      std::exit(1);
    }
    for (int j = 0; j < image.m_height; ++j) {
      for (int i = 0; i < image.m_width; ++i) {
        float* p = image.Pixel(j, i);
        p[0] = 0.5f + 0.5f * std::sin(i * 0.01f);
        p[1] = 0.5f + 0.5f * std::cos(j * 0.013f);
        p[2] = static_cast<float>((i ^ j) & 7) * 0.125f;
      }
    }
  }
  return image;
}

void BM_Irradiance(benchmark::State& state) {
  const FloatImage& env = EnvironmentCross();
  const int threads = static_cast<int>(state.range(0));
  FloatImage out;
  for (auto _ : state) {
    if (!ComputeIrradianceCross(env, 64, out, threads)) state.SkipWithError("ComputeIrradianceCross failed");
    benchmark::DoNotOptimize(out.m_rows);
  }
  state.SetItemsProcessed(state.iterations() * 6LL * 1024 * 1024);
}
BENCHMARK(BM_Irradiance)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CrossFromLatLong(benchmark::State& state) {
  const FloatImage& latlong = LatLongPicture();
  const int threads = static_cast<int>(state.range(0));
  FloatImage cross;
  for (auto _ : state) {
    if (!CrossFromLatLong(latlong, 1024, cross, threads)) state.SkipWithError("CrossFromLatLong failed");
    benchmark::DoNotOptimize(cross.m_rows);
  }
  state.SetItemsProcessed(state.iterations() * 6LL * 1024 * 1024);
}
BENCHMARK(BM_CrossFromLatLong)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
