#include "image/ibl_specular.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "image/ibl_source.h"
#include "tests/image/ibl_reference.h"

namespace {

using namespace ibl_test;

constexpr int kSourceSize = 64;  // fine enough that the reference resolves the roughest lobes
constexpr int kOutputSize = 32;  // levels 32 .. 1, roughness 0, 0.2, ... 1

struct Prefiltered {
  FloatImage cross;
  std::vector<SourceTexel> texels;
  std::vector<IblImage> chain;
};

// The two ways a level is made: exact where affordable (every level of these
// small cubes), and with the budget cut so that all but the two roughest
// levels are importance-sampled, as the sharp levels of large cubes are.
struct Method {
  const char* name;
  double exactBudget;
};
const Method kMethods[] = {{"exact", kIblExactPairBudget}, {"sampled", 1e5}};

void Prefilter(const std::function<void(const Dir&, double*)>& f, Prefiltered& p, double budget = kIblExactPairBudget,
               int threads = 2) {
  MakeCross(kSourceSize, f, p.cross, p.texels);
  IblSourceCube source;
  ASSERT_TRUE(source.Build(p.cross, threads));
  ASSERT_TRUE(IblPrefilterSpecular(source, IblRotation{}, kOutputSize, kIblDefaultSamples, threads, p.chain, {},
                                   budget));
  ASSERT_EQ(p.chain.size(), 6u);
}

// Level 0 reference: the solid-angle mean of the source texels whose centres
// fall in each output texel (the source is a whole multiple of the output).
std::vector<double> AreaMeanReference(const std::vector<SourceTexel>& src, int n) {
  std::vector<double> sum(3 * 6 * n * n, 0.0), weight(6 * n * n, 0.0);
  for (const SourceTexel& t : src) {
    // Inverse of TableDirection: pick the face of the largest component.
    const double ax = std::fabs(t.e.x), ay = std::fabs(t.e.y), az = std::fabs(t.e.z);
    int f;
    double sc, tc, ma;
    if (ax >= ay && ax >= az) {
      f = t.e.x > 0 ? 0 : 1, ma = ax, sc = t.e.x > 0 ? -t.e.z : t.e.z, tc = -t.e.y;
    } else if (ay >= az) {
      f = t.e.y > 0 ? 2 : 3, ma = ay, sc = t.e.x, tc = t.e.y > 0 ? t.e.z : -t.e.z;
    } else {
      f = t.e.z > 0 ? 4 : 5, ma = az, sc = t.e.z > 0 ? t.e.x : -t.e.x, tc = -t.e.y;
    }
    const int c = std::min(n - 1, static_cast<int>((sc / ma + 1) / 2 * n));
    const int r = std::min(n - 1, static_cast<int>((tc / ma + 1) / 2 * n));
    const int i = (f * n + r) * n + c;
    for (int k = 0; k < 3; ++k) sum[3 * i + k] += t.weight * t.rgb[k];
    weight[i] += t.weight;
  }
  for (int i = 0; i < 6 * n * n; ++i) {
    for (int k = 0; k < 3; ++k) sum[3 * i + k] /= weight[i];
  }
  return sum;
}

// The reference of one level, texel by texel.
std::vector<double> LevelReference(const Prefiltered& p, int level) {
  const int n = p.chain[level].size;
  if (level == 0) return AreaMeanReference(p.texels, n);
  std::vector<double> ref(3 * 6 * n * n);
  const double roughness = static_cast<double>(level) / (p.chain.size() - 1);
  for (int f = 0; f < 6; ++f) {
    for (int r = 0; r < n; ++r) {
      for (int c = 0; c < n; ++c) PrefilterReference(p.texels, TableDirection(f, c, r, n), roughness, &ref[3 * ((f * n + r) * n + c)]);
    }
  }
  return ref;
}

double RelativeError(double got, double want) { return std::fabs(got - want) / std::fabs(want); }

TEST(IblSpecular, UniformEnvironmentStaysUniformAtEveryLevel) {
  Prefiltered p;
  Prefilter([](const Dir&, double* rgb) { rgb[0] = 0.25, rgb[1] = 1.5, rgb[2] = 3.0; }, p);
  for (std::size_t k = 0; k < p.chain.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "level " << k);
    const IblImage& level = p.chain[k];
    double worst = 0;
    for (std::size_t i = 0; i < level.data.size(); i += 3) {
      worst = std::max({worst, RelativeError(level.data[i], 0.25), RelativeError(level.data[i + 1], 1.5),
                        RelativeError(level.data[i + 2], 3.0)});
    }
    EXPECT_LE(worst, 0.005);
  }
}

TEST(IblSpecular, SmoothSkyMatchesTheBruteForceSumAtEveryTexel) {
  for (const Method& method : kMethods) {
  SCOPED_TRACE(method.name);
  Prefiltered p;
  Prefilter(SmoothSky, p, method.exactBudget);
  for (std::size_t k = 0; k < p.chain.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "level " << k);
    const std::vector<double> ref = LevelReference(p, static_cast<int>(k));
    double worst = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) worst = std::max(worst, RelativeError(p.chain[k].data[i], ref[i]));
    std::printf("%s smooth sky level %zu: worst %.4f\n", method.name, k, worst);
    EXPECT_LE(worst, 0.02);
  }
  }
}

TEST(IblSpecular, SmallBrightSunKeepsTheMeanAndMakesNoFireflies) {
  // A disc about five source texels across.
  const double radius = 2.5 * (kPi / 2) / kSourceSize;
  auto sunAndSky = [&](const Dir& e, double* rgb) {
    SmoothSky(e, rgb);
    const double sun = SunDisc(e, radius);
    for (int k = 0; k < 3; ++k) rgb[k] += sun;
  };
  for (const Method& method : kMethods) {
  SCOPED_TRACE(method.name);
  Prefiltered p;
  Prefilter(sunAndSky, p, method.exactBudget);
  double mapMean = 0, total = 0;
  for (const SourceTexel& t : p.texels) mapMean += t.weight * t.rgb[0], total += t.weight;
  mapMean /= total;
  for (std::size_t k = 0; k < p.chain.size(); ++k) {
    SCOPED_TRACE(testing::Message() << "level " << k);
    const IblImage& level = p.chain[k];
    const int n = level.size;
    if (n >= 4) {
      double mean = 0, w = 0;
      for (int f = 0; f < 6; ++f) {
        for (int r = 0; r < n; ++r) {
          for (int c = 0; c < n; ++c) {
            const double a = TexelSolidAngle(n, c, r);
            mean += a * level.Texel(f, c, r)[0];
            w += a;
          }
        }
      }
      EXPECT_LE(RelativeError(mean / w, mapMean), 0.02);
    }
    // Away from the sun's lobe: where the sun adds less than the sky gives.
    const std::vector<double> ref = LevelReference(p, static_cast<int>(k));
    Prefiltered sky;
    sky.texels = p.texels;
    for (SourceTexel& t : sky.texels) SmoothSky(t.e, t.rgb);
    sky.chain = p.chain;
    const std::vector<double> skyRef = LevelReference(sky, static_cast<int>(k));
    double worst = 0;
    int checked = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
      if (ref[i] > 2 * skyRef[i]) continue;
      ++checked;
      worst = std::max(worst, RelativeError(level.data[i], ref[i]));
    }
    std::printf("%s sun level %zu: worst %.4f over %d of %zu\n", method.name, k, worst, checked, ref.size());
    EXPECT_LE(worst, 0.05);
  }
  }
}

}  // namespace
