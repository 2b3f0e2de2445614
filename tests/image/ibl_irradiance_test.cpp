#include "image/ibl_irradiance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "image/ibl_bright_split.h"
#include "image/ibl_source.h"
#include "tests/image/ibl_reference.h"

namespace {

using namespace ibl_test;

// Faces of 80 texels: the irradiance sums read the 20-texel level below,
// and the reference sums every one of the 80 x 80 x 6 texels.
constexpr int kSourceSize = 80;

std::function<void(const Dir&, double*)> SunAndSky() {
  return [](const Dir& e, double* rgb) {
    SmoothSky(e, rgb);
    const double sun = SunDisc(e, 2.5 * (kPi / 2) / kSourceSize);
    for (int k = 0; k < 3; ++k) rgb[k] += sun;
  };
}

struct Case {
  const char* name;
  std::function<void(const Dir&, double*)> map;
  double rotate;
};

TEST(IblIrradiance, CubeMatchesTheBruteForceSumWithinOnePercent) {
  const Case cases[] = {{"smooth sky", SmoothSky, 0.0}, {"sun and sky", SunAndSky(), 0.0},
                        {"sun and sky turned", SunAndSky(), 70.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FloatImage cross;
    std::vector<SourceTexel> texels;
    MakeCross(kSourceSize, c.map, cross, texels);
    IblSourceCube source;
    ASSERT_TRUE(source.Build(cross, 2));
    ASSERT_EQ(source.Size(IblIrradianceSourceLevel(source)), 20);
    IblBrightSplit split;
    ASSERT_TRUE(split.Build(source, 2));
    IblImage cube;
    IblIrradianceCube(split, IblRotationAboutUp(c.rotate), cube, 2);
    ASSERT_EQ(cube.size, kIblIrradianceSize);
    const double a = c.rotate * kPi / 180;
    double worst = 0;
    // Every third texel keeps the reference quick; all faces and edges are hit.
    for (int f = 0; f < 6; ++f) {
      for (int r = 0; r < cube.size; r += 3) {
        for (int col = 0; col < cube.size; col += 3) {
          const Dir e = TableDirection(f, col, r, cube.size);
          // The exported direction samples the map turned: src = Ry e.
          const Dir src{e.x * std::cos(a) - e.z * std::sin(a), e.y, e.z * std::cos(a) + e.x * std::sin(a)};
          double want[3];
          IrradianceReference(texels, src, want);
          for (int k = 0; k < 3; ++k) worst = std::max(worst, std::fabs(cube.Texel(f, col, r)[k] - want[k]) / want[k]);
        }
      }
    }
    EXPECT_LE(worst, 0.01);
  }
}

TEST(IblIrradiance, UniformEnvironmentGivesItsOwnRadiance) {
  FloatImage cross;
  std::vector<SourceTexel> texels;
  MakeCross(16, [](const Dir&, double* rgb) { rgb[0] = 1, rgb[1] = 2, rgb[2] = 4; }, cross, texels);
  IblSourceCube source;
  ASSERT_TRUE(source.Build(cross, 1));
  IblBrightSplit split;
  ASSERT_TRUE(split.Build(source, 1));
  IblImage cube;
  IblIrradianceCube(split, IblRotation{}, cube, 3);
  // Within 0.05 %: texels of 16-texel faces that straddle a normal's horizon
  // are weighted by their centre's cosine.
  for (std::size_t i = 0; i < cube.data.size(); i += 3) {
    EXPECT_NEAR(cube.data[i], 1, 5e-4);
    EXPECT_NEAR(cube.data[i + 1], 2, 1e-3);
    EXPECT_NEAR(cube.data[i + 2], 4, 2e-3);
  }
  const HarmonicCoefficients sh = IblIrradianceHarmonics(split, IblRotation{});
  // Only the constant term: 4 sqrt(pi) L times Y00's constant 0.282095.
  EXPECT_NEAR(sh.rgb[0][0] * 0.2820948, 1.0, 1e-4);
  for (int k = 1; k < kHarmonicCount; ++k) EXPECT_NEAR(sh.rgb[k][2], 0.0, 1e-4) << k;
}

// The smooth sky has no detail beyond order 2, so the nine coefficients
// evaluated with the basis of sh.txt give the exact cube.
TEST(IblIrradiance, HarmonicsReproduceTheCubeOfAnOrderTwoSky) {
  for (double rotate : {0.0, 125.0}) {
    SCOPED_TRACE(testing::Message() << rotate << " degrees");
    FloatImage cross;
    std::vector<SourceTexel> texels;
    MakeCross(kSourceSize, SmoothSky, cross, texels);
    IblSourceCube source;
    ASSERT_TRUE(source.Build(cross, 2));
    IblBrightSplit split;
    ASSERT_TRUE(split.Build(source, 2));
    IblImage cube;
    IblIrradianceCube(split, IblRotationAboutUp(rotate), cube, 2);
    const HarmonicCoefficients sh = IblIrradianceHarmonics(split, IblRotationAboutUp(rotate));
    double worst = 0;
    for (int f = 0; f < 6; ++f) {
      for (int r = 0; r < cube.size; ++r) {
        for (int c = 0; c < cube.size; ++c) {
          const Dir e = TableDirection(f, c, r, cube.size);
          const double x = e.x, y = e.y, z = e.z;
          // The constants of sh.txt's first line.
          const double basis[9] = {0.282095,         0.488603 * y,     0.488603 * z,
                                   0.488603 * x,     1.092548 * x * y, 1.092548 * y * z,
                                   0.315392 * (3 * z * z - 1), 1.092548 * x * z, 0.546274 * (x * x - y * y)};
          for (int k = 0; k < 3; ++k) {
            double v = 0;
            for (int i = 0; i < 9; ++i) v += sh.rgb[i][k] * basis[i];
            worst = std::max(worst, std::fabs(v - cube.Texel(f, c, r)[k]) / cube.Texel(f, c, r)[k]);
          }
        }
      }
    }
    EXPECT_LE(worst, 0.01);
  }
}

}  // namespace
