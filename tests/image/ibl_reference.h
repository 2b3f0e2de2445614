// Test maps and brute-force references for the lighting prefilters, written
// from the definitions alone: the cube-map face table and the frame formula
// of the README (engine E = (w.y, w.z, -w.x) for viewer w), exact texel
// solid angles, and sums over every source texel.
#pragma once

#include <algorithm>
#include <cmath>
#include <utility>
#include <functional>
#include <vector>

#include "image/cube_cross_layout.h"
#include "image/float_image.h"

namespace ibl_test {

constexpr double kPi = 3.141592653589793;

struct Dir {
  double x = 0, y = 0, z = 0;
};
inline Dir Unit(Dir d) {
  const double l = std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  return {d.x / l, d.y / l, d.z / l};
}
inline double Dot(const Dir& a, const Dir& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The face table read backwards: the engine direction through the centre of
// texel (c, r) of face f of an n x n cube (faces +X, -X, +Y, -Y, +Z, -Z).
inline Dir TableDirection(int f, int c, int r, int n) {
  const double sc = 2.0 * (c + 0.5) / n - 1.0, tc = 2.0 * (r + 0.5) / n - 1.0;
  switch (f) {
    case 0: return Unit({1, -tc, -sc});
    case 1: return Unit({-1, -tc, sc});
    case 2: return Unit({sc, 1, tc});
    case 3: return Unit({sc, -1, -tc});
    case 4: return Unit({sc, -tc, 1});
    default: return Unit({-sc, -tc, -1});
  }
}

// The face table itself: the face and texel of an n x n cube that engine
// direction e falls in.
struct TableTexel {
  int face, column, row;
};
inline TableTexel TableLookup(const Dir& e, int n) {
  const double ax = std::fabs(e.x), ay = std::fabs(e.y), az = std::fabs(e.z);
  int f;
  double sc, tc, ma;
  if (ax >= ay && ax >= az) {
    f = e.x > 0 ? 0 : 1, ma = ax, sc = e.x > 0 ? -e.z : e.z, tc = -e.y;
  } else if (ay >= az) {
    f = e.y > 0 ? 2 : 3, ma = ay, sc = e.x, tc = e.y > 0 ? e.z : -e.z;
  } else {
    f = e.z > 0 ? 4 : 5, ma = az, sc = e.z > 0 ? e.x : -e.x, tc = -e.y;
  }
  const int c = std::min(n - 1, std::max(0, static_cast<int>((sc / ma + 1) / 2 * n)));
  const int r = std::min(n - 1, std::max(0, static_cast<int>((tc / ma + 1) / 2 * n)));
  return {f, c, r};
}

// Every pair of texels that share a face edge of an n x n cube: the edge
// texel and the one just across the edge on the neighbouring face.
inline std::vector<std::pair<TableTexel, TableTexel>> EdgePairs(int n) {
  std::vector<std::pair<TableTexel, TableTexel>> pairs;
  for (int f = 0; f < 6; ++f) {
    for (int i = 0; i < n; ++i) {
      // Centres one texel beyond each of the four edges, on the face's plane.
      const int beyond[4][2] = {{-1, i}, {n, i}, {i, -1}, {i, n}};
      for (const auto& b : beyond) {
        const double sc = 2.0 * (b[0] + 0.5) / n - 1.0, tc = 2.0 * (b[1] + 0.5) / n - 1.0;
        Dir d;
        switch (f) {
          case 0: d = {1, -tc, -sc}; break;
          case 1: d = {-1, -tc, sc}; break;
          case 2: d = {sc, 1, tc}; break;
          case 3: d = {sc, -1, -tc}; break;
          case 4: d = {sc, -tc, 1}; break;
          default: d = {-sc, -tc, -1}; break;
        }
        const TableTexel inside{f, std::min(n - 1, std::max(0, b[0])), std::min(n - 1, std::max(0, b[1]))};
        pairs.push_back({inside, TableLookup(Unit(d), n)});
      }
    }
  }
  return pairs;
}

inline Dir EngineFromViewer(const Vec3& w) { return Unit({w.y, w.z, -w.x}); }

// Solid angle of the texel (c, r) of an n x n face, by the corner formula.
inline double TexelSolidAngle(int n, int c, int r) {
  auto corner = [](double a, double b) { return std::atan2(a * b, std::sqrt(a * a + b * b + 1.0)); };
  const double a0 = 2.0 * c / n - 1, a1 = 2.0 * (c + 1) / n - 1, b0 = 2.0 * r / n - 1, b1 = 2.0 * (r + 1) / n - 1;
  return corner(a1, b1) - corner(a0, b1) - corner(a1, b0) + corner(a0, b0);
}

// The source as a list of texels: engine direction, solid angle, radiance.
struct SourceTexel {
  Dir e;
  double weight;
  double rgb[3];
};

// A cross of face size s whose texels are f(engine direction); unused cells
// hold a bright value that must never leak into a result.
inline void MakeCross(int s, const std::function<void(const Dir&, double*)>& f, FloatImage& cross,
                      std::vector<SourceTexel>& texels) {
  cross.Allocate(3 * s, 4 * s);
  texels.clear();
  for (int y = 0; y < cross.m_height; ++y) {
    for (int x = 0; x < cross.m_width; ++x) {
      float* p = cross.Pixel(y, x);
      const CrossCell cell{x / s, y / s};
      if (!CrossCellHoldsFace(cell.column, cell.row)) {
        p[0] = p[1] = p[2] = 1e6f;
        continue;
      }
      SourceTexel t;
      t.e = EngineFromViewer(CrossTexelDirection(cell, x % s, y % s, s));
      // The cells are the cube's faces, so the cell texel's solid angle is that
      // of a face texel at the same place.
      t.weight = TexelSolidAngle(s, x % s, y % s);
      f(t.e, t.rgb);
      for (int k = 0; k < 3; ++k) {
        p[k] = static_cast<float>(t.rgb[k]);
        t.rgb[k] = p[k];
      }
      texels.push_back(t);
    }
  }
}

// GGX lobe of the split sum at normal n: D(h) max(n.l, 0) with n = v.
inline double GgxWeight(const Dir& n, const Dir& l, double alpha) {
  const double nl = Dot(n, l);
  if (nl <= 0) return 0;
  const Dir h = Unit({n.x + l.x, n.y + l.y, n.z + l.z});
  const double nh = Dot(n, h), a2 = alpha * alpha;
  const double q = nh * nh * (a2 - 1) + 1;
  return a2 / (kPi * q * q) * nl;
}

inline void PrefilterReference(const std::vector<SourceTexel>& src, const Dir& n, double roughness, double out[3]) {
  const double alpha = roughness * roughness;
  double sum[3] = {}, weight = 0;
  for (const SourceTexel& t : src) {
    const double w = GgxWeight(n, t.e, alpha) * t.weight;
    for (int k = 0; k < 3; ++k) sum[k] += w * t.rgb[k];
    weight += w;
  }
  for (int k = 0; k < 3; ++k) out[k] = sum[k] / weight;
}

inline void IrradianceReference(const std::vector<SourceTexel>& src, const Dir& n, double out[3]) {
  double sum[3] = {};
  for (const SourceTexel& t : src) {
    const double c = Dot(n, t.e);
    if (c <= 0) continue;
    for (int k = 0; k < 3; ++k) sum[k] += c * t.weight * t.rgb[k];
  }
  for (int k = 0; k < 3; ++k) out[k] = sum[k] / kPi;
}

// A smooth sky: brighter and bluer upward (+Y), a warm side toward +X and a
// dim ground, asymmetric so a flip or a turn shows.
inline void SmoothSky(const Dir& e, double* rgb) {
  const double up = e.y, side = e.x, front = -e.z;
  rgb[0] = 0.6 + 0.3 * side + 0.2 * up + 0.1 * front;
  rgb[1] = 0.7 + 0.1 * side + 0.35 * up;
  rgb[2] = 0.9 + 0.5 * up - 0.1 * side + 0.15 * front * up;
}

// The sun of the tests: 1e4 inside a smooth disc of angular radius `radius`.
inline Dir SunDirection() { return Unit({0.35, 0.8, -0.45}); }
inline double SunDisc(const Dir& e, double radius) {
  const double angle = std::acos(std::fmin(1.0, Dot(e, SunDirection())));
  const double t = std::fmin(1.0, std::fmax(0.0, (radius - angle) / (0.5 * radius)));
  return 1e4 * t * t * (3 - 2 * t);
}

}  // namespace ibl_test
