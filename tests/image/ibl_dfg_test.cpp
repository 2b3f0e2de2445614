#include "image/ibl_dfg.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr double kPi = 3.141592653589793;

// The two terms by a midpoint rule over the half vector's polar angle and
// azimuth, straight from the definitions: f = D V F with Schlick's F,
// height-correlated Smith V, and dl = 4 (v.h) dh.
void Integrate(double nv, double roughness, double& scale, double& bias) {
  const double alpha = roughness * roughness, a2 = alpha * alpha;
  const double v[3] = {std::sqrt(1 - nv * nv), 0, nv};
  const int nt = 6000, np = 360;
  scale = bias = 0;
  for (int i = 0; i < nt; ++i) {
    // Polar angle by tan(theta) = alpha tan(pi t / 2): fine steps where D peaks.
    const double t0 = static_cast<double>(i) / nt, t1 = static_cast<double>(i + 1) / nt, tm = (t0 + t1) / 2;
    const double th0 = std::atan(alpha * std::tan(kPi / 2 * t0));
    const double th1 = i + 1 == nt ? kPi / 2 : std::atan(alpha * std::tan(kPi / 2 * t1));
    const double th = std::atan(alpha * std::tan(kPi / 2 * tm));
    const double dth = th1 - th0;
    const double ch = std::cos(th), sh = std::sin(th);
    const double q = ch * ch * (a2 - 1) + 1;
    const double d = a2 / (kPi * q * q);
    for (int j = 0; j < np; ++j) {
      const double phi = 2 * kPi * (j + 0.5) / np;
      const double h[3] = {sh * std::cos(phi), sh * std::sin(phi), ch};
      const double vh = v[0] * h[0] + v[2] * h[2];
      const double nl = 2 * vh * h[2] - nv;
      if (nl <= 0 || vh <= 0) continue;
      const double vis = 0.5 / (nl * std::sqrt(nv * nv * (1 - a2) + a2) + nv * std::sqrt(nl * nl * (1 - a2) + a2));
      const double fc = std::pow(1 - vh, 5);
      const double dOmega = sh * dth * (2 * kPi / np) * 4 * vh;  // dh, then dl
      const double g = d * vis * nl * dOmega;
      scale += g * (1 - fc);
      bias += g * fc;
    }
  }
}

TEST(IblDfg, TableMatchesANumericalIntegrationAtNinePoints) {
  IblImage table;
  IblDfgTable(table, 3);
  ASSERT_EQ(table.size, 128);
  ASSERT_EQ(table.faces, 1);
  ASSERT_EQ(table.channels, 2);
  for (int column : {6, 64, 127}) {
    for (int row : {16, 64, 120}) {
      const double nv = (column + 0.5) / 128, roughness = (row + 0.5) / 128;
      SCOPED_TRACE(testing::Message() << "n.v " << nv << ", roughness " << roughness);
      double scale, bias;
      Integrate(nv, roughness, scale, bias);
      const float* t = table.Texel(0, column, row);
      // 1 %, and 1e-4 absolute for the bias of smooth surfaces seen head on
      // (a few 1e-7: below what the file's float16 holds near 1, 5e-4).
      EXPECT_NEAR(t[0], scale, 0.01 * scale + 1e-4);
      EXPECT_NEAR(t[1], bias, 0.01 * bias + 1e-4);
    }
  }
}

TEST(IblDfg, SmoothHeadOnSurfaceReflectsAllOfF0) {
  float scale, bias;
  IblDfgTerms(1.0f, 0.02f, 1024, scale, bias);
  EXPECT_NEAR(scale, 1.0, 0.01);
  EXPECT_NEAR(bias, 0.0, 0.01);
}

}  // namespace
