// Radiance decoding speed: our reader against stb_image's stbi_loadf on the
// same 3072 x 4096 cross, once run-length coded and once flat. The files are
// written with our writer into a temporary folder at the first benchmark.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_HDR
#include <benchmark/benchmark.h>
#include <stb/stb_image.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "image/cross_pattern.h"
#include "image/float_image.h"
#include "image/radiance_writer.h"

namespace {

constexpr int kFaceSize = 1024;  // 3072 x 4096

// Both files hold the same picture and differ only in coding, so each reader is timed on equal
// pixels. The folder lives as long as the static object in Files() and is removed at exit.
struct BenchFiles {
  std::filesystem::path folder;
  std::string runLength;
  std::string flat;

  BenchFiles() {
    // mkdtemp replaces the X characters in place, so this has to be a writable array.
    char pattern[] = "/tmp/skyvue-bench-XXXXXX";
    if (!mkdtemp(pattern)) {
      std::perror("mkdtemp");
      std::exit(1);
    }
    folder = pattern;
    runLength = (folder / "cross-rle.hdr").string();
    flat = (folder / "cross-flat.hdr").string();
    FloatImage cross;
    MakeCrossPattern(cross, kFaceSize);
    if (!WriteHdr(cross, runLength.c_str(), true) || !WriteHdr(cross, flat.c_str(), false)) {
      std::fprintf(stderr, "cannot write the benchmark pictures into %s\n", folder.c_str());
      std::exit(1);
    }
  }
  ~BenchFiles() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::filesystem::remove_all(folder, ignored);
  }
};

const BenchFiles& Files() {
  static const BenchFiles files;
  return files;
}

// One image is reused across iterations, so later loads start with an image that already holds the
// previous picture.
void LoadOurs(benchmark::State& state, const std::string& path) {
  FloatImage image;
  for (auto _ : state) {
    if (image.LoadHdr(path.c_str()) != 1) state.SkipWithError("LoadHdr failed");
    benchmark::DoNotOptimize(image.m_rows);
  }
  // Items are pixels, 12,582,912 per iteration; widening first keeps the product out of int.
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(image.m_width) * image.m_height);
}

void LoadStb(benchmark::State& state, const std::string& path) {
  int width = 0, height = 0, channels = 0;
  for (auto _ : state) {
    // Asks for three floats per pixel whatever the file holds; `channels` receives the file's own
    // count. Allocation and release both fall inside the timed loop.
    float* pixels = stbi_loadf(path.c_str(), &width, &height, &channels, 3);
    if (!pixels) state.SkipWithError("stbi_loadf failed");
    benchmark::DoNotOptimize(pixels);
    stbi_image_free(pixels);
  }
  // The sizes come from the last decoded file.
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(width) * height);
}

// Files() is evaluated before the timed loop starts, so writing the pictures is not measured.
void BM_LoadHdrRle(benchmark::State& state) { LoadOurs(state, Files().runLength); }
void BM_LoadHdrFlat(benchmark::State& state) { LoadOurs(state, Files().flat); }
void BM_StbLoadHdrRle(benchmark::State& state) { LoadStb(state, Files().runLength); }
void BM_StbLoadHdrFlat(benchmark::State& state) { LoadStb(state, Files().flat); }

}  // namespace

BENCHMARK(BM_LoadHdrRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadHdrFlat)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbLoadHdrRle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StbLoadHdrFlat)->Unit(benchmark::kMillisecond);
