// The bilinear sampler of 24-bit pictures, as the panorama renderers' pixel
// loops use it: centred (pixel centres at half-integers, wrapping left and
// right, clamped at the top and bottom) and wrapped (centres at integers,
// wrapping on both axes).
//
// The index wrapping avoids integer division for in-range coordinates, the
// three channels blend in SSE2 lanes in the scalar order of operations (so
// both paths give the same bytes), and a row's index arithmetic can be
// prepared in one vectorised pass. Held by tests/core/bilinear_sampler_test.cpp,
// which compares every path with the blend written plainly over edge and
// random coordinates.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "core/bgr_pixels.h"

namespace bilinear_sampler {

using BYTE = uint8_t;

inline const BYTE* Row(const BgrPixels& image, int j) {
  return image.bits + static_cast<size_t>(j) * static_cast<size_t>(image.stride);
}

// Integer part and fraction; false (a black sample) for a coordinate that is
// not finite. Negative or huge ones are first brought into [0, size).
inline bool Split(float c, int size, int& index, float& fraction) {
  if (!std::isfinite(c)) return false;
  if (c < 0.0f || c >= 1073741824.0f) {
    c = std::fmod(c, static_cast<float>(size));
    if (c < 0.0f) c += static_cast<float>(size);
    if (!(c >= 0.0f && c < static_cast<float>(size))) c = 0.0f;
  }
  index = static_cast<int>(c);
  fraction = c - static_cast<float>(index);
  return true;
}

// i modulo size in [0, size); the renderers' indices are almost always below
// 2 * size, which takes no division.
inline int Wrap(int i, int size) {
  if (static_cast<unsigned>(i) < static_cast<unsigned>(size)) return i;
  if (i >= size && i - size < size) return i - size;
  const int m = i % size;
  return m < 0 ? m + size : m;
}

inline float BlendChannel(float w00, float w10, float w01, float w11, BYTE a, BYTE b, BYTE c,
                          BYTE d) {
  return w00 * a + w10 * b + w01 * c + w11 * d;
}

#if defined(__SSE2__)
// The pixel's three bytes (and one byte that is ignored) as four float lanes.
// Four bytes are read unless that would pass `end`, the end of the block.
inline __m128 LoadPixel(const BYTE* p, const BYTE* end) {
  uint32_t bits;
  if (end - p >= 4) {
    std::memcpy(&bits, p, 4);
  } else {
    bits = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16;
  }
  const __m128i zero = _mm_setzero_si128();
  const __m128i wide = _mm_unpacklo_epi16(
      _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(bits)), zero), zero);
  return _mm_cvtepi32_ps(wide);
}

// Two neighbouring pixels (six bytes, eight read) as two sets of lanes.
inline void LoadPair(const BYTE* p, __m128& first, __m128& second) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i words =
      _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
  first = _mm_cvtepi32_ps(_mm_unpacklo_epi16(words, zero));
  second = _mm_cvtepi32_ps(_mm_unpacklo_epi16(_mm_srli_si128(words, 6), zero));
}

inline void StoreBlend(__m128 v, BYTE* out) {
  // The sums lie in [0, 255] (the weights are >= 0 and add up to 1), where
  // truncation and the saturating packs agree with the scalar conversion.
  const __m128i t = _mm_cvttps_epi32(v);
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(t, t), _mm_setzero_si128());
  const uint32_t packed = static_cast<uint32_t>(_mm_cvtsi128_si32(bytes));
  const uint16_t low = static_cast<uint16_t>(packed);
  std::memcpy(out, &low, 2);
  out[2] = static_cast<BYTE>(packed >> 16);
}

inline __m128 WeightedSum(float fx, float fy, __m128 a00, __m128 a10, __m128 a01, __m128 a11) {
  const float p = fx * fy;
  const float w00 = 1.0f - fx - fy + p;
  const float w10 = fx - p;
  const float w01 = fy - p;
  const float w11 = p;
  return _mm_add_ps(
      _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(w00), a00), _mm_mul_ps(_mm_set1_ps(w10), a10)),
                 _mm_mul_ps(_mm_set1_ps(w01), a01)),
      _mm_mul_ps(_mm_set1_ps(w11), a11));
}
#endif

// The bilinear blend of four pixels. Lane by lane the SSE2 path does the
// scalar float operations in the scalar order, so both give the same bytes.
__attribute__((always_inline)) inline void Blend(const BYTE* p00, const BYTE* p10,
                                                 const BYTE* p01, const BYTE* p11, float fx,
                                                 float fy, const BYTE* end, BYTE* out) {
#if defined(__SSE2__)
  __m128 a00, a10, a01, a11;
  if (p10 - p00 == 3 && p11 - p01 == 3 && end - p00 >= 8 && end - p01 >= 8) {
    LoadPair(p00, a00, a10);
    LoadPair(p01, a01, a11);
  } else {
    a00 = LoadPixel(p00, end);
    a10 = LoadPixel(p10, end);
    a01 = LoadPixel(p01, end);
    a11 = LoadPixel(p11, end);
  }
  StoreBlend(WeightedSum(fx, fy, a00, a10, a01, a11), out);
#else
  const float p = fx * fy;
  const float w00 = 1.0f - fx - fy + p;
  const float w10 = fx - p;
  const float w01 = fy - p;
  const float w11 = p;
  (void)end;
  for (int c = 0; c < 3; ++c) {
    const float v = BlendChannel(w00, w10, w01, w11, p00[c], p10[c], p01[c], p11[c]);
    out[c] = static_cast<BYTE>(static_cast<int>(v));
  }
#endif
}

// The blend when the right-hand pixels follow the left-hand ones at p0 (the
// lower row) and p1 and eight bytes can be read at both (kTwoPairs).
__attribute__((always_inline)) inline void BlendPairs(const BYTE* p0, const BYTE* p1, float fx,
                                                      float fy, BYTE* out) {
#if defined(__SSE2__)
  __m128 a00, a10, a01, a11;
  LoadPair(p0, a00, a10);
  LoadPair(p1, a01, a11);
  StoreBlend(WeightedSum(fx, fy, a00, a10, a01, a11), out);
#else
  Blend(p0, p0 + 3, p1, p1 + 3, fx, fy, nullptr, out);
#endif
}

inline const BYTE* BlockEnd(const BgrPixels& image) { return Row(image, image.height); }

// Pixel centres at half-integers, wrapping left and right, clamped at the
// top and bottom rows.
inline void SampleCentered(const BgrPixels& image, float x, float y, BYTE* out) {
  const int w = image.width;
  const int h = image.height;
  int i0, j0;
  float fx, fy;
  if (!image.bits || !Split((static_cast<float>(w) - 0.5f) + x, w, i0, fx) ||
      !Split((static_cast<float>(h) - 0.5f) + y, h, j0, fy)) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const int i1 = Wrap(i0 + 1, w);
  i0 = Wrap(i0, w);
  j0 = Wrap(j0, h);
  int j1 = j0 + 1;
  if (j1 == h) {
    if (fy < 0.5f) {
      j1 = j0;
    } else {
      j0 = j1 = 0;
    }
  }
  const BYTE* r0 = Row(image, j0);
  const BYTE* r1 = Row(image, j1);
  Blend(r0 + 3 * i0, r0 + 3 * i1, r1 + 3 * i0, r1 + 3 * i1, fx, fy, BlockEnd(image), out);
}

// Pixel centres at integers, wrapping on both axes.
inline void SampleWrapped(const BgrPixels& image, float x, float y, BYTE* out) {
  const int w = image.width;
  const int h = image.height;
  int i0, j0;
  float fx, fy;
  if (!image.bits || !Split(x, w, i0, fx) || !Split(y, h, j0, fy)) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const int i1 = Wrap(i0 + 1, w);
  const int j1 = Wrap(j0 + 1, h);
  i0 = Wrap(i0, w);
  j0 = Wrap(j0, h);
  const BYTE* r0 = Row(image, j0);
  const BYTE* r1 = Row(image, j1);
  Blend(r0 + 3 * i0, r0 + 3 * i1, r1 + 3 * i0, r1 + 3 * i1, fx, fy, BlockEnd(image), out);
}

// The index arithmetic of both samplers for one coordinate pair, without
// branches so that a loop over a row vectorises. It covers the coordinates
// the renderers produce (0 <= c < 2 * size - 1 after the centring offset,
// so one subtraction wraps) and returns their SamplePath; any other gives
// kFullSample. The four byte offsets are from the block start.
struct SampleGeometry {
  explicit SampleGeometry(const BgrPixels& image)
      : width(image.width),
        height(image.height),
        stride(image.stride),
        widthF(static_cast<float>(image.width)),
        heightF(static_cast<float>(image.height)),
        // Below 2 * size - 1 one subtraction wraps; below 2^30 the full
        // sampler truncates without reduction. Offsets are ints, so larger
        // images (and empty ones) always take the full sampler.
        xLimit(Usable(image) ? std::fmin(2.0f * widthF - 1.0f, 1073741824.0f) : -1.0f),
        yLimit(Usable(image) ? std::fmin(2.0f * heightF - 1.0f, 1073741824.0f) : -1.0f),
        pairEnd(Usable(image) ? image.stride * image.height - 8 : -1) {}
  static bool Usable(const BgrPixels& image) {
    return image.bits && static_cast<double>(image.stride) * image.height < 2.0e9;
  }
  int width, height, stride;
  float widthF, heightF, xLimit, yLimit;
  int pairEnd;  // offsets up to this one may read eight bytes
};

// What a prepared sample needs: the full sampler, the four-pixel blend, or
// the blend of two horizontal pairs (right-hand pixels follow the left-hand
// ones and eight bytes can be read at both rows).
// kMiss is for the renderers' rays that miss the source (a black pixel).
enum SamplePath : int { kMiss = -1, kFullSample = 0, kFourPixels = 1, kTwoPairs = 2 };

inline int PathOf(const SampleGeometry& g, bool fast, int o00, int o10, int o01, int o11) {
  const bool pairs = (o10 - o00 == 3) & (o11 - o01 == 3) & (o00 <= g.pairEnd) & (o01 <= g.pairEnd);
  return fast ? (pairs ? kTwoPairs : kFourPixels) : kFullSample;
}

// One prepared sample: four byte offsets from the block start and the two
// fractions, held in the caller's per-row arrays.
struct SampleSetup {
  int& o00;
  int& o10;
  int& o01;
  int& o11;
  float& fx;
  float& fy;
};

inline int SetupCentered(const SampleGeometry g, float x, float y, SampleSetup s) {
  const float xs = (g.widthF - 0.5f) + x;
  const float ys = (g.heightF - 0.5f) + y;
  const bool fast = (xs >= 0.0f) & (xs < g.xLimit) & (ys >= 0.0f) & (ys < g.yLimit);
  const float xc = fast ? xs : 0.0f;
  const float yc = fast ? ys : 0.0f;
  int i0 = static_cast<int>(xc);
  int j0 = static_cast<int>(yc);
  s.fx = xc - static_cast<float>(i0);
  s.fy = yc - static_cast<float>(j0);
  int i1 = i0 + 1;
  i0 = i0 >= g.width ? i0 - g.width : i0;
  i1 = i1 >= g.width ? i1 - g.width : i1;
  j0 = j0 >= g.height ? j0 - g.height : j0;
  // At the top row both rows are the top row in its lower half, else row 0.
  const int atTop = s.fy < 0.5f ? j0 : 0;
  const bool top = j0 + 1 == g.height;
  const int j1 = top ? atTop : j0 + 1;
  j0 = top ? atTop : j0;
  s.o00 = j0 * g.stride + 3 * i0;
  s.o10 = j0 * g.stride + 3 * i1;
  s.o01 = j1 * g.stride + 3 * i0;
  s.o11 = j1 * g.stride + 3 * i1;
  return PathOf(g, fast, s.o00, s.o10, s.o01, s.o11);
}

inline int SetupWrapped(const SampleGeometry g, float x, float y, SampleSetup s) {
  const bool fast = (x >= 0.0f) & (x < g.xLimit) & (y >= 0.0f) & (y < g.yLimit);
  const float xc = fast ? x : 0.0f;
  const float yc = fast ? y : 0.0f;
  int i0 = static_cast<int>(xc);
  int j0 = static_cast<int>(yc);
  s.fx = xc - static_cast<float>(i0);
  s.fy = yc - static_cast<float>(j0);
  int i1 = i0 + 1;
  int j1 = j0 + 1;
  i0 = i0 >= g.width ? i0 - g.width : i0;
  i1 = i1 >= g.width ? i1 - g.width : i1;
  j0 = j0 >= g.height ? j0 - g.height : j0;
  j1 = j1 >= g.height ? j1 - g.height : j1;
  s.o00 = j0 * g.stride + 3 * i0;
  s.o10 = j0 * g.stride + 3 * i1;
  s.o01 = j1 * g.stride + 3 * i0;
  s.o11 = j1 * g.stride + 3 * i1;
  return PathOf(g, fast, s.o00, s.o10, s.o01, s.o11);
}

}  // namespace bilinear_sampler
