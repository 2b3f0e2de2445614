// Environment BRDF table; conventions in ibl_dfg.h.
#include "image/ibl_dfg.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/parallel_for.h"

namespace {

constexpr double kPi = 3.141592653589793;

// V = G / (4 n.l n.v), height-correlated Smith for GGX.
double SmithVisibility(double nv, double nl, double a2) {
  const double lv = nl * std::sqrt(nv * nv * (1.0 - a2) + a2);
  const double ll = nv * std::sqrt(nl * nl * (1.0 - a2) + a2);
  return 0.5 / (lv + ll);
}

}  // namespace

namespace {

// Half vectors of the GGX distribution for one roughness: (sin, cos) of the
// polar angle and the azimuth's cosine (the view lies in the x-z plane, so
// the azimuth's sine never matters).
struct HalfVectors {
  std::vector<double> sinH, cosH, cosPhi;
};

HalfVectors GgxHalfVectors(double a2, int samples) {
  HalfVectors h;
  h.sinH.resize(samples);
  h.cosH.resize(samples);
  h.cosPhi.resize(samples);
  for (int i = 0; i < samples; ++i) {
    float xi1, xi2;
    IblHammersley(static_cast<unsigned>(i), static_cast<unsigned>(samples), xi1, xi2);
    const double cos2 = (1.0 - xi1) / (1.0 + (a2 - 1.0) * xi1);
    h.cosH[i] = std::sqrt(cos2);
    h.sinH[i] = std::sqrt(std::max(0.0, 1.0 - cos2));
    h.cosPhi[i] = std::cos(2.0 * kPi * xi2);
  }
  return h;
}

void Terms(const HalfVectors& h, double nv, double a2, float& scale, float& bias) {
  const double vx = std::sqrt(std::max(0.0, 1.0 - nv * nv));
  const std::size_t samples = h.cosH.size();
  double a = 0.0, b = 0.0;
  for (std::size_t i = 0; i < samples; ++i) {
    const double nh = h.cosH[i];
    const double vh = vx * h.sinH[i] * h.cosPhi[i] + nv * nh;
    const double nl = 2.0 * vh * nh - nv;  // l = reflect(-v, h)
    if (nl <= 0.0 || vh <= 0.0) continue;
    // f n.l / pdf(l), with pdf(l) = D n.h / (4 v.h): the D cancels.
    const double g = 4.0 * SmithVisibility(nv, nl, a2) * nl * vh / nh;
    const double m = 1.0 - vh, m2 = m * m;
    const double fc = m2 * m2 * m;
    a += g * (1.0 - fc);
    b += g * fc;
  }
  scale = static_cast<float>(a / samples);
  bias = static_cast<float>(b / samples);
}

double Alpha2(float roughness) {
  const double alpha = static_cast<double>(roughness) * roughness;
  return alpha * alpha;
}

}  // namespace

void IblDfgTerms(float nDotV, float roughness, int samples, float& scale, float& bias) {
  const double a2 = Alpha2(roughness);
  Terms(GgxHalfVectors(a2, samples), nDotV, a2, scale, bias);
}

void IblDfgTable(IblImage& out, int threads) {
  const int n = kIblDfgSize;
  out.size = n;
  out.faces = 1;
  out.channels = 2;
  out.data.assign(2 * static_cast<std::size_t>(n) * n, 0.0f);
  ParallelFor(n, threads, [&](int begin, int end) {
    for (int row = begin; row < end; ++row) {
      const double a2 = Alpha2((row + 0.5f) / n);
      const HalfVectors h = GgxHalfVectors(a2, kIblDfgSamples);
      for (int c = 0; c < n; ++c) {
        float* t = out.Texel(0, c, row);
        Terms(h, (c + 0.5f) / n, a2, t[0], t[1]);
      }
    }
  });
}
