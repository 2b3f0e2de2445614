// Teapot tessellation: bicubic Bezier evaluation, welding of patch seams and
// normal averaging. Held by tests/platform/d3d/teapot_tessellation_test.cpp.
#include "platform/d3d/teapot_tessellation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>

#include "platform/d3d/teapot_patches.h"

namespace {

// The patch data spans 6.43 units from spout tip (x = 3.43) to handle
// (x = -3.0) and 3.15 units in height; 7/15 makes that 3.0 by 1.47.
constexpr double kTeapotScale = 7.0 / 15.0;

// Samples closer than this (in patch-data units) are the same point. Seams
// evaluated from both sides differ by rounding only (about 1e-15), and the
// nearest distinct samples are more than 1e-3 apart even at 44 divisions.
constexpr double kWeldTolerance = 1e-6;

// A normal this short comes from a degenerate derivative (a pole).
constexpr double kDegenerateNormal = 1e-10;
// Parameter step toward the patch interior used to find a pole's normal.
constexpr double kPoleNudge = 1e-3;

struct Vector3d {
  double x = 0.0, y = 0.0, z = 0.0;
};

Vector3d operator+(const Vector3d& a, const Vector3d& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vector3d operator*(double s, const Vector3d& v) { return {s * v.x, s * v.y, s * v.z}; }
Vector3d Cross(const Vector3d& a, const Vector3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Length(const Vector3d& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

using Weights = std::array<double, 4>;

Weights Bernstein(double t) {
  const double s = 1.0 - t;
  return {s * s * s, 3.0 * t * s * s, 3.0 * t * t * s, t * t * t};
}

Weights BernsteinDerivative(double t) {
  const double s = 1.0 - t;
  return {-3.0 * s * s, 3.0 * s * s - 6.0 * t * s, 6.0 * t * s - 3.0 * t * t, 3.0 * t * t};
}

// Control point k of a patch, turned from z-up to y-up: (x, y, z) -> (x, z, -y),
// a proper rotation, so orientation and handedness are kept.
Vector3d ControlPoint(int patch, int k) {
  const float* p = kTeapotControlPoints[kTeapotPatches[patch][k]];
  return {p[0], p[2], -p[1]};
}

Vector3d Evaluate(int patch, const Weights& wu, const Weights& wv) {
  Vector3d sum;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) sum = sum + (wu[row] * wv[col]) * ControlPoint(patch, row * 4 + col);
  }
  return sum;
}

// Outward normal, unnormalised: the table's dP/du × dP/dv points inward.
Vector3d RawNormal(int patch, double u, double v) {
  const Vector3d du = Evaluate(patch, BernsteinDerivative(u), Bernstein(v));
  const Vector3d dv = Evaluate(patch, Bernstein(u), BernsteinDerivative(v));
  return Cross(dv, du);
}

Vector3d UnitNormal(int patch, double u, double v) {
  Vector3d n = RawNormal(patch, u, v);
  if (Length(n) < kDegenerateNormal) {
    // At a pole one derivative vanishes; the surface is smooth there, so the
    // normal a small step inside the patch is the pole's normal to O(step).
    n = RawNormal(patch, u + (u < 0.5 ? kPoleNudge : -kPoleNudge), v + (v < 0.5 ? kPoleNudge : -kPoleNudge));
  }
  const double length = Length(n);
  return length > 0.0 ? (1.0 / length) * n : Vector3d{0.0, 1.0, 0.0};
}

// Maps every sample to the first sample within kWeldTolerance of it, scanning
// in order of x so each sample is compared only with near neighbours.
std::vector<int> WeldSamples(const std::vector<Vector3d>& samples, int& weldedCount) {
  std::vector<int> order(samples.size());
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int a, int b) { return samples[a].x < samples[b].x; });
  std::vector<int> welded(samples.size(), -1);
  weldedCount = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    const int anchor = order[i];
    if (welded[anchor] >= 0) continue;
    welded[anchor] = weldedCount;
    const Vector3d& p = samples[anchor];
    for (size_t j = i + 1; j < order.size() && samples[order[j]].x - p.x <= kWeldTolerance; ++j) {
      const int other = order[j];
      if (welded[other] < 0 && std::fabs(samples[other].y - p.y) <= kWeldTolerance &&
          std::fabs(samples[other].z - p.z) <= kWeldTolerance) {
        welded[other] = weldedCount;
      }
    }
    ++weldedCount;
  }
  return welded;
}

}  // namespace

TeapotMesh TessellateTeapot(int divisions) {
  const int n = std::clamp(divisions, kTeapotMinDivisions, kTeapotMaxDivisions);
  const int side = n + 1;
  const int perPatch = side * side;

  std::vector<Vector3d> samples;
  std::vector<Vector3d> sampleNormals;
  samples.reserve(static_cast<size_t>(kTeapotPatchCount) * perPatch);
  sampleNormals.reserve(samples.capacity());
  for (int patch = 0; patch < kTeapotPatchCount; ++patch) {
    for (int a = 0; a <= n; ++a) {
      const double u = static_cast<double>(a) / n;
      for (int b = 0; b <= n; ++b) {
        const double v = static_cast<double>(b) / n;
        samples.push_back(Evaluate(patch, Bernstein(u), Bernstein(v)));
        sampleNormals.push_back(UnitNormal(patch, u, v));
      }
    }
  }

  int weldedCount = 0;
  const std::vector<int> welded = WeldSamples(samples, weldedCount);
  std::vector<Vector3d> positions(weldedCount);
  std::vector<Vector3d> normalSums(weldedCount);
  std::vector<bool> placed(weldedCount, false);
  for (size_t i = 0; i < samples.size(); ++i) {
    const int w = welded[i];
    if (!placed[w]) {
      positions[w] = samples[i];
      placed[w] = true;
    }
    normalSums[w] = normalSums[w] + sampleNormals[i];
  }

  Vector3d low = positions[0], high = positions[0];
  for (const Vector3d& p : positions) {
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  const Vector3d centre = 0.5 * (low + high);

  TeapotMesh mesh;
  mesh.positions.reserve(3 * static_cast<size_t>(weldedCount));
  mesh.normals.reserve(3 * static_cast<size_t>(weldedCount));
  for (int w = 0; w < weldedCount; ++w) {
    const Vector3d p = kTeapotScale * (positions[w] + (-1.0) * centre);
    mesh.positions.insert(mesh.positions.end(),
                          {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)});
    const double length = Length(normalSums[w]);
    const Vector3d nrm = length > 0.0 ? (1.0 / length) * normalSums[w] : Vector3d{0.0, 1.0, 0.0};
    mesh.normals.insert(mesh.normals.end(),
                        {static_cast<float>(nrm.x), static_cast<float>(nrm.y), static_cast<float>(nrm.z)});
  }

  mesh.indices.reserve(static_cast<size_t>(kTeapotPatchCount) * n * n * 6);
  auto addTriangle = [&](int r0, int r1, int r2) {
    const int i0 = welded[r0], i1 = welded[r1], i2 = welded[r2];
    if (i0 == i1 || i1 == i2 || i2 == i0) return;  // collapsed at a pole
    mesh.indices.insert(mesh.indices.end(),
                        {static_cast<uint16_t>(i0), static_cast<uint16_t>(i1), static_cast<uint16_t>(i2)});
  };
  for (int patch = 0; patch < kTeapotPatchCount; ++patch) {
    const int base = patch * perPatch;
    for (int a = 0; a < n; ++a) {
      for (int b = 0; b < n; ++b) {
        const int p00 = base + a * side + b;
        const int p10 = p00 + side;  // next u
        const int p01 = p00 + 1;     // next v
        const int p11 = p10 + 1;
        // (dv, du) order makes the winding follow the outward normal.
        addTriangle(p00, p11, p10);
        addTriangle(p00, p01, p11);
      }
    }
  }
  return mesh;
}
