// Cube-cross faces to three layer cube textures; see cube_layers.h.
#include "image/cube_layers.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <system_error>
#include <thread>
#include <vector>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "image/byte_image.h"
#include "image/layer_quantize.h"
#include "platform/gdi/device_context.h"

const CubeFaceStep kCubeFaceSteps[kCubeFaceStepCount] = {
    {0, 0, 1, true, true, true},
    {DDSCAPS2_CUBEMAP_POSITIVEX, 0, 1, true, true, true},
    {DDSCAPS2_CUBEMAP_NEGATIVEX, 2, 1, true, false, false},
    {DDSCAPS2_CUBEMAP_POSITIVEY, 1, 3, false, true, true},
    {DDSCAPS2_CUBEMAP_NEGATIVEY, 1, 1, false, true, true},
    {DDSCAPS2_CUBEMAP_POSITIVEZ, 1, 0, false, true, true},
    {DDSCAPS2_CUBEMAP_NEGATIVEZ, 1, 2, false, false, false},
};

namespace {

// ---- Gamma: pow(x, e) in double, rounded to float, without calling pow ----
//
// For x = 2^k * m (1 <= m < 2), pow(x, e) = 2^(k e) * c^e * (1 + r)^e with c
// the centre of m's cell among 4096 and r = (m - c) / c, |r| < 2^-13. The first
// two factors come from tables built in long double, the third is its cubic
// Taylor polynomial (remainder below 1e-17). The estimate is thus within about
// 1e-15 (relative, some 10 double ulps) of the exact power, and glibc's pow is
// within 0.52 ulp of it; an estimate more than 2^9 double ulps from the float
// midpoint nearest to it therefore rounds to the float std::pow rounds to.
// Anything closer, and every value outside the positive normal floats below
// 1, goes to std::pow. The test file compares every float of [0, 1).

constexpr int kCellBits = 12;
constexpr int kCells = 1 << kCellBits;
constexpr int kCellShift = 23 - kCellBits;
constexpr uint32_t kBoundaryUlps = 1u << 9;

struct GammaTable {
  double exponent;
  double c1, c2, c3;             // Taylor coefficients of (1 + r)^e
  double scalePow[128];          // 2^(-j e)
  double cellPow[kCells];        // c^e
  double inverseCentre[kCells];  // 2^-23 / c
  explicit GammaTable(double e) : exponent(e) {
    c1 = e;
    c2 = e * (e - 1) / 2;
    c3 = e * (e - 1) * (e - 2) / 6;
    const long double el = e;
    // j * e has at most 60 significant bits: exact in the x87 long double.
    for (int j = 0; j < 128; ++j) scalePow[j] = static_cast<double>(std::pow(2.0L, -static_cast<long double>(j) * el));
    for (int i = 0; i < kCells; ++i) {
      const long double centre = 1.0L + (i + 0.5L) / kCells;
      cellPow[i] = static_cast<double>(std::pow(centre, el));
      inverseCentre[i] = static_cast<double>(0x1p-23L / centre);  // offsets count 2^-23
    }
  }
};

const GammaTable& TableFor(double e) {
  static const GammaTable encode(kGammaEncode);
  static const GammaTable decode(kGammaDecode);
  return e == kGammaEncode ? encode : decode;
}

inline float SlowPower(float x, double e) { return static_cast<float>(std::pow(static_cast<double>(x), e)); }

inline float FastPower(float x, const GammaTable& t) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  // Positive normal floats below 1 only; +0 is exact.
  if (bits - 0x00800000u >= 0x3F800000u - 0x00800000u) return bits == 0 ? 0.0f : SlowPower(x, t.exponent);
  const int scaleIndex = 127 - static_cast<int>(bits >> 23);  // -k, 1 to 126
  const int cell = static_cast<int>((bits & 0x7FFFFFu) >> kCellShift);
  // m - c in units of 2^-23: exact.
  const int offset = static_cast<int>(bits & ((1u << kCellShift) - 1)) - (1 << (kCellShift - 1));
  const double r = static_cast<double>(offset) * t.inverseCentre[cell];
  const double series = 1.0 + r * (t.c1 + r * (t.c2 + r * t.c3));
  const double p = (t.scalePow[scaleIndex] * t.cellPow[cell]) * series;
  // The 29 mantissa bits that rounding to float drops: the estimate must not
  // lie within 2^9 double ulps (2^-43 relative at most) of their midpoint.
  const uint32_t dropped = static_cast<uint32_t>(std::bit_cast<uint64_t>(p)) & 0x1FFFFFFFu;
  if (dropped - ((1u << 28) - kBoundaryUlps) <= 2 * kBoundaryUlps || p < 0x1p-125) {
    return SlowPower(x, t.exponent);  // near a tie, or a float subnormal (coarser steps)
  }
  return static_cast<float>(p);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four values at a time with AVX2 gathers and FMA: the same estimate (the
// fused products only make it closer) and the same boundary test; a group of
// four with any value outside the fast range or near a boundary goes through
// FastPower one by one.
// The masked gather from a zeroed source: the plain one starts from an
// undefined register, which GCC 12 reports as uninitialised.
__attribute__((target("avx2"))) inline __m256d Gather(const double* table, __m128i index) {
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, index, _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
}

__attribute__((target("avx2,fma"))) void GammaPowerAvx2(float* values, std::size_t count, const GammaTable& t) {
  const __m128i low = _mm_set1_epi32(0x007FFFFF);
  const __m128i high = _mm_set1_epi32(0x3F800000);
  const __m128i mantissaMask = _mm_set1_epi32(0x7FFFFF);
  const __m128i offsetMask = _mm_set1_epi32((1 << kCellShift) - 1);
  const __m128i half = _mm_set1_epi32(1 << (kCellShift - 1));
  const __m128i bias = _mm_set1_epi32(127);
  const __m256i droppedMask = _mm256_set1_epi64x(0x1FFFFFFF);
  const __m256i tieLow = _mm256_set1_epi64x((1 << 28) - kBoundaryUlps - 1);
  const __m256i tieHigh = _mm256_set1_epi64x((1 << 28) + kBoundaryUlps + 1);
  const __m256d smallest = _mm256_set1_pd(0x1p-125);
  const __m256d one = _mm256_set1_pd(1.0);
  const __m256d c1 = _mm256_set1_pd(t.c1), c2 = _mm256_set1_pd(t.c2), c3 = _mm256_set1_pd(t.c3);
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
    const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi32(bits, low), _mm_cmpgt_epi32(high, bits));
    if (_mm_movemask_epi8(inRange) != 0xFFFF) {
      for (int k = 0; k < 4; ++k) values[i + k] = FastPower(values[i + k], t);
      continue;
    }
    const __m128i scaleIndex = _mm_sub_epi32(bias, _mm_srli_epi32(bits, 23));
    const __m128i cell = _mm_srli_epi32(_mm_and_si128(bits, mantissaMask), kCellShift);
    const __m128i offset = _mm_sub_epi32(_mm_and_si128(bits, offsetMask), half);
    const __m256d inverse = Gather(t.inverseCentre, cell);
    const __m256d cellPow = Gather(t.cellPow, cell);
    const __m256d scalePow = Gather(t.scalePow, scaleIndex);
    const __m256d r = _mm256_mul_pd(_mm256_cvtepi32_pd(offset), inverse);
    const __m256d series = _mm256_fmadd_pd(r, _mm256_fmadd_pd(r, _mm256_fmadd_pd(r, c3, c2), c1), one);
    const __m256d p = _mm256_mul_pd(_mm256_mul_pd(scalePow, cellPow), series);
    const __m256i dropped = _mm256_and_si256(_mm256_castpd_si256(p), droppedMask);
    const __m256i nearTie = _mm256_and_si256(_mm256_cmpgt_epi64(dropped, tieLow), _mm256_cmpgt_epi64(tieHigh, dropped));
    const __m256d tiny = _mm256_cmp_pd(p, smallest, _CMP_LT_OQ);
    if (_mm256_movemask_pd(_mm256_or_pd(_mm256_castsi256_pd(nearTie), tiny)) != 0) {
      for (int k = 0; k < 4; ++k) values[i + k] = FastPower(values[i + k], t);
      continue;
    }
    _mm_storeu_ps(values + i, _mm256_cvtpd_ps(p));
  }
  for (; i < count; ++i) values[i] = FastPower(values[i], t);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}
#endif

// ---- Level walk ----

constexpr DDSCAPS2 kNextLevelCaps = {DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};

// One chain of target surfaces: the current level of each texture.
struct LayerChain {
  IDirectDrawSurface7* current[3] = {nullptr, nullptr, nullptr};
  bool active = false;
};

void UploadLayer(const ByteImage& bytes, IDirectDrawSurface7* surface, int width, int height) {
  if (!surface || !bytes.m_rows) return;
  HDC dc = nullptr;
  if (FAILED(surface->GetDC(&dc))) return;
  StretchDIBits(dc, 0, 0, width, height, 0, 0, bytes.m_width, bytes.m_height, bytes.Bits(),
                reinterpret_cast<const BITMAPINFO*>(&bytes.m_header), DIB_RGB_COLORS, SRCCOPY);
  surface->ReleaseDC(dc);
}

void Halve(FloatImage& face) {
  GammaPower(face, kGammaDecode);
  face.DownsampleSum2x();
  face.Scale(0.25f);
  GammaPower(face, kGammaEncode);
}

// Moves each texture of the chain to its next level; the chain stays active
// while the third texture (and the first, whose size is read) advanced.
void AdvanceChain(LayerChain& chain) {
  bool thirdAdvanced = false;
  for (int i = 0; i < 3; ++i) {
    IDirectDrawSurface7* next = nullptr;
    if (!chain.current[i]) continue;
    DDSCAPS2 caps = kNextLevelCaps;
    const HRESULT hr = chain.current[i]->GetAttachedSurface(&caps, &next);
    chain.current[i]->Release();
    chain.current[i] = SUCCEEDED(hr) ? next : nullptr;
    if (i == 2) thirdAdvanced = SUCCEEDED(hr);
  }
  chain.active = thirdAdvanced && chain.current[0];
  if (!chain.active) {
    for (IDirectDrawSurface7*& s : chain.current) {
      if (s) s->Release();
      s = nullptr;
    }
  }
}

void ReadLevelSize(IDirectDrawSurface7* surface, int* width, int* height) {
  DDSURFACEDESC2 desc{};
  desc.dwSize = kDdSurfaceDesc2Size;
  surface->GetSurfaceDesc(&desc);
  *width = static_cast<int>(std::min<DWORD>(desc.dwWidth, 0x7FFFFFFF));
  *height = static_cast<int>(std::min<DWORD>(desc.dwHeight, 0x7FFFFFFF));
}

// Encodes one cell into one or two chains that share it (steps 0 and 1). The
// chains move level by level together while their first textures report the
// same size; a chain whose size parts from the others' is returned in
// `diverged` (its levels so far are written) and must be encoded on its own.
void EncodeCell(const FloatImage& cross, int faceW, int faceH, const CubeFaceStep& step,
                IDirectDrawSurface7* const (*targets)[3], int chainCount, bool* diverged, FloatImage& face,
                ByteImage& bytes) {
  LayerChain chains[2];
  for (int c = 0; c < chainCount; ++c) {
    diverged[c] = false;
    chains[c].active = true;
    for (int i = 0; i < 3; ++i) {
      chains[c].current[i] = targets[c][i];
      chains[c].current[i]->AddRef();
    }
  }
  face.CopyRegion(cross, step.column * faceW, step.row * faceH, faceW, faceH);
  if (step.rotate90) face.Rotate90();
  if (step.flipVertical) face.FlipVertical();
  if (step.flipHorizontal) face.FlipHorizontal();
  GammaPower(face, kGammaEncode);

  for (;;) {
    int lead = -1;
    int width = 0;
    int height = 0;
    for (int c = 0; c < chainCount; ++c) {
      if (!chains[c].active) continue;
      int w = 0;
      int h = 0;
      ReadLevelSize(chains[c].current[0], &w, &h);
      if (lead < 0) {
        lead = c;
        width = w;
        height = h;
      } else if (w != width || h != height) {
        diverged[c] = true;
        for (IDirectDrawSurface7*& s : chains[c].current) {
          if (s) s->Release();
          s = nullptr;
        }
        chains[c].active = false;
      }
    }
    if (lead < 0) break;
    if (width < face.m_width) Halve(face);
    static constexpr struct {
      float scale;
      unsigned mask;
      bool wrapped;
    } kLayers[3] = {{256.0f, 0xFF, true}, {16.0f, 0xF0, false}, {1.0f, 0xFF, false}};
    for (int i = 0; i < 3; ++i) {
      if (kLayers[i].wrapped) {
        QuantizeLayerWrapped(face, bytes, kLayers[i].scale, kLayers[i].mask);
      } else {
        QuantizeLayer(face, bytes, kLayers[i].scale, kLayers[i].mask);
      }
      for (int c = 0; c < chainCount; ++c) {
        // A device may hand out the root itself as its positive-X face: the
        // same bytes again would change nothing.
        const bool sameAsFirst = c > 0 && chains[0].active && chains[c].current[i] == chains[0].current[i];
        if (chains[c].active && !sameAsFirst) UploadLayer(bytes, chains[c].current[i], width, height);
      }
    }
    for (int c = 0; c < chainCount; ++c) {
      if (chains[c].active) AdvanceChain(chains[c]);
    }
  }
}

}  // namespace

float GammaPowerValue(float x, double e) {
  if (e != kGammaEncode && e != kGammaDecode) return SlowPower(x, e);
  return FastPower(x, TableFor(e));
}

void GammaPower(FloatImage& image, double e) {
  if (!image.m_rows) return;
  if (e != kGammaEncode && e != kGammaDecode) {
    image.Power(e);
    return;
  }
  const GammaTable& table = TableFor(e);
  float* values = image.m_rows[0];
  const std::size_t count = image.FloatCount();
#if defined(__x86_64__) && defined(__GNUC__)
  if (HasAvx2()) {
    GammaPowerAvx2(values, count, table);
    return;
  }
#endif
  for (std::size_t i = 0; i < count; ++i) values[i] = FastPower(values[i], table);
}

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
  }
  return nullptr;
}

CubeLayersResult CubeCrossFaceSize(const FloatImage& cross, int* faceW, int* faceH) {
  *faceW = cross.m_width / 3;
  *faceH = cross.m_height / 4;
  return (*faceW > 0 && *faceH > 0 && cross.m_rows) ? CubeLayersResult::Ok : CubeLayersResult::CrossTooSmall;
}

namespace {

int ResolveThreads(int threadCount, int limit) {
  const int threads = threadCount > 0 ? threadCount : static_cast<int>(std::thread::hardware_concurrency());
  return std::clamp(threads, 1, std::max(limit, 1));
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
  std::vector<std::thread> pool;
  auto run = [&](int b) {
    const int first = static_cast<int>(static_cast<int64_t>(image.m_height) * b / bands);
    const int last = static_cast<int>(static_cast<int64_t>(image.m_height) * (b + 1) / bands);
    RowBand band(image, first, last - first);
    pass(band.Image(), b);
  };
  std::vector<int> inlineBands{0};
  for (int b = 1; b < bands; ++b) {
    try {
      pool.emplace_back(run, b);
    } catch (const std::system_error&) {
      inlineBands.push_back(b);  // out of threads: this band runs here
    }
  }
  for (int b : inlineBands) run(b);
  for (std::thread& t : pool) t.join();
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

}  // namespace

float NormaliseEnvironment(FloatImage& image, int threadCount) {
  if (!image.m_rows) return 1.0f;
  const int bands = BandsFor(image, threadCount);
  const std::array<float, 3> maxima = WholeChannelMax(image, bands);
  const float m = std::max(std::max(maxima[0], maxima[1]), maxima[2]);
  const float scale = static_cast<float>(1.0 / static_cast<double>(m));
  ForEachBand(image, bands, [scale](FloatImage& band, int) {
    band.Scale(scale);
    band.Clamp(0.0f, LayerMaxValue);
  });
  return scale;
}

void TintDiffuseMap(FloatImage& image, float envScale, float red, float green, float blue, int threadCount) {
  if (!image.m_rows) return;
  const float r = envScale * red;
  const float g = envScale * green;
  const float b = envScale * blue;
  ForEachBand(image, BandsFor(image, threadCount), [=](FloatImage& band, int) {
    band.ScaleChannels(r, g, b);
    band.Clamp(0.0f, LayerMaxValue);
  });
}

CubeLayersResult EncodeCubeLayers(FloatImage& cross, int faceW, int faceH, IDirectDrawSurface7* roots[3],
                                  int threadCount) {
  if (faceW <= 0 || faceH <= 0 || !cross.m_rows || faceW > cross.m_width / 3 || faceH > cross.m_height / 4) {
    return CubeLayersResult::CrossTooSmall;
  }
  static constexpr CubeLayersResult kMissing[3] = {CubeLayersResult::SubTextureMissing1,
                                                   CubeLayersResult::SubTextureMissing2,
                                                   CubeLayersResult::SubTextureMissing3};
  for (int i = 0; i < 3; ++i) {
    if (!roots[i]) return kMissing[i];  // a texture that was never created has no faces
  }
  // All face surfaces first, in step and texture order, so that a missing one
  // leaves exactly the earlier steps to write, whatever the thread count.
  IDirectDrawSurface7* targets[kCubeFaceStepCount][3] = {};
  int stepsReady = 0;
  CubeLayersResult result = CubeLayersResult::Ok;
  for (int s = 0; s < kCubeFaceStepCount && result == CubeLayersResult::Ok; ++s) {
    for (int i = 0; i < 3; ++i) {
      if (s == 0) {
        roots[i]->AddRef();
        targets[s][i] = roots[i];
        continue;
      }
      DDSCAPS2 caps = {DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, kCubeFaceSteps[s].faceFlag, 0, 0};
      IDirectDrawSurface7* face = nullptr;
      if (FAILED(roots[i]->GetAttachedSurface(&caps, &face))) {
        result = kMissing[i];
        break;
      }
      targets[s][i] = face;
    }
    if (result == CubeLayersResult::Ok) stepsReady = s + 1;
  }

  // Jobs: steps 0 and 1 share their cell, so they form one job when both are
  // ready; every other step is a job of its own.
  struct Job {
    int step;
    int chainCount;
  };
  std::vector<Job> jobs;
  for (int s = 0; s < stepsReady; ++s) {
    if (s == 0 && stepsReady > 1) {
      jobs.push_back({0, 2});
      ++s;
    } else {
      jobs.push_back({s, 1});
    }
  }
  std::atomic<std::size_t> nextJob{0};
  auto worker = [&]() {
    FloatImage face;
    ByteImage bytes;
    for (std::size_t j = nextJob.fetch_add(1); j < jobs.size(); j = nextJob.fetch_add(1)) {
      const Job& job = jobs[j];
      bool diverged[2] = {false, false};
      EncodeCell(cross, faceW, faceH, kCubeFaceSteps[job.step], &targets[job.step], job.chainCount, diverged,
                 face, bytes);
      for (int c = 1; c < job.chainCount; ++c) {
        bool unused = false;
        if (diverged[c]) {
          EncodeCell(cross, faceW, faceH, kCubeFaceSteps[job.step + c], &targets[job.step + c], 1, &unused, face,
                     bytes);
        }
      }
    }
  };
  const int threads = ResolveThreads(threadCount, static_cast<int>(jobs.size()));
  std::vector<std::thread> pool;
  try {
    for (int t = 1; t < threads; ++t) pool.emplace_back(worker);
  } catch (const std::system_error&) {
    // Out of threads: the jobs are taken from a counter, so fewer workers
    // still do them all.
  }
  worker();
  for (std::thread& t : pool) t.join();

  for (auto& set : targets) {
    for (IDirectDrawSurface7* s : set) {
      if (s) s->Release();
    }
  }
  return result;
}
