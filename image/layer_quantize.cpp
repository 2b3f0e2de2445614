// Layer quantizers; one pass over each row, branch-free per channel so that
// the compiler can vectorise them (about 24 million channels per environment).
#include "image/layer_quantize.h"

#include <climits>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "image/byte_image.h"
#include "image/float_image.h"

namespace {

// Truncation to int as the x86 conversion does it: values outside the int
// range and NaN give INT_MIN. Well defined here, unlike a plain cast.
inline int TruncToInt(float x) {
  return (x > -2147483904.0f && x < 2147483648.0f) ? static_cast<int>(x) : INT_MIN;
}

struct Saturated {
  static unsigned char Byte(int n, unsigned mask) {
    return n > 255 ? 255 : static_cast<unsigned char>(static_cast<unsigned>(n) & mask);
  }
};

struct Wrapped {
  static unsigned char Byte(int n, unsigned mask) { return static_cast<unsigned char>(static_cast<unsigned>(n) & mask); }
};

template <typename Policy>
void Quantize(const FloatImage& src, ByteImage& dst, float scale, unsigned mask) {
  dst.Allocate(src.m_width, src.m_height);
  if (!src.m_rows || !dst.m_rows) return;
  const float s = scale * 256.0f;
  const int width = src.m_width;
  for (int y = 0; y < src.m_height; ++y) {
    const float* in = src.m_rows[y];
    BYTE* out = dst.m_rows[y];
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
      out[2] = Policy::Byte(TruncToInt(s * in[0]), mask);
      out[1] = Policy::Byte(TruncToInt(s * in[1]), mask);
      out[0] = Policy::Byte(TruncToInt(s * in[2]), mask);
    }
  }
}

}  // namespace

void QuantizeLayer(const FloatImage& src, ByteImage& dst, float scale, unsigned mask) {
  Quantize<Saturated>(src, dst, scale, mask);
}

void QuantizeLayerWrapped(const FloatImage& src, ByteImage& dst, float scale, unsigned mask) {
  Quantize<Wrapped>(src, dst, scale, mask);
}

namespace {

inline std::uint32_t Pixel32(int red, int green, int blue) {
  return static_cast<std::uint32_t>(blue) | static_cast<std::uint32_t>(green) << 8 |
         static_cast<std::uint32_t>(red) << 16;
}

void QuantizeLayerPixels(const float* in, int count, std::uint32_t* fine, std::uint32_t* middle,
                         std::uint32_t* coarse) {
  for (int x = 0; x < count; ++x, in += 3) {
    int f[3], m[3], c[3];
    for (int ch = 0; ch < 3; ++ch) {
      f[ch] = Wrapped::Byte(TruncToInt(65536.0f * in[ch]), 0xFF);
      m[ch] = Saturated::Byte(TruncToInt(4096.0f * in[ch]), 0xF0);
      c[ch] = Saturated::Byte(TruncToInt(256.0f * in[ch]), 0xFF);
    }
    fine[x] = Pixel32(f[0], f[1], f[2]);
    middle[x] = Pixel32(m[0], m[1], m[2]);
    coarse[x] = Pixel32(c[0], c[1], c[2]);
  }
}

#if defined(__x86_64__) && defined(__GNUC__)
// Eight pixels at a time. The truncating conversion gives INT_MIN for NaN and
// for values outside the int range, as TruncToInt does; the 24 channel bytes
// are then packed in order and each pixel's three spread into a 32-bit word,
// blue first.
__attribute__((target("avx2"))) inline void StoreLayer(__m256i a0, __m256i a1, __m256i a2, std::uint32_t* out) {
  const __m256i words16 = _mm256_permute4x64_epi64(_mm256_packs_epi32(a0, a1), 0xD8);  // channels 0-15
  const __m256i tail16 = _mm256_permute4x64_epi64(_mm256_packs_epi32(a2, a2), 0xD8);   // 16-23, twice
  const __m256i bytes = _mm256_permute4x64_epi64(_mm256_packus_epi16(words16, tail16), 0xD8);  // 0-23 in order
  // Bytes 0-11 (pixels 0-3) to the low lane, 12-23 (pixels 4-7) to the high.
  const __m256i spread = _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 2, 2, 3, 4, 5, 5));
  const __m256i order = _mm256_setr_epi8(2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128,  //
                                         2, 1, 0, -128, 5, 4, 3, -128, 8, 7, 6, -128, 11, 10, 9, -128);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_shuffle_epi8(spread, order));
}

__attribute__((target("avx2"))) inline __m256i SaturatedBytes(__m256 v, __m256 scale, __m256i mask) {
  const __m256i n = _mm256_cvttps_epi32(_mm256_mul_ps(scale, v));
  const __m256i big = _mm256_cmpgt_epi32(n, _mm256_set1_epi32(255));
  return _mm256_blendv_epi8(_mm256_and_si256(n, mask), _mm256_set1_epi32(255), big);
}

__attribute__((target("avx2"))) void QuantizeLayerRowAvx2(const float* in, int width, std::uint32_t* fine,
                                                          std::uint32_t* middle, std::uint32_t* coarse) {
  const __m256 fineScale = _mm256_set1_ps(65536.0f), middleScale = _mm256_set1_ps(4096.0f),
               coarseScale = _mm256_set1_ps(256.0f);
  const __m256i byteMask = _mm256_set1_epi32(0xFF), middleMask = _mm256_set1_epi32(0xF0);
  int x = 0;
  for (; x + 8 <= width; x += 8, in += 24) {
    const __m256 v[3] = {_mm256_loadu_ps(in), _mm256_loadu_ps(in + 8), _mm256_loadu_ps(in + 16)};
    __m256i f[3], m[3], c[3];
    for (int k = 0; k < 3; ++k) {
      f[k] = _mm256_and_si256(_mm256_cvttps_epi32(_mm256_mul_ps(fineScale, v[k])), byteMask);
      m[k] = SaturatedBytes(v[k], middleScale, middleMask);
      c[k] = SaturatedBytes(v[k], coarseScale, byteMask);
    }
    StoreLayer(f[0], f[1], f[2], fine + x);
    StoreLayer(m[0], m[1], m[2], middle + x);
    StoreLayer(c[0], c[1], c[2], coarse + x);
  }
  QuantizeLayerPixels(in, width - x, fine + x, middle + x, coarse + x);
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}
#endif

}  // namespace

void QuantizeLayerRow(const float* rgb, int width, std::uint32_t* fine, std::uint32_t* middle, std::uint32_t* coarse) {
#if defined(__x86_64__) && defined(__GNUC__)
  if (HasAvx2()) {
    QuantizeLayerRowAvx2(rgb, width, fine, middle, coarse);
    return;
  }
#endif
  QuantizeLayerPixels(rgb, width, fine, middle, coarse);
}
