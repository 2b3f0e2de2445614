// Cube-cross faces to three layer cube textures; see cube_layers.h.
#include "image/cube_layers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/parallel_for.h"
#include "image/cube_cell_encoding.h"
#include "image/layer_quantize.h"

const CubeFaceStep kCubeFaceSteps[kCubeFaceStepCount] = {
    {0, 0, 1, true, true, true},
    {DDSCAPS2_CUBEMAP_POSITIVEX, 0, 1, true, true, true},
    {DDSCAPS2_CUBEMAP_NEGATIVEX, 2, 1, true, false, false},
    {DDSCAPS2_CUBEMAP_POSITIVEY, 1, 3, false, true, true},
    {DDSCAPS2_CUBEMAP_NEGATIVEY, 1, 1, false, true, true},
    {DDSCAPS2_CUBEMAP_POSITIVEZ, 1, 0, false, true, true},
    {DDSCAPS2_CUBEMAP_NEGATIVEZ, 1, 2, false, false, false},
};

const char* CubeLayersMessage(CubeLayersResult result) {
  switch (result) {
    case CubeLayersResult::Ok:
      return nullptr;
    case CubeLayersResult::CrossTooSmall:
      return "Cannot Load File: the picture is too small for a cube cross";
    case CubeLayersResult::SubTextureMissing1:
      return "Error getting cube map sub-texture";
    case CubeLayersResult::SubTextureMissing2:
      return "Error getting cube map sub-texture 2";
    case CubeLayersResult::SubTextureMissing3:
      return "Error getting cube map sub-texture 3";
    case CubeLayersResult::OutOfMemory:
      return "Cannot Load File: not enough memory for the cube map layers";
  }
  return nullptr;
}

CubeLayersResult CubeCrossFaceSize(const FloatImage& cross, int* faceW, int* faceH) {
  *faceW = cross.m_width / 3;
  *faceH = cross.m_height / 4;
  return (*faceW > 0 && *faceH > 0 && cross.m_rows) ? CubeLayersResult::Ok : CubeLayersResult::CrossTooSmall;
}

namespace {

// Crosses above this many bytes of floats are encoded by at most two workers.
constexpr double kLargeCrossBytes = 256.0 * 1024 * 1024;

int ResolveThreads(int threadCount, int limit) {
  return std::clamp(ResolveThreadCount(threadCount), 1, std::max(limit, 1));
}

// A band of rows of an image, seen as an image of its own: it borrows the
// rows (the block is contiguous, so whole-image passes walk just the band)
// and gives them back before it is destroyed.
class RowBand {
 public:
  RowBand(const FloatImage& image, int firstRow, int rows) {
    m_view.m_rows = image.m_rows + firstRow;
    m_view.m_width = image.m_width;
    m_view.m_height = rows;
  }
  ~RowBand() {
    m_view.m_rows = nullptr;
    m_view.m_width = 0;
    m_view.m_height = 0;
  }
  RowBand(const RowBand&) = delete;
  RowBand& operator=(const RowBand&) = delete;
  FloatImage& Image() { return m_view; }

 private:
  FloatImage m_view;
};

// Runs `pass(band, index)` on `bands` bands of rows, one thread each.
template <typename Pass>
void ForEachBand(const FloatImage& image, int bands, Pass pass) {
  ParallelFor(bands, bands, [&](int begin, int end) {
    for (int b = begin; b < end; ++b) {
      const int first = static_cast<int>(static_cast<int64_t>(image.m_height) * b / bands);
      const int last = static_cast<int>(static_cast<int64_t>(image.m_height) * (b + 1) / bands);
      RowBand band(image, first, last - first);
      pass(band.Image(), b);
    }
  });
}

// ChannelMax over the whole image, by bands. The bands' maxima combine in
// band order with the same strictly-greater rule, which gives the very
// result of one pass; only a band that starts with a NaN (its maximum then
// stays NaN) cannot be combined, and the whole image is scanned again.
std::array<float, 3> WholeChannelMax(const FloatImage& image, int bands) {
  std::vector<std::array<float, 3>> maxima(static_cast<size_t>(bands));
  ForEachBand(image, bands, [&](FloatImage& band, int b) {
    maxima[static_cast<size_t>(b)] = band.ChannelMax(0, 0, band.m_width - 1, band.m_height - 1);
  });
  std::array<float, 3> result = maxima[0];
  for (int b = 1; b < bands; ++b) {
    for (int ch = 0; ch < 3; ++ch) {
      const float v = maxima[static_cast<size_t>(b)][ch];
      if (std::isnan(v)) return image.ChannelMax(0, 0, image.m_width - 1, image.m_height - 1);
      if (v > result[ch]) result[ch] = v;
    }
  }
  return result;
}

// Pixels per band below which a thread costs more than it saves.
constexpr int kMinBandPixels = 1 << 16;

int BandsFor(const FloatImage& image, int threadCount) {
  const int64_t pixels = static_cast<int64_t>(image.m_width) * image.m_height;
  const int limit = static_cast<int>(std::min<int64_t>(image.m_height, pixels / kMinBandPixels));
  return ResolveThreads(threadCount, limit);
}

// Scale(r, g, b per channel), then Clamp(0, LayerMaxValue), in one pass over
// the n floats of whole pixels from p: a product not >= 0 (NaN included)
// becomes +0 unless it is -0, which stays.
void ScaleAndClampFloats(float* p, std::size_t n, float r, float g, float b) {
  std::size_t i = 0;
#if defined(__SSE2__)
  // Four pixels are twelve floats: three vectors whose channel pattern
  // repeats, r g b r / g b r g / b r g b.
  const __m128 s0 = _mm_setr_ps(r, g, b, r), s1 = _mm_setr_ps(g, b, r, g), s2 = _mm_setr_ps(b, r, g, b);
  const __m128 zero = _mm_setzero_ps(), hi = _mm_set1_ps(LayerMaxValue);
  // +0 stays +0 whatever the scale, so a vector of +0 is left unwritten: the
  // empty cells of a cross, allocated zeroed and never touched, stay
  // untouched and take no memory.
  const __m128i none = _mm_setzero_si128();
  auto clamp = [&](float* at, __m128 scale) {
    const __m128 x = _mm_loadu_ps(at);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_castps_si128(x), none)) == 0xFFFF) return;
    const __m128 v = _mm_mul_ps(x, scale);
    _mm_storeu_ps(at, _mm_min_ps(_mm_and_ps(_mm_cmpge_ps(v, zero), v), hi));
  };
  for (; i + 12 <= n; i += 12) {
    clamp(p + i, s0);
    clamp(p + i + 4, s1);
    clamp(p + i + 8, s2);
  }
#endif
  const float scales[3] = {r, g, b};
  for (; i < n; i += 3) {
    for (int c = 0; c < 3; ++c) {
      const float v = p[i + c] * scales[c];
      p[i + c] = !(v >= 0.0f) ? 0.0f : (v > LayerMaxValue ? LayerMaxValue : v);
    }
  }
}

void ScaleAndClamp(FloatImage& band, float r, float g, float b) {
  if (band.m_rows) ScaleAndClampFloats(band.m_rows[0], band.FloatCount(), r, g, b);
}

float ScaleFromMaxima(const std::array<float, 3>& maxima) {
  const float m = std::max(std::max(maxima[0], maxima[1]), maxima[2]);
  return static_cast<float>(1.0 / static_cast<double>(m));
}

}  // namespace

float NormaliseEnvironment(FloatImage& image, int threadCount) {
  if (!image.m_rows) return 1.0f;
  return NormaliseEnvironment(image, WholeChannelMax(image, BandsFor(image, threadCount)), threadCount);
}

float NormaliseEnvironment(FloatImage& image, const std::array<float, 3>& maxima, int threadCount) {
  if (!image.m_rows) return 1.0f;
  const float scale = ScaleFromMaxima(maxima);
  ForEachBand(image, BandsFor(image, threadCount),
              [scale](FloatImage& band, int) { ScaleAndClamp(band, scale, scale, scale); });
  return scale;
}

float NormaliseConvertedCross(FloatImage& cross, const std::array<float, 3>& maxima, int threadCount) {
  if (!cross.m_rows) return 1.0f;
  const int n = cross.m_width / 3;
  if (n < 1 || cross.m_width != 3 * n || cross.m_height != 4 * n) return NormaliseEnvironment(cross, maxima, threadCount);
  const float scale = ScaleFromMaxima(maxima);
  const std::size_t cellFloats = 3 * static_cast<std::size_t>(n);
  // The middle band of cells whole, else the middle column's cell.
  ParallelFor(cross.m_height, BandsFor(cross, threadCount), [&](int begin, int end) {
    for (int y = begin; y < end; ++y) {
      const bool wholeRow = y >= n && y < 2 * n;
      float* from = cross.m_rows[y] + (wholeRow ? 0 : cellFloats);
      ScaleAndClampFloats(from, wholeRow ? 3 * cellFloats : cellFloats, scale, scale, scale);
    }
  });
  return scale;
}

void TintDiffuseMap(FloatImage& image, float envScale, float red, float green, float blue, int threadCount) {
  if (!image.m_rows) return;
  const float r = envScale * red;
  const float g = envScale * green;
  const float b = envScale * blue;
  ForEachBand(image, BandsFor(image, threadCount), [=](FloatImage& band, int) { ScaleAndClamp(band, r, g, b); });
}

namespace {

constexpr CubeLayersResult kMissing[3] = {CubeLayersResult::SubTextureMissing1,
                                          CubeLayersResult::SubTextureMissing2,
                                          CubeLayersResult::SubTextureMissing3};

// The face surfaces of every step, in step and texture order, each with a
// reference. Stops at the first missing one, so that it leaves exactly the
// earlier steps to write whatever the thread count; `stepsReady` counts the
// steps whose three surfaces were all obtained.
CubeLayersResult GetFaceTargets(IDirectDrawSurface7* roots[3], IDirectDrawSurface7* targets[][3], int& stepsReady) {
  stepsReady = 0;
  for (int s = 0; s < kCubeFaceStepCount; ++s) {
    for (int i = 0; i < 3; ++i) {
      if (s == 0) {
        roots[i]->AddRef();
        targets[s][i] = roots[i];
        continue;
      }
      DDSCAPS2 caps = {DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, kCubeFaceSteps[s].faceFlag, 0, 0};
      IDirectDrawSurface7* face = nullptr;
      if (FAILED(roots[i]->GetAttachedSurface(&caps, &face))) return kMissing[i];
      targets[s][i] = face;
    }
    stepsReady = s + 1;
  }
  return CubeLayersResult::Ok;
}

// A cell to encode: steps 0 and 1 share their cell, so they form one job when
// both are ready; every other step is a job of its own.
struct CellJob {
  int step;
  int chainCount;
};

std::vector<CellJob> CellJobs(int stepsReady) {
  std::vector<CellJob> jobs;
  for (int s = 0; s < stepsReady; ++s) {
    if (s == 0 && stepsReady > 1) {
      jobs.push_back({0, 2});
      ++s;
    } else {
      jobs.push_back({s, 1});
    }
  }
  return jobs;
}

// Scratch set aside by the blocks that are done, for the blocks still to
// come: the loop hands out one block an item, and a fresh scratch for each
// would allocate (and first touch) a face's floats for every cell instead of
// once a thread.
class ScratchShelf {
 public:
  explicit ScratchShelf(int threads) { m_free.reserve(static_cast<std::size_t>(threads)); }

  std::unique_ptr<CellScratch> Take() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_free.empty()) {
        std::unique_ptr<CellScratch> scratch = std::move(m_free.back());
        m_free.pop_back();
        return scratch;
      }
    }
    return std::make_unique<CellScratch>();
  }

  // Never more are out at once than there are threads, for which room was
  // reserved, so putting one back cannot fail.
  void Return(std::unique_ptr<CellScratch> scratch) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_free.size() < m_free.capacity()) m_free.push_back(std::move(scratch));
  }

 private:
  std::mutex m_mutex;
  std::vector<std::unique_ptr<CellScratch>> m_free;
};

}  // namespace

CubeLayersResult EncodeCubeLayers(FloatImage& cross, int faceW, int faceH, IDirectDrawSurface7* roots[3],
                                  int threadCount) {
  if (faceW <= 0 || faceH <= 0 || !cross.m_rows || faceW > cross.m_width / 3 || faceH > cross.m_height / 4) {
    return CubeLayersResult::CrossTooSmall;
  }
  for (int i = 0; i < 3; ++i) {
    if (!roots[i]) return kMissing[i];  // a texture that was never created has no faces
  }
  IDirectDrawSurface7* targets[kCubeFaceStepCount][3] = {};
  int stepsReady = 0;
  const CubeLayersResult result = GetFaceTargets(roots, targets, stepsReady);
  const std::vector<CellJob> jobs = CellJobs(stepsReady);
  const int jobCount = static_cast<int>(jobs.size());
  // Each worker holds a float copy of its face (a twelfth of the cross) and
  // its three layers' bytes. For a large map that is what would make the load cost a
  // multiple of the picture: its workers together then hold at most a sixth.
  const double crossBytes = 12.0 * cross.m_width * static_cast<double>(cross.m_height);
  const int workers = crossBytes > kLargeCrossBytes ? std::min(2, jobCount) : jobCount;
  std::atomic<bool> outOfMemory{false};
  const int threads = ResolveThreads(threadCount, workers);
  try {
    ScratchShelf shelf(threads);
    ParallelFor(jobCount, threads, [&](int begin, int end) {
      std::unique_ptr<CellScratch> held = shelf.Take();
      CellScratch& scratch = *held;
      for (int j = begin; j < end; ++j) {
        const CellJob& job = jobs[static_cast<std::size_t>(j)];
        bool diverged[2] = {false, false};
        bool ok = EncodeCell(cross, faceW, faceH, kCubeFaceSteps[job.step], &targets[job.step], job.chainCount,
                             diverged, scratch);
        for (int c = 1; c < job.chainCount && ok; ++c) {
          bool unused = false;
          if (diverged[c]) {
            ok = EncodeCell(cross, faceW, faceH, kCubeFaceSteps[job.step + c], &targets[job.step + c], 1, &unused,
                            scratch);
          }
        }
        if (!ok) outOfMemory = true;
      }
      shelf.Return(std::move(held));
    });
  } catch (const std::bad_alloc&) {
    outOfMemory = true;  // a worker's scratch images; the textures are incomplete
  }
  for (auto& set : targets) {
    for (IDirectDrawSurface7* s : set) {
      if (s) s->Release();
    }
  }
  if (outOfMemory && result == CubeLayersResult::Ok) return CubeLayersResult::OutOfMemory;
  return result;
}
