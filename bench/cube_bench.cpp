// The Load Cubemap road from file to textures, and the DDS export of the three
// layer textures, for a 3072 x 4096 cross (1024 x 1024 faces, nine levels) on
// the software device. The argument is the number of threads: of the encoding
// for the load, of files written at once for the export.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "image/cross_pattern.h"
#include "image/cube_layers.h"
#include "image/dds_writer.h"
#include "image/environment_globals.h"
#include "image/float_image.h"
#include "image/radiance_writer.h"
#include "platform/d3d/d3dx.h"

namespace {

constexpr int kFaceSize = 1024;
constexpr DWORD kLevels = 9;

struct CubeBenchSetup {
  std::filesystem::path folder;
  std::string cross;
  ID3DXContext* context = nullptr;
  IDirect3DDevice7* device = nullptr;

  CubeBenchSetup() {
    char pattern[] = "/tmp/skyvue-cube-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    folder = pattern;
    cross = (folder / "cross.hdr").string();
    FloatImage image;
    MakeCrossPattern(image, kFaceSize);
    if (!WriteHdr(image, cross.c_str(), true)) {
      std::fprintf(stderr, "cannot write the benchmark cross into %s\n", folder.c_str());
      std::exit(1);
    }
    if (FAILED(D3DXInitialize()) ||
        FAILED(D3DXCreateContextEx(D3DX_DEFAULT, D3DX_CONTEXT_OFFSCREEN, nullptr, nullptr, 32, 0, D3DX_DEFAULT, 0,
                                   0, 640, 480, D3DX_DEFAULT, &context))) {
      std::fprintf(stderr, "no software Direct3D context\n");
      std::exit(1);
    }
    device = context->GetD3DDevice();
  }
  ~CubeBenchSetup() {
    ReleaseLayerSet(g_specularLayers, true);
    if (device) device->Release();
    if (context) context->Release();
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

CubeBenchSetup& Setup() {
  static CubeBenchSetup setup;
  return setup;
}

// OnLoadCubemap without its dialogs and messages: read, release the old set,
// create three textures, normalise, encode. False on any failure.
bool LoadCubemap(CubeBenchSetup& setup, int threads) {
  if (g_environmentImage.LoadHdr(setup.cross.c_str()) == 0) return false;
  int faceW = 0, faceH = 0;
  if (CubeCrossFaceSize(g_environmentImage, &faceW, &faceH) != CubeLayersResult::Ok) return false;
  ReleaseLayerSet(g_specularLayers, true);
  DWORD flags = 0, width = static_cast<DWORD>(faceW), height = static_cast<DWORD>(faceH), levels = kLevels;
  D3DX_SURFACEFORMAT format = D3DX_SF_R8G8B8;
  for (int i = 0; i < 3; ++i) {
    if (FAILED(D3DXCreateCubeMapTexture(setup.device, &flags, i == 0 ? DDSCAPS2_CUBEMAP_ALLFACES : 0, 0, &width,
                                        &height, &format, nullptr, &g_specularLayers[i], &levels))) {
      return false;
    }
  }
  NormaliseEnvironment(g_environmentImage, threads);
  return EncodeCubeLayers(g_environmentImage, faceW, faceH, g_specularLayers, threads) == CubeLayersResult::Ok;
}

void BM_LoadCubemap(benchmark::State& state) {
  CubeBenchSetup& setup = Setup();
  for (auto _ : state) {
    if (!LoadCubemap(setup, static_cast<int>(state.range(0)))) state.SkipWithError("load failed");
  }
}

// Writes cubemap1.dds to cubemap3.dds, on `threads` threads at once (1: one
// after the other, as the export command does).
bool ExportAll(const CubeBenchSetup& setup, int threads) {
  std::atomic<bool> ok{true};
  std::atomic<int> next{0};
  auto worker = [&]() {
    for (int i = next++; i < 3; i = next++) {
      const std::string path = (setup.folder / ("cubemap" + std::to_string(i + 1) + ".dds")).string();
      if (WriteDdsCubemap(path.c_str(), g_specularLayers[i]) != DdsExportResult::Ok) ok = false;
    }
  };
  std::vector<std::thread> pool;
  for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  worker();
  for (std::thread& t : pool) t.join();
  return ok;
}

// Replacing the files of the previous iteration.
void BM_ExportDds(benchmark::State& state) {
  CubeBenchSetup& setup = Setup();
  if (!g_specularLayers[2] && !LoadCubemap(setup, 2)) {
    state.SkipWithError("load failed");
    return;
  }
  for (auto _ : state) {
    if (!ExportAll(setup, static_cast<int>(state.range(0)))) state.SkipWithError("export failed");
  }
  state.SetBytesProcessed(state.iterations() * 3 *
                          static_cast<int64_t>(std::filesystem::file_size(setup.folder / "cubemap1.dds")));
}

// Into new files: the previous ones are removed outside the timing.
void BM_ExportDdsNewFiles(benchmark::State& state) {
  CubeBenchSetup& setup = Setup();
  if (!g_specularLayers[2] && !LoadCubemap(setup, 2)) {
    state.SkipWithError("load failed");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    for (int i = 0; i < 3; ++i) std::filesystem::remove(setup.folder / ("cubemap" + std::to_string(i + 1) + ".dds"));
    state.ResumeTiming();
    if (!ExportAll(setup, static_cast<int>(state.range(0)))) state.SkipWithError("export failed");
  }
}

}  // namespace

BENCHMARK(BM_LoadCubemap)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportDds)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportDdsNewFiles)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
