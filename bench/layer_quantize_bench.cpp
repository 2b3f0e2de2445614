// Layer quantization of one 1024 x 1024 face level, the inner loop of
// environment loading (three layers per level, six faces, nine levels).
#include <benchmark/benchmark.h>

#include <cmath>

#include "image/byte_image.h"
#include "image/float_image.h"
#include "image/layer_quantize.h"

namespace {

// Treats the face as one contiguous run of FloatCount() floats starting at row 0, which is how the
// row pointer is used here.
void FillFace(FloatImage& face) {
  face.Allocate(1024, 1024);
  float* p = face.m_rows[0];
  // A sawtooth in [0, 1) that wraps about every 7299 floats, so neighbouring values differ and the
  // input is the same on each run.
  for (std::size_t i = 0; i < face.FloatCount(); ++i) p[i] = std::fmod(static_cast<float>(i) * 0.000137f, 1.0f);
  face.Clamp(0.0f, LayerMaxValue);
}

void BM_QuantizeLayer(benchmark::State& state) {
  FloatImage face;
  FillFace(face);
  ByteImage bytes;
  for (auto _ : state) {
    QuantizeLayer(face, bytes, 16.0f, 0xF0);
    benchmark::DoNotOptimize(bytes.Bits());
  }
  // Items are single floats, not pixels, so the reported rate counts channel values.
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(face.FloatCount()));
}

// Uses the same face as BM_QuantizeLayer, so the two rates compare directly.
void BM_QuantizeLayerWrapped(benchmark::State& state) {
  FloatImage face;
  FillFace(face);
  ByteImage bytes;
  for (auto _ : state) {
    QuantizeLayerWrapped(face, bytes, 256.0f, 0xFF);
    benchmark::DoNotOptimize(bytes.Bits());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(face.FloatCount()));
}

}  // namespace

BENCHMARK(BM_QuantizeLayer)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QuantizeLayerWrapped)->Unit(benchmark::kMillisecond);
