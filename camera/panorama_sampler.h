// Inline copies of ByteImage::SampleCentered and ByteImage::SampleWrapped for
// the renderers' pixel loops.
//
// Same arithmetic, operation for operation, so the bytes are identical; only
// the index wrapping avoids integer division for in-range coordinates and
// the call is inlined. Held by tests/camera/panorama_sampler_test.cpp, which
// compares both against ByteImage over edge and random coordinates.
#pragma once

#include <cmath>

#include "image/byte_image.h"

namespace panorama_sampler {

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

// Four lanes of float: blue, green, red and an unused lane. Each lane does
// the scalar float operations in the scalar order, so the bytes are those of
// the one-channel-at-a-time loop.
typedef float Lanes __attribute__((vector_size(16)));
typedef int IntLanes __attribute__((vector_size(16)));

inline Lanes LoadPixel(const BYTE* p) {
  return Lanes{static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]),
               0.0f};
}

inline void Blend(const BYTE* p00, const BYTE* p10, const BYTE* p01, const BYTE* p11,
                  float fx, float fy, BYTE* out) {
  const float p = fx * fy;
  const float w00 = 1.0f - fx - fy + p;
  const float w10 = fx - p;
  const float w01 = fy - p;
  const float w11 = p;
  const Lanes v = w00 * LoadPixel(p00) + w10 * LoadPixel(p10) + w01 * LoadPixel(p01) +
                  w11 * LoadPixel(p11);
  const IntLanes t = __builtin_convertvector(v, IntLanes);
  out[0] = static_cast<BYTE>(t[0]);
  out[1] = static_cast<BYTE>(t[1]);
  out[2] = static_cast<BYTE>(t[2]);
}

// Pixel centres at half-integers, wrapping left and right, clamped at the
// top and bottom rows.
inline void SampleCentered(const ByteImage& image, float x, float y, BYTE* out) {
  const int w = image.m_width;
  const int h = image.m_height;
  int i0, j0;
  float fx, fy;
  if (!image.m_rows || !Split((static_cast<float>(w) - 0.5f) + x, w, i0, fx) ||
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
  const BYTE* r0 = image.m_rows[j0];
  const BYTE* r1 = image.m_rows[j1];
  Blend(r0 + 3 * i0, r0 + 3 * i1, r1 + 3 * i0, r1 + 3 * i1, fx, fy, out);
}

// Pixel centres at integers, wrapping on both axes.
inline void SampleWrapped(const ByteImage& image, float x, float y, BYTE* out) {
  const int w = image.m_width;
  const int h = image.m_height;
  int i0, j0;
  float fx, fy;
  if (!image.m_rows || !Split(x, w, i0, fx) || !Split(y, h, j0, fy)) {
    out[0] = out[1] = out[2] = 0;
    return;
  }
  const int i1 = Wrap(i0 + 1, w);
  const int j1 = Wrap(j0 + 1, h);
  i0 = Wrap(i0, w);
  j0 = Wrap(j0, h);
  const BYTE* r0 = image.m_rows[j0];
  const BYTE* r1 = image.m_rows[j1];
  Blend(r0 + 3 * i0, r0 + 3 * i1, r1 + 3 * i0, r1 + 3 * i1, fx, fy, out);
}

}  // namespace panorama_sampler
