// Whole frames through RenderFrameScene on the software device, automatic
// exposure included: the 640 × 480 render window, the sample environment
// with 256 × 256 faces of nine levels in both layer sets. The argument is the
// device's thread count; times are wall-clock, since the device's threads do
// the drawing. (The device's own draw-only benchmarks are in device_bench.cpp.)
#include <benchmark/benchmark.h>

#include "core/parallel_for.h"
#include "image/cube_layers.h"
#include "image/environment_globals.h"
#include "image/sample_environment.h"
#include "render/d3d7windowmfc.h"
#include "render/frame_renderer.h"
#include "render/scene_meshes.h"

namespace {

constexpr int kFaceSize = 256;

bool CreateLayerSet(IDirectDrawSurface7* layers[kLayerCount]) {
  for (int i = 0; i < kLayerCount; ++i) {
    DWORD flags = 0, width = kFaceSize, height = kFaceSize, levels = 9;
    D3DX_SURFACEFORMAT format = D3DX_SF_R8G8B8;
    if (D3DXCreateCubeMapTexture(g_renderWindow.m_device, &flags, i == 0 ? DDSCAPS2_CUBEMAP_ALLFACES : 0, 0, &width,
                                 &height, &format, nullptr, &layers[i], &levels) != 0) {
      return false;
    }
  }
  return true;
}

// The scene as the viewer has it after loading the sample environment as
// both the environment and the diffuse map; made once for the binary.
bool PrepareScene() {
  static const bool ready = [] {
    if (!g_renderWindow.m_ready) return false;
    CreateSceneResources();
    if (MakeSampleEnvironment(g_environmentImage, kFaceSize) == 0) return false;
    NormaliseEnvironment(g_environmentImage);
    if (!CreateLayerSet(g_specularLayers) || !CreateLayerSet(g_diffuseLayers)) return false;
    return EncodeCubeLayers(g_environmentImage, kFaceSize, kFaceSize, g_specularLayers) == CubeLayersResult::Ok &&
           EncodeCubeLayers(g_environmentImage, kFaceSize, kFaceSize, g_diffuseLayers) == CubeLayersResult::Ok;
  }();
  return ready;
}

void RunFrames(benchmark::State& state, bool full) {
  if (!PrepareScene()) {
    state.SkipWithError("the render window or the environment could not be made");
    return;
  }
  SetThreadCount(static_cast<int>(state.range(0)));
  FrameState frame;  // Auto exposure, the window's start-up camera
  frame.m_theta = 0.3f;
  frame.m_phi = 0.1f;
  frame.m_rotation = 0.4f;
  frame.m_specularTeapot = full;
  frame.m_diffuseTeapot = full;
  frame.m_monolith = full;
  g_exposureVelocity = 0.0f;
  for (auto _ : state) {
    RenderFrameScene(g_renderWindow.m_device, g_renderWindow.m_context, frame);
    benchmark::ClobberMemory();
  }
  SetThreadCount(0);
  state.counters["frames/s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_RenderFrameSceneBackground(benchmark::State& state) { RunFrames(state, false); }
void BM_RenderFrameSceneFull(benchmark::State& state) { RunFrames(state, true); }

}  // namespace

BENCHMARK(BM_RenderFrameSceneBackground)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderFrameSceneFull)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
