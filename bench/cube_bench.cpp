// The Load Cubemap road from file to textures, and the DDS export of the three
// layer textures, for a 3072 x 4096 cross (1024 x 1024 faces, nine levels) on
// the software device. The argument is the number of threads: of the encoding
// for the load, of files written at once for the export.
//
// BM_LoadPanorama/<width>: the same road for a run-length latlong panorama of
// that width (2048-texel faces at most), converted while read, on 2 threads;
// BM_StbLoadPanorama/<width> is stb_image's stbi_loadf decoding the same file
// on one thread, the peer the load is measured against. BM_LoadFile and
// BM_StbLoadFile do the same for the file SKYVUE_BENCH_FILE names (skipped
// without it), for bench/whole_process.sh.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_HDR
#define STB_IMAGE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

#include <cmath>
#include <map>

#include "image/cross_pattern.h"
#include "image/environment_loading.h"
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

// OnLoadCubemap after the read: release the old set, create three textures,
// normalise (with the maxima the load found, when it found them), encode.
// False on any failure.
bool EncodeEnvironment(CubeBenchSetup& setup, int threads, const EnvironmentLoadInfo* info = nullptr) {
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
  if (info) {
    NormaliseLoadedCross(g_environmentImage, *info, threads);
  } else {
    NormaliseEnvironment(g_environmentImage, threads);
  }
  return EncodeCubeLayers(g_environmentImage, faceW, faceH, g_specularLayers, threads) == CubeLayersResult::Ok;
}

// OnLoadCubemap without its dialogs and messages.
bool LoadCubemap(CubeBenchSetup& setup, int threads) {
  return g_environmentImage.LoadHdr(setup.cross.c_str()) != 0 && EncodeEnvironment(setup, threads);
}

// A panorama like a photograph: a smooth sky over a ground with fine detail
// (pseudo-random texture), a bright sun; written once per width.
const std::string& PanoramaFile(int width) {
  static std::map<int, std::string> files;
  auto found = files.find(width);
  if (found != files.end()) return found->second;
  const int height = width / 2;
  FloatImage pano;
  pano.Allocate(width, height);
  if (!pano.m_rows) {
    std::fprintf(stderr, "cannot allocate the %d x %d benchmark panorama\n", width, height);
    std::exit(1);
  }
  for (int y = 0; y < height; ++y) {
    const float t = static_cast<float>(y) / height;
    for (int x = 0; x < width; ++x) {
      float* p = pano.Pixel(y, x);
      if (t < 0.5f) {
        p[0] = 0.3f + 0.4f * t;
        p[1] = 0.5f + 0.3f * t;
        p[2] = 1.2f - 0.6f * t;
      } else {
        const unsigned h = (static_cast<unsigned>(x) * 2654435761u) ^ (static_cast<unsigned>(y) * 40503u);
        const float grain = static_cast<float>((h >> 13) & 255) / 255.0f;
        p[0] = 0.05f + 0.10f * grain;
        p[1] = 0.04f + 0.08f * grain + 0.02f * std::sin(x * 0.01f);
        p[2] = 0.03f + 0.05f * grain;
      }
      const float dx = static_cast<float>(x - width / 3), dy = static_cast<float>(y - height / 4);
      if (dx * dx + dy * dy < static_cast<float>(width) * width / 40000.0f) p[0] = p[1] = p[2] = 5000.0f;
    }
  }
  const std::string path = (Setup().folder / ("pano-" + std::to_string(width) + ".hdr")).string();
  if (!WriteHdr(pano, path.c_str(), true)) {
    std::fprintf(stderr, "cannot write the benchmark panorama %s\n", path.c_str());
    std::exit(1);
  }
  return files[width] = path;
}

void LoadFileToTextures(benchmark::State& state, const std::string& path) {
  CubeBenchSetup& setup = Setup();
  constexpr int kThreads = 2;
  for (auto _ : state) {
    FloatImage cross;
    std::string error;
    EnvironmentLoadInfo info;
    if (LoadEnvironmentCross(path.c_str(), cross, 0, &info, error, kThreads) != EnvironmentLoadResult::Ok) {
      state.SkipWithError(("read failed: " + error).c_str());
      break;
    }
    g_environmentImage.Swap(cross);
    cross.Free();
    if (!EncodeEnvironment(setup, kThreads, &info)) state.SkipWithError("encoding failed");
  }
  ReleaseLayerSet(g_specularLayers, true);
  g_environmentImage.Free();
}

void StbDecode(benchmark::State& state, const std::string& path) {
  for (auto _ : state) {
    int width = 0, height = 0, channels = 0;
    float* pixels = stbi_loadf(path.c_str(), &width, &height, &channels, 3);
    if (!pixels) state.SkipWithError("stbi_loadf failed");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
}

void BM_LoadPanorama(benchmark::State& state) {
  LoadFileToTextures(state, PanoramaFile(static_cast<int>(state.range(0))));
}
void BM_StbLoadPanorama(benchmark::State& state) { StbDecode(state, PanoramaFile(static_cast<int>(state.range(0)))); }

const char* BenchFile() { return std::getenv("SKYVUE_BENCH_FILE"); }
void BM_LoadFile(benchmark::State& state) {
  if (!BenchFile()) {
    state.SkipWithError("SKYVUE_BENCH_FILE names no file");
    return;
  }
  LoadFileToTextures(state, BenchFile());
}
void BM_StbLoadFile(benchmark::State& state) {
  if (!BenchFile()) {
    state.SkipWithError("SKYVUE_BENCH_FILE names no file");
    return;
  }
  StbDecode(state, BenchFile());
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
BENCHMARK(BM_LoadPanorama)->Arg(4096)->Arg(8192)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StbLoadPanorama)->Arg(4096)->Arg(8192)->Arg(16384)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_StbLoadFile)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ExportDds)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ExportDdsNewFiles)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();
