// Image-based lighting from the 3072 x 4096 sample cross (1024-pixel faces,
// a sun of 5000): the source pyramid, the GGX-prefiltered specular chain of a
// 256-pixel cube (with the sun split off), the 32-pixel irradiance cube and
// the 128 x 128 DFG table. Argument: thread count. Target: the whole
// `skyvue-cli ibl` at most 1.5 s on 2 threads and half of cmgen's CPU time
// (measured side by side in the note).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "image/float_image.h"
#include "image/ibl_bright_split.h"
#include "image/ibl_dfg.h"
#include "image/ibl_irradiance.h"
#include "image/ibl_source.h"
#include "image/ibl_specular.h"
#include "image/sample_environment.h"

namespace {

const FloatImage& SampleCross() {
  static FloatImage cross;
  if (!cross.m_rows && !MakeSampleEnvironment(cross, 1024)) {
    std::fprintf(stderr, "cannot make the 3072 x 4096 sample environment\n");
    std::exit(1);
  }
  return cross;
}

const IblSourceCube& SampleSource() {
  static IblSourceCube source;
  if (source.Empty() && !source.Build(SampleCross(), 0)) {
    std::fprintf(stderr, "cannot build the source cube\n");
    std::exit(1);
  }
  return source;
}

void BM_IblSourceCube(benchmark::State& state) {
  const FloatImage& cross = SampleCross();
  for (auto _ : state) {
    IblSourceCube source;
    if (!source.Build(cross, static_cast<int>(state.range(0)))) state.SkipWithError("Build failed");
    benchmark::DoNotOptimize(source.LevelCount());
  }
}
BENCHMARK(BM_IblSourceCube)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PrefilterSpecular(benchmark::State& state) {
  const IblSourceCube& source = SampleSource();
  std::vector<IblImage> chain;
  for (auto _ : state) {
    if (!IblPrefilterSpecular(source, IblRotation{}, 256, kIblDefaultSamples, static_cast<int>(state.range(0)),
                              chain)) {
      state.SkipWithError("IblPrefilterSpecular failed");
    }
    benchmark::DoNotOptimize(chain.data());
  }
}
BENCHMARK(BM_PrefilterSpecular)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_IblIrradiance(benchmark::State& state) {
  IblBrightSplit split;
  if (!split.Build(SampleSource(), 0)) state.SkipWithError("split failed");
  IblImage cube;
  for (auto _ : state) {
    IblIrradianceCube(split, IblRotation{}, cube, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(cube.data.data());
  }
}
BENCHMARK(BM_IblIrradiance)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DfgTable(benchmark::State& state) {
  IblImage table;
  for (auto _ : state) {
    IblDfgTable(table, static_cast<int>(state.range(0)));
    benchmark::DoNotOptimize(table.data.data());
  }
}
BENCHMARK(BM_DfgTable)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
