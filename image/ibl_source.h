// The environment as a mip-mapped float cube in the engine frame, read by the
// lighting prefilters with seamless bilinear and trilinear lookups.
//
// Conventions: faces and texels as ibl_cube_geometry.h; level 0 holds the
// cross's own texels (square faces: copied exactly), each further level the
// solid-angle-weighted box mean of the one above (odd sizes round up, texels
// split by area). Every face level carries a one-texel border taken from its
// neighbours, so a lookup near an edge blends across it. Non-finite and
// negative radiance reads as 0. Held by tests/image/ibl_source_test.cpp.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "image/ibl_cube_geometry.h"

class FloatImage;

// Four floats in one SSE register: red, green, blue and a padding lane.
typedef float IblTexel4 __attribute__((vector_size(16)));

class IblSourceCube {
 public:
  // false when the cross has no faces or memory runs out (the cube is then
  // empty). threads as ParallelFor.
  bool Build(const FloatImage& cross, int threads);
  // This cube's levels with level 0 clamped to at most `limit` per channel
  // (then halved as usual). false when memory runs out.
  bool BuildClamped(const IblSourceCube& full, float limit, int threads);
  // How many level-0 texel channels that clamp changed.
  std::size_t ClampedCount() const { return m_clamped; }
  bool Empty() const { return m_levels.empty(); }
  // The solid-angle mean over the sphere of each texel's largest channel.
  double MeanLargestChannel(int threads) const;

  int LevelCount() const { return static_cast<int>(m_levels.size()); }
  int Size(int level) const { return m_levels[level].size; }
  // Solid angle of a texel of a level's face (the same on every face).
  double SolidAngle(int level, int column, int row) const {
    const Level& l = m_levels[level];
    return l.area[static_cast<std::size_t>(row) * l.size + column];
  }
  // Interior texel of a level (RGB first).
  const float* Texel(int level, int face, int column, int row) const;

  // Bilinear value at (u, v) of `face` on `level`, blending into the border.
  // Inline: the prefilters call it tens of millions of times.
  [[gnu::always_inline]] IblTexel4 Bilinear(int level, int face, float u, float v) const {
    const Level& l = m_levels[level];
    const int n = l.size;
    const float x = std::clamp((u + 1.0f) * 0.5f * n - 0.5f, -1.0f, static_cast<float>(n));
    const float y = std::clamp((v + 1.0f) * 0.5f * n - 0.5f, -1.0f, static_cast<float>(n));
    // Truncation floors here: x, y >= -1, so shift by one first.
    const int x0 = std::min(static_cast<int>(x + 1.0f) - 1, n - 1);
    const int y0 = std::min(static_cast<int>(y + 1.0f) - 1, n - 1);
    const float fx = x - x0, fy = y - y0;
    const float* a = l.At(face, x0, y0);
    const float* c = a + 4 * l.stride;
    IblTexel4 ta, tb, tc, td;
    std::memcpy(&ta, a, sizeof ta);
    std::memcpy(&tb, a + 4, sizeof tb);
    std::memcpy(&tc, c, sizeof tc);
    std::memcpy(&td, c + 4, sizeof td);
    const IblTexel4 top = ta + (tb - ta) * fx;
    const IblTexel4 bottom = tc + (td - tc) * fx;
    return top + (bottom - top) * fy;
  }
  void Bilinear(int level, int face, float u, float v, float rgb[3]) const {
    const IblTexel4 t = Bilinear(level, face, u, v);
    for (int k = 0; k < 3; ++k) rgb[k] = t[k];
  }
  // Trilinear value along dir (any length) at fractional level lod (clamped).
  [[gnu::always_inline]] IblTexel4 Trilinear(const float dir[3], float lod) const {
    float u, v;
    const int face = IblFaceCoordinates(dir, u, v);
    const int last = LevelCount() - 1;
    lod = std::clamp(lod, 0.0f, static_cast<float>(last));
    const int l0 = std::min(static_cast<int>(lod), last);
    const float f = lod - l0;
    IblTexel4 t = Bilinear(l0, face, u, v);
    if (f > 0.0f && l0 < last) t += (Bilinear(l0 + 1, face, u, v) - t) * f;
    return t;
  }

 private:
  struct Level {
    int size = 0;
    int stride = 0;  // texels per bordered row, size + 2
    std::vector<float> texels;  // 6 faces of (size + 2)^2 texels: RGB and a 0 that pads to 16 bytes
    std::vector<double> area;   // solid angle of each texel of one face, row by row
    const float* At(int face, int column, int row) const {
      return &texels[4 * ((static_cast<std::size_t>(face) * stride + (row + 1)) * stride + (column + 1))];
    }
    float* At(int face, int column, int row) {
      return &texels[4 * ((static_cast<std::size_t>(face) * stride + (row + 1)) * stride + (column + 1))];
    }
  };
  bool Allocate(Level& level, int size, int threads);
  bool BuildLevelsBelowTop(int threads);
  void FillBorders(Level& level, int threads);
  // Source texels and area weights of each output texel when n become h.
  struct Span;
  static std::vector<Span> Spans(int n, int h);
  static void HalveTexel(const Level& from, Level& to, const std::vector<Span>& spans, int face, int c, int row);
  void Halve(const Level& from, Level& to, int threads);

  std::vector<Level> m_levels;
  std::size_t m_clamped = 0;
};
