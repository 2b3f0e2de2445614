#include "image/irradiance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "image/cube_cross_layout.h"
#include "image/float_image.h"
#include "image/sample_environment.h"

namespace {

constexpr double kPi = 3.141592653589793;

Vec3 Unit(const Vec3& d) {
  const double len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  return Vec3(static_cast<float>(d.x / len), static_cast<float>(d.y / len), static_cast<float>(d.z / len));
}

// A cross with every face texel set from its unit direction; unused cells
// hold a bright value that must never leak into the result.
void FillCross(FloatImage& cross, int faceW, int faceH, const std::function<void(const Vec3&, float*)>& f) {
  cross.Allocate(3 * faceW, 4 * faceH);
  for (int y = 0; y < cross.m_height; ++y) {
    for (int x = 0; x < cross.m_width; ++x) {
      float* p = cross.Pixel(y, x);
      const CrossCell cell{x / faceW, y / faceH};
      if (!CrossCellHoldsFace(cell.column, cell.row)) {
        p[0] = p[1] = p[2] = 1000.0f;
        continue;
      }
      f(Unit(CrossTexelDirection(cell, x % faceW, y % faceH, faceW, faceH)), p);
    }
  }
}

// Calls check(unit normal, value) for every face texel of the output, and
// checks that unused cells are 0.
void ForEachOutputTexel(const FloatImage& out, int n, const std::function<void(const Vec3&, const float*)>& check) {
  ASSERT_EQ(out.m_width, 3 * n);
  ASSERT_EQ(out.m_height, 4 * n);
  for (int y = 0; y < out.m_height; ++y) {
    for (int x = 0; x < out.m_width; ++x) {
      const float* p = out.Pixel(y, x);
      const CrossCell cell{x / n, y / n};
      if (!CrossCellHoldsFace(cell.column, cell.row)) {
        ASSERT_EQ(p[0], 0.0f);
        ASSERT_EQ(p[1], 0.0f);
        ASSERT_EQ(p[2], 0.0f);
        continue;
      }
      SCOPED_TRACE(testing::Message() << "output texel " << x << "," << y);
      check(Unit(CrossTexelDirection(cell, x % n, y % n, n)), p);
    }
  }
}

TEST(Irradiance, UniformEnvironmentGivesTheSameUniformValue) {
  struct Case {
    int faceW, faceH;
  };
  for (const Case c : {Case{16, 16}, Case{5, 7}, Case{1, 1}}) {
    SCOPED_TRACE(testing::Message() << "faces " << c.faceW << "x" << c.faceH);
    FloatImage env, out;
    FillCross(env, c.faceW, c.faceH, [](const Vec3&, float* p) {
      p[0] = 0.7f;
      p[1] = 2.0f;
      p[2] = 0.05f;
    });
    ASSERT_EQ(ComputeIrradianceCross(env, 6, out, 2), 1);
    // The exact solid angles sum to 4 pi, so even one-texel faces stay within 1 %.
    ForEachOutputTexel(out, 6, [](const Vec3&, const float* p) {
      EXPECT_NEAR(p[0], 0.7f, 0.007f);
      EXPECT_NEAR(p[1], 2.0f, 0.02f);
      EXPECT_NEAR(p[2], 0.05f, 0.0005f);
    });
  }
}

TEST(Irradiance, LinearSkyGivesItsExactCosineConvolution) {
  // L(d) = 1 + 0.5 d.z + 0.25 d.y in red, 2 - 0.6 d.x in green: the cosine
  // convolution of a + b.d, divided by pi, is a + (2/3) b.n. Order-2 harmonics
  // hold it exactly; what remains is the texel-centre sampling of a 32-pixel
  // face, below 1e-3.
  FloatImage env, out;
  FillCross(env, 32, 32, [](const Vec3& d, float* p) {
    p[0] = 1.0f + 0.5f * d.z + 0.25f * d.y;
    p[1] = 2.0f - 0.6f * d.x;
    p[2] = 0.0f;
  });
  ASSERT_EQ(ComputeIrradianceCross(env, 8, out, 3), 1);
  ForEachOutputTexel(out, 8, [](const Vec3& n, const float* p) {
    EXPECT_NEAR(p[0], 1.0 + (2.0 / 3.0) * (0.5 * n.z + 0.25 * n.y), 1e-3);
    EXPECT_NEAR(p[1], 2.0 - (2.0 / 3.0) * 0.6 * n.x, 1e-3);
    EXPECT_EQ(p[2], 0.0f);
  });
}

TEST(Irradiance, SingleBrightTexelFollowsTheClampedCosine) {
  const int n = 32;
  const CrossCell cell{1, 1};
  const int tx = 10, ty = 20;
  const float value = 5000.0f;
  FloatImage env, out;
  FillCross(env, n, n, [](const Vec3&, float* p) { p[0] = p[1] = p[2] = 0.0f; });
  float* hot = env.Pixel(cell.row * n + ty, cell.column * n + tx);
  hot[0] = value;
  hot[1] = 0.5f * value;
  const Vec3 l = Unit(CrossTexelDirection(cell, tx, ty, n));
  // Solid angle of the texel from its centre: (2/n)^2 / (1 + a^2 + b^2)^1.5,
  // within 1e-3 of the exact value for one texel of a 32-pixel face.
  const double a = (2.0 * tx + 1.0) / n - 1.0, b = (2.0 * ty + 1.0) / n - 1.0;
  const double omega = (4.0 / (n * n)) / std::pow(1.0 + a * a + b * b, 1.5);
  const double scale = value * omega / kPi;  // power / pi of the red channel
  ASSERT_EQ(ComputeIrradianceCross(env, 12, out, 2), 1);
  ForEachOutputTexel(out, 12, [&](const Vec3& nrm, const float* p) {
    const double c = nrm.x * l.x + nrm.y * l.y + nrm.z * l.z;
    // Bands 0-2 of max(0, c) are 3/32 + c/2 + 15 c^2 / 32: exactly what the
    // harmonics give for a point light, up to the texel's size (1e-3).
    const double truncated = std::max(0.0, 3.0 / 32.0 + c / 2.0 + 15.0 / 32.0 * c * c);
    EXPECT_NEAR(p[0], scale * truncated, 2e-3 * scale);
    EXPECT_NEAR(p[1], 0.5 * scale * truncated, 1e-3 * scale);
    EXPECT_EQ(p[2], 0.0f);
    // That polynomial differs from the clamped cosine by at most 3/32 (at the
    // terminator, c = 0), the accuracy of order-2 harmonics for a point light.
    EXPECT_NEAR(p[0], scale * std::max(0.0, c), (3.0 / 32.0 + 2e-3) * scale);
  });
}

TEST(Irradiance, BrightPlusXFaceLightsThePlusXSideMost) {
  const int n = 16, outN = 8;
  const CrossCell plusX = CrossPixelFromDirection(Vec3(1, 0, 0), n).cell;
  FloatImage env, out;
  env.Allocate(3 * n, 4 * n);
  for (int y = 0; y < env.m_height; ++y) {
    for (int x = 0; x < env.m_width; ++x) {
      float* p = env.Pixel(y, x);
      const bool bright = x / n == plusX.column && y / n == plusX.row;
      p[0] = p[1] = p[2] = bright ? 10.0f : 0.1f;
    }
  }
  ASSERT_EQ(ComputeIrradianceCross(env, outN, out, 2), 1);
  auto at = [&](const Vec3& d) {
    const CrossPixel px = CrossPixelFromDirection(d, outN);
    return out.Pixel(static_cast<int>(px.row), static_cast<int>(px.column))[0];
  };
  float best = 0.0f, darkestFacingIt = 1e30f, brightestFacingAway = 0.0f;
  ForEachOutputTexel(out, outN, [&](const Vec3& nrm, const float* p) {
    best = std::max(best, p[0]);
    if (nrm.x > 0.5f) darkestFacingIt = std::min(darkestFacingIt, p[0]);
    if (nrm.x < -0.5f) brightestFacingAway = std::max(brightestFacingAway, p[0]);
  });
  // Texel centres next to the +x axis hold the largest values; every normal
  // turned toward +x sees more than any turned away. (The minimum is not at
  // -x: order-2 harmonics of a concentrated light dip lowest about 120
  // degrees from it.)
  EXPECT_GE(at(Vec3(1, 0.01f, 0.01f)), 0.999f * best);
  EXPECT_GT(darkestFacingIt, brightestFacingAway);
  for (const Vec3& side : {Vec3(0, 1, 0), Vec3(0, -1, 0), Vec3(0, 0, 1), Vec3(0, 0, -1)}) {
    EXPECT_LT(at(side), at(Vec3(1, 0, 0)));
    EXPECT_GT(at(side), at(Vec3(-1, 0, 0)));
  }
}

TEST(Irradiance, BrightTexelTakenOutAsALightFollowsTheExactClampedCosine) {
  const int n = 32;
  const CrossCell cell{2, 1};
  const int tx = 3, ty = 25;
  FloatImage env, out;
  FillCross(env, n, n, [](const Vec3&, float* p) { p[0] = p[1] = p[2] = 0.2f; });
  float* hot = env.Pixel(cell.row * n + ty, cell.column * n + tx);
  hot[0] = 4000.0f;
  hot[1] = 1000.0f;
  hot[2] = 50.0f;  // below the threshold itself, but the texel goes as a whole
  const Vec3 l = Unit(CrossTexelDirection(cell, tx, ty, n));
  const double a = (2.0 * tx + 1.0) / n - 1.0, b = (2.0 * ty + 1.0) / n - 1.0;
  const double omega = (4.0 / (n * n)) / std::pow(1.0 + a * a + b * b, 1.5);  // 1e-3 accurate
  ASSERT_EQ(ComputeIrradianceCross(env, 12, out, 2, 100.0f), 1);
  ForEachOutputTexel(out, 12, [&](const Vec3& nrm, const float* p) {
    const double c = std::max(0.0, double(nrm.x * l.x + nrm.y * l.y + nrm.z * l.z));
    // The uniform rest keeps 0.2 (one texel short of it, below 1e-3); the
    // light adds power / pi times the clamped cosine.
    const float power[3] = {4000.0f, 1000.0f, 50.0f};
    for (int k = 0; k < 3; ++k) {
      const double scale = (power[k] - 0.2) * omega / kPi;
      EXPECT_NEAR(p[k], 0.2 + scale * c, 1e-3 * scale + 1e-3) << "channel " << k;
    }
  });
}

// Irradiance / pi by summing every texel with its solid angle and clamped cosine.
void BruteForceIrradiance(const FloatImage& env, int n, const Vec3& normal, double e[3]) {
  e[0] = e[1] = e[2] = 0.0;
  for (int f = 0; f < kCrossFaceCount; ++f) {
    const CrossCell cell = CrossFaceCell(f);
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const Vec3 d = CrossTexelDirection(cell, x, y, n);
        const double len2 = double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z;
        const double c = (normal.x * d.x + normal.y * d.y + normal.z * d.z) / std::sqrt(len2);
        if (c <= 0.0) continue;
        const double omega = (4.0 / (n * n)) / std::pow(len2, 1.5);
        const float* p = env.Pixel(cell.row * n + y, cell.column * n + x);
        for (int k = 0; k < 3; ++k) e[k] += p[k] * c * omega / kPi;
      }
    }
  }
}

TEST(Irradiance, SunAsDirectLightsRemovesTheRingingOfTheHarmonics) {
  const int n = 32, outN = 8;
  FloatImage env, pure, mixed;
  ASSERT_EQ(MakeSampleEnvironment(env, n, 2), 1);
  ASSERT_EQ(ComputeIrradianceCross(env, outN, pure, 2), 1);
  ASSERT_EQ(ComputeIrradianceCross(env, outN, mixed, 2, 100.0f), 1);
  double worstPure = 0.0;
  ForEachOutputTexel(mixed, outN, [&](const Vec3& nrm, const float* p) {
    double exact[3];
    BruteForceIrradiance(env, n, nrm, exact);
    // What remains in the harmonics is sky and ground, smooth enough for
    // order 2 to leave less than 0.01 (a few per cent of the darkest side,
    // about 0.27); the sun's share (up to about 10) is exact up to its bins'
    // mean directions, 1e-3 of it.
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(p[k], exact[k], 0.01 + 1e-3 * exact[k]) << "channel " << k;
    const CrossPixel px = CrossPixelFromDirection(nrm, outN);
    const float* q = pure.Pixel(static_cast<int>(px.row), static_cast<int>(px.column));
    worstPure = std::max(worstPure, std::fabs(q[1] - exact[1]));
  });
  // Pure harmonics miss by far more around the sun's antipode.
  EXPECT_GT(worstPure, 0.3);
}

TEST(Irradiance, ThreadCountDoesNotChangeABit) {
  FloatImage env, one, three;
  ASSERT_EQ(MakeSampleEnvironment(env, 24, 2), 1);
  ASSERT_EQ(ComputeIrradianceCross(env, 8, one, 1), 1);
  ASSERT_EQ(ComputeIrradianceCross(env, 8, three, 3), 1);
  ASSERT_EQ(one.FloatCount(), three.FloatCount());
  EXPECT_EQ(std::memcmp(one.m_rows[0], three.m_rows[0], one.FloatCount() * sizeof(float)), 0);
  HarmonicCoefficients a, b;
  ASSERT_EQ(ProjectCrossOnHarmonics(env, a, 1), 1);
  ASSERT_EQ(ProjectCrossOnHarmonics(env, b, 5), 1);
  EXPECT_EQ(std::memcmp(a.rgb, b.rgb, sizeof a.rgb), 0);
  // With the sun taken out as lights as well.
  ASSERT_EQ(ComputeIrradianceCross(env, 8, one, 1, 100.0f), 1);
  ASSERT_EQ(ComputeIrradianceCross(env, 8, three, 3, 100.0f), 1);
  EXPECT_EQ(std::memcmp(one.m_rows[0], three.m_rows[0], one.FloatCount() * sizeof(float)), 0);
}

TEST(Irradiance, OutputMayReplaceItsInput) {
  FloatImage env, copy;
  ASSERT_EQ(MakeSampleEnvironment(env, 8, 1), 1);
  ASSERT_EQ(ComputeIrradianceCross(env, 4, copy, 1), 1);
  ASSERT_EQ(ComputeIrradianceCross(env, 4, env, 1), 1);
  ASSERT_EQ(env.m_width, 12);
  EXPECT_EQ(std::memcmp(env.m_rows[0], copy.m_rows[0], copy.FloatCount() * sizeof(float)), 0);
}

TEST(Irradiance, NonFiniteTexelsCountAsBlack) {
  FloatImage env, out;
  FillCross(env, 4, 4, [](const Vec3&, float* p) { p[0] = p[1] = p[2] = 1.0f; });
  env.Pixel(5, 5)[0] = NAN;
  env.Pixel(6, 6)[1] = INFINITY;
  ASSERT_EQ(ComputeIrradianceCross(env, 2, out, 1), 1);
  ForEachOutputTexel(out, 2, [](const Vec3&, const float* p) {
    EXPECT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]));
    EXPECT_NEAR(p[0], 1.0f, 0.1f);
  });
}

TEST(Irradiance, RejectsCrossesWithoutFacesAndBadOutputSizes) {
  FloatImage empty, tiny, good, out;
  tiny.Allocate(2, 8);
  std::memset(tiny.m_rows[0], 0, tiny.FloatCount() * sizeof(float));
  FillCross(good, 2, 2, [](const Vec3&, float* p) { p[0] = p[1] = p[2] = 1.0f; });
  struct Case {
    const FloatImage* env;
    int size;
    const char* name;
  };
  for (const Case& c : {Case{&empty, 4, "empty"}, Case{&tiny, 4, "narrower than 3"}, Case{&good, 0, "size 0"},
                        Case{&good, -2, "negative size"}, Case{&good, kMaxCrossFaceSize + 1, "too large"}}) {
    SCOPED_TRACE(c.name);
    out.Allocate(3, 4);
    EXPECT_EQ(ComputeIrradianceCross(*c.env, c.size, out, 1), 0);
    EXPECT_EQ(out.m_rows, nullptr);
    EXPECT_EQ(out.m_width, 0);
  }
}

}  // namespace
