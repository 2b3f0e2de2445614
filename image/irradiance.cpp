// Irradiance by order-2 spherical harmonics; conventions in irradiance.h.
#include "image/irradiance.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/parallel_for.h"
#include "image/cube_cross_layout.h"
#include "image/float_image.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Solid angle of the cube-face rectangle from (0, 0) to (a, b) on the plane at
// distance 1; a texel's solid angle is the difference of its four corners.
double CornerSolidAngle(double a, double b) { return std::atan2(a * b, std::sqrt(a * a + b * b + 1.0)); }

// Corner terms of a faceW x faceH face, (faceW + 1) per row, faceH + 1 rows.
std::vector<double> CornerTable(int faceW, int faceH, int threads) {
  const int stride = faceW + 1;
  std::vector<double> table(static_cast<std::size_t>(stride) * (faceH + 1));
  ParallelFor(faceH + 1, threads, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) {
      const double b = 2.0 * j / faceH - 1.0;
      for (int i = 0; i <= faceW; ++i) table[static_cast<std::size_t>(j) * stride + i] = CornerSolidAngle(2.0 * i / faceW - 1.0, b);
    }
  });
  return table;
}

// Cosine-lobe factors A_l / pi per band.
constexpr double kBandFactor[3] = {1.0, 2.0 / 3.0, 1.0 / 4.0};
constexpr int kBandOf[kHarmonicCount] = {0, 1, 1, 1, 2, 2, 2, 2, 2};

}  // namespace

void EvaluateHarmonicBasis(double x, double y, double z, double basis[kHarmonicCount]) {
  static const double k0 = 0.5 * std::sqrt(1.0 / kPi);
  static const double k1 = std::sqrt(3.0 / (4.0 * kPi));
  static const double k2 = 0.5 * std::sqrt(15.0 / kPi);
  static const double k20 = 0.25 * std::sqrt(5.0 / kPi);
  static const double k22 = 0.25 * std::sqrt(15.0 / kPi);
  basis[0] = k0;
  basis[1] = k1 * y;
  basis[2] = k1 * z;
  basis[3] = k1 * x;
  basis[4] = k2 * x * y;
  basis[5] = k2 * y * z;
  basis[6] = k20 * (3.0 * z * z - 1.0);
  basis[7] = k2 * x * z;
  basis[8] = k22 * (x * x - y * y);
}

int ProjectCrossOnHarmonics(const FloatImage& cross, HarmonicCoefficients& sh, int threads) {
  EnvironmentLighting lighting;
  const int ok = ProjectCrossLighting(cross, kNoDirectLights, lighting, threads);
  sh = lighting.sh;
  return ok;
}

namespace {

// What one row of a face gives: its harmonic sums and, when direct lights are
// taken out, its bright texels gathered into one row of bins.
struct RowSums {
  HarmonicCoefficients sh;
  std::vector<DirectionalLight> bins;  // empty when the row has no bright texel
};

// Row y of a face. `top` and `bottom` are the corner terms of the row's
// edges; texels above `directAbove` (when `direct`) go to the bins instead of
// the harmonics.
void ProjectFaceRow(const FloatImage& cross, int face, int faceW, int faceH, int y, const double* top,
                    const double* bottom, bool direct, float directAbove, RowSums& out) {
  const int bins = kDirectLightBins;
  const CrossCell cell = CrossFaceCell(face);
  const double b = (2.0 * y + 1.0) / faceH - 1.0;
  const float* row = cross.Pixel(cell.row * faceH + y, cell.column * faceW);
  double basis[kHarmonicCount];
  double acc[kHarmonicCount][3] = {};
  for (int x = 0; x < faceW; ++x) {
    const float* p = row + 3 * x;
    double c[3];
    for (int k = 0; k < 3; ++k) c[k] = std::isfinite(p[k]) ? p[k] : 0.0;
    if (c[0] == 0.0 && c[1] == 0.0 && c[2] == 0.0) continue;
    double d[3];
    DirectionFromCrossFace(face, (2.0 * x + 1.0) / faceW - 1.0, b, d);
    const double inv = 1.0 / std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    const double dx = d[0] * inv, dy = d[1] * inv, dz = d[2] * inv;
    const double w = (bottom[x + 1] - bottom[x]) - (top[x + 1] - top[x]);
    if (direct && std::max({c[0], c[1], c[2]}) > directAbove) {
      if (out.bins.empty()) out.bins.resize(bins);
      DirectionalLight& bin = out.bins[static_cast<long long>(x) * bins / faceW];
      const double weight = (c[0] + c[1] + c[2]) * w;  // mean direction by power
      bin.direction[0] += weight * dx;
      bin.direction[1] += weight * dy;
      bin.direction[2] += weight * dz;
      for (int k = 0; k < 3; ++k) bin.power[k] += c[k] * w;
      continue;
    }
    EvaluateHarmonicBasis(dx, dy, dz, basis);
    for (int k = 0; k < kHarmonicCount; ++k) {
      const double bw = basis[k] * w;
      acc[k][0] += bw * c[0];
      acc[k][1] += bw * c[1];
      acc[k][2] += bw * c[2];
    }
  }
  std::memcpy(out.sh.rgb, acc, sizeof acc);
}

// The rows' bins merged into kDirectLightBins² bins a face, in row order; each
// bin with light is one directional light along its mean direction.
std::vector<DirectionalLight> LightsFromRows(const std::vector<RowSums>& rows, int faceH) {
  const int bins = kDirectLightBins;
  std::vector<DirectionalLight> grid(static_cast<std::size_t>(kCrossFaceCount) * bins * bins);
  for (std::size_t item = 0; item < rows.size(); ++item) {
    if (rows[item].bins.empty()) continue;
    const int face = static_cast<int>(item) / faceH;
    const int binRow = static_cast<int>(static_cast<long long>(item % faceH) * bins / faceH);
    for (int i = 0; i < bins; ++i) {
      DirectionalLight& to = grid[(static_cast<std::size_t>(face) * bins + binRow) * bins + i];
      const DirectionalLight& from = rows[item].bins[i];
      for (int k = 0; k < 3; ++k) {
        to.direction[k] += from.direction[k];
        to.power[k] += from.power[k];
      }
    }
  }
  std::vector<DirectionalLight> lights;
  for (DirectionalLight& light : grid) {
    const double* d = light.direction;
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    if (!(len > 0.0)) continue;  // an empty bin, or one of negative power
    for (double& v : light.direction) v /= len;
    lights.push_back(light);
  }
  return lights;
}

}  // namespace

int ProjectCrossLighting(const FloatImage& cross, float directAbove, EnvironmentLighting& lighting, int threads) {
  lighting = EnvironmentLighting{};
  int faceW = 0, faceH = 0;
  if (!cross.m_rows || !CrossFaceSize(cross.m_width, cross.m_height, faceW, faceH)) return 0;
  const bool direct = directAbove < kNoDirectLights;  // false for NaN too
  const std::vector<double> corners = CornerTable(faceW, faceH, threads);
  const int stride = faceW + 1;

  // One partial sum per face row, so the split among threads cannot change
  // the rounding; the rows are added in order afterwards.
  std::vector<RowSums> rows(static_cast<std::size_t>(kCrossFaceCount) * faceH);
  ParallelFor(static_cast<int>(rows.size()), threads, [&](int begin, int end) {
    for (int item = begin; item < end; ++item) {
      const int y = item % faceH;
      const double* top = &corners[static_cast<std::size_t>(y) * stride];
      ProjectFaceRow(cross, item / faceH, faceW, faceH, y, top, top + stride, direct, directAbove,
                     rows[static_cast<std::size_t>(item)]);
    }
  });
  for (const RowSums& row : rows) {
    for (int k = 0; k < kHarmonicCount; ++k) {
      for (int c = 0; c < 3; ++c) lighting.sh.rgb[k][c] += row.sh.rgb[k][c];
    }
  }
  if (direct) lighting.lights = LightsFromRows(rows, faceH);
  return 1;
}

namespace {

// Harmonic part of irradiance / pi, before clamping.
void HarmonicIrradiance(const HarmonicCoefficients& sh, double x, double y, double z, double e[3]) {
  double basis[kHarmonicCount];
  EvaluateHarmonicBasis(x, y, z, basis);
  for (int c = 0; c < 3; ++c) {
    e[c] = 0.0;
    for (int k = 0; k < kHarmonicCount; ++k) e[c] += kBandFactor[kBandOf[k]] * sh.rgb[k][c] * basis[k];
  }
}

void UnitNormal(const Vec3& n, double& x, double& y, double& z) {
  x = n.x;
  y = n.y;
  z = n.z;
  const double len = std::sqrt(x * x + y * y + z * z);
  if (len > 0.0 && std::isfinite(len)) {
    x /= len;
    y /= len;
    z /= len;
  }
}

float ClampedToZero(double e) { return e > 0.0 ? static_cast<float>(e) : 0.0f; }

}  // namespace

void EvaluateIrradiance(const HarmonicCoefficients& sh, const Vec3& n, float rgb[3]) {
  double x, y, z, e[3];
  UnitNormal(n, x, y, z);
  HarmonicIrradiance(sh, x, y, z, e);
  for (int c = 0; c < 3; ++c) rgb[c] = ClampedToZero(e[c]);
}

void EvaluateIrradiance(const EnvironmentLighting& lighting, const Vec3& n, float rgb[3]) {
  double x, y, z, e[3];
  UnitNormal(n, x, y, z);
  HarmonicIrradiance(lighting.sh, x, y, z, e);
  for (const DirectionalLight& light : lighting.lights) {
    const double cosine = x * light.direction[0] + y * light.direction[1] + z * light.direction[2];
    if (cosine <= 0.0) continue;
    for (int c = 0; c < 3; ++c) e[c] += light.power[c] * cosine / kPi;
  }
  for (int c = 0; c < 3; ++c) rgb[c] = ClampedToZero(e[c]);
}

int ComputeIrradianceCross(const FloatImage& envCross, int outFaceSize, FloatImage& out, int threads,
                           float directAbove) {
  EnvironmentLighting lighting;
  if (outFaceSize < 1 || outFaceSize > kMaxCrossFaceSize ||
      !ProjectCrossLighting(envCross, directAbove, lighting, threads)) {
    out.Free();
    return 0;
  }
  FloatImage result;
  result.Allocate(3 * outFaceSize, 4 * outFaceSize);
  if (!result.m_rows) {
    out.Free();
    return 0;
  }
  std::memset(result.m_rows[0], 0, result.FloatCount() * sizeof(float));
  const int n = outFaceSize;
  ParallelFor(kCrossFaceCount * n, threads, [&](int begin, int end) {
    for (int item = begin; item < end; ++item) {
      const CrossCell cell = CrossFaceCell(item / n);
      const int y = item % n;
      float* row = result.Pixel(cell.row * n + y, cell.column * n);
      for (int x = 0; x < n; ++x) EvaluateIrradiance(lighting, CrossTexelDirection(cell, x, y, n), row + 3 * x);
    }
  });
  out.Swap(result);
  return 1;
}
