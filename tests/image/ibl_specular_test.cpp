#include "image/ibl_specular.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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
    const TableTexel at = TableLookup(t.e, n);
    const int i = (at.face * n + at.row) * n + at.column;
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
    for (std::size_t i = 0; i < ref.size(); ++i) {
      if (ref[i] > 2 * skyRef[i]) continue;
      worst = std::max(worst, RelativeError(level.data[i], ref[i]));
    }
    EXPECT_LE(worst, 0.05);
  }
  }
}

std::function<void(const Dir&, double*)> SunAndSky() {
  return [](const Dir& e, double* rgb) {
    SmoothSky(e, rgb);
    const double sun = SunDisc(e, 2.5 * (kPi / 2) / kSourceSize);
    for (int k = 0; k < 3; ++k) rgb[k] += sun;
  };
}

// Texels across a face edge may differ only as much as the true values
// there do, plus 2 %: the filter adds no seam of its own.
TEST(IblSpecular, TexelsAcrossEveryFaceEdgeAgreeAtEveryLevel) {
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    Prefiltered p;
    Prefilter(SunAndSky(), p, method.exactBudget);
    for (std::size_t k = 1; k < p.chain.size(); ++k) {
      SCOPED_TRACE(testing::Message() << "level " << k);
      const IblImage& level = p.chain[k];
      const int n = level.size;
      const std::vector<double> ref = LevelReference(p, static_cast<int>(k));
      double worst = 0;
      for (const auto& [a, b] : EdgePairs(n)) {
        const int ia = (a.face * n + a.row) * n + a.column, ib = (b.face * n + b.row) * n + b.column;
        for (int ch = 0; ch < 3; ++ch) {
          const double got = std::fabs(level.data[3 * ia + ch] - level.data[3 * ib + ch]);
          const double want = std::fabs(ref[3 * ia + ch] - ref[3 * ib + ch]);
          worst = std::max(worst, (got - want) / (0.5 * (ref[3 * ia + ch] + ref[3 * ib + ch])));
        }
      }
      EXPECT_LE(worst, 0.02);
    }
  }
}

TEST(IblSpecular, UniformEnvironmentHasNoSeamAtAll) {
  Prefiltered p;
  Prefilter([](const Dir&, double* rgb) { rgb[0] = rgb[1] = rgb[2] = 2.0; }, p, 1e5);
  for (std::size_t k = 1; k < p.chain.size(); ++k) {
    const int n = p.chain[k].size;
    for (const auto& [a, b] : EdgePairs(n)) {
      EXPECT_NEAR(p.chain[k].Texel(a.face, a.column, a.row)[0], p.chain[k].Texel(b.face, b.column, b.row)[0], 2e-3);
    }
  }
}

TEST(IblSpecular, SameBitsForAnyThreadCount) {
  FloatImage cross;
  std::vector<SourceTexel> texels;
  MakeCross(kSourceSize, SunAndSky(), cross, texels);
  IblSourceCube source;
  ASSERT_TRUE(source.Build(cross, 1));
  for (const Method& method : kMethods) {
    SCOPED_TRACE(method.name);
    std::vector<IblImage> one, many;
    ASSERT_TRUE(IblPrefilterSpecular(source, IblRotationAboutUp(30), kOutputSize, 64, 1, one, {}, method.exactBudget));
    ASSERT_TRUE(IblPrefilterSpecular(source, IblRotationAboutUp(30), kOutputSize, 64, 5, many, {}, method.exactBudget));
    ASSERT_EQ(one.size(), many.size());
    for (std::size_t k = 0; k < one.size(); ++k) {
      EXPECT_EQ(0, std::memcmp(one[k].data.data(), many[k].data.data(), one[k].data.size() * sizeof(float)))
          << "level " << k;
    }
  }
}

// The exported frame: looking along -Z with +Y up and +X to the right shows
// the viewer's first view (theta = 0, phi = 0: world +x, z up, +y to the
// right). Each cross cell gets its own colour; each cube face must show it.
TEST(IblSpecular, FacesShowTheViewersDirectionsUnmirrored) {
  struct Case {
    CrossCell cell;  // the viewer's face
    int face;        // the engine face that must show it
  };
  const Case cases[] = {
      {{1, 1}, 5},  // world +x, in front: -Z
      {{2, 1}, 0},  // world +y, to the right: +X
      {{0, 1}, 1},  // world -y, to the left: -X
      {{1, 0}, 2},  // world +z, up: +Y
      {{1, 2}, 3},  // world -z, down: -Y
      {{1, 3}, 4},  // world -x, behind: +Z
  };
  const int s = 16;
  FloatImage cross;
  cross.Allocate(3 * s, 4 * s);
  for (int y = 0; y < cross.m_height; ++y) {
    for (int x = 0; x < cross.m_width; ++x) {
      float* p = cross.Pixel(y, x);
      p[0] = static_cast<float>(x / s + 1);  // the cell's column and row
      p[1] = static_cast<float>(y / s + 1);
      // Left half of each cell brighter in blue, so a mirrored face shows.
      p[2] = x % s < s / 2 ? 1.0f : 0.0f;
    }
  }
  IblSourceCube source;
  ASSERT_TRUE(source.Build(cross, 2));
  IblImage level0;
  level0.size = s;
  level0.data.assign(3 * 6 * s * s, 0.0f);
  IblResampleLevel(source, IblRotation{}, level0, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "face " << c.face);
    // Each texel centre: whichever cell the README formula says it shows.
    for (int r = 0; r < s; ++r) {
      for (int col = 0; col < s; ++col) {
        const Dir e = TableDirection(c.face, col, r, s);
        const Vec3 w(static_cast<float>(-e.z), static_cast<float>(e.x), static_cast<float>(e.y));
        const CrossPixel px = CrossPixelFromDirection(w, s);
        ASSERT_EQ(px.cell.column, c.cell.column);
        ASSERT_EQ(px.cell.row, c.cell.row);
        const float* t = level0.Texel(c.face, col, r);
        EXPECT_EQ(t[0], c.cell.column + 1);
        EXPECT_EQ(t[1], c.cell.row + 1);
        EXPECT_EQ(t[2], static_cast<int>(px.column) % s < s / 2 ? 1.0f : 0.0f);
      }
    }
  }
}

// --rotate DEG: the view that was at theta = DEG comes to the front, so the
// exported direction w samples the map at w turned by DEG about z.
TEST(IblSpecular, TurnBringsTheViewAtThetaToTheFront) {
  auto f = [](const Dir& e, double* rgb) {
    // Smooth and without symmetry about the vertical axis.
    rgb[0] = 2.0 + e.x + 0.5 * e.y;
    rgb[1] = 2.0 - e.z + 0.3 * e.x * e.y;
    rgb[2] = 2.0 + 0.7 * e.x - 0.4 * e.z;
  };
  FloatImage cross;
  std::vector<SourceTexel> texels;
  MakeCross(kSourceSize, f, cross, texels);
  IblSourceCube source;
  ASSERT_TRUE(source.Build(cross, 2));
  for (double degrees : {0.0, 90.0, -90.0, 180.0, 37.0, 450.0}) {
    SCOPED_TRACE(testing::Message() << degrees << " degrees");
    IblImage out;
    out.size = 16;
    out.data.assign(3 * 6 * 16 * 16, 0.0f);
    IblResampleLevel(source, IblRotationAboutUp(degrees), out, 2);
    const double a = degrees * kPi / 180;
    double worst = 0;
    for (int face = 0; face < 6; ++face) {
      for (int r = 0; r < 16; ++r) {
        for (int c = 0; c < 16; ++c) {
          const Dir e = TableDirection(face, c, r, 16);
          const Dir w{-e.z, e.x, e.y};
          const Dir ws{w.x * std::cos(a) - w.y * std::sin(a), w.x * std::sin(a) + w.y * std::cos(a), w.z};
          double want[3];
          f(Dir{ws.y, ws.z, -ws.x}, want);
          for (int k = 0; k < 3; ++k) worst = std::max(worst, RelativeError(out.Texel(face, c, r)[k], want[k]));
        }
      }
    }
    // The texel is the mean over its area of a smooth map, the reference its
    // value at the centre.
    EXPECT_LE(worst, 0.01);
  }
}

}  // namespace
