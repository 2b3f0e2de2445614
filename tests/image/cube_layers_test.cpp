// Cube-cross encoding into three layer textures, over fake cube surfaces.
#include "image/cube_layers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "core/cube_cross.h"
#include "image/byte_image.h"
#include "image/environment_globals.h"
#include "image/gamma_power.h"
#include "image/layer_quantize.h"
#include "tests/image/fake_surface.h"

namespace {

// Three layer textures (fine, middle, coarse) of one set.
struct LayerSet {
  // Owns the three fakes. The raw pointers in roots stay valid only while the matching cube lives,
  // so code that replaces a cube must also fetch its root again.
  std::unique_ptr<FakeCube> cubes[3];
  IDirectDrawSurface7* roots[3];
  LayerSet(int face, int levels) {
    for (int i = 0; i < 3; ++i) {
      cubes[i] = std::make_unique<FakeCube>(face, face, levels);
      roots[i] = cubes[i]->Root();
    }
  }
  // Checks that references and device contexts balance. The checks are non-fatal, so a leak in one
  // texture does not hide the state of the other two.
  void ExpectAllReleased() {
    for (int i = 0; i < 3; ++i) {
      SCOPED_TRACE("texture " + std::to_string(i + 1));
      EXPECT_EQ(cubes[i]->ExtraReferences(), 0);
      EXPECT_EQ(cubes[i]->OverReleases(), 0);
      EXPECT_EQ(cubes[i]->OpenDCs(), 0);
    }
  }
};

void FillCross(FloatImage& cross, int width, int height, float value) {
  cross.Allocate(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float* p = cross.Pixel(y, x);
      p[0] = p[1] = p[2] = value;
    }
  }
}

// A width x height cross of values drawn uniformly from [0, high).
void FillRandom(FloatImage& cross, int width, int height, unsigned seed, float high) {
  cross.Allocate(width, height);
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> uniform(0.0f, high);
  for (std::size_t i = 0; i < cross.FloatCount(); ++i) cross.m_rows[0][i] = uniform(random);
}

// The expected bytes of the three layers for an encoded value v.
struct LayerBytes {
  int fine, middle, coarse;
};
// Splits v into 16 bits of precision: coarse is the high byte of 65536 * v and fine the low byte.
// Middle is 16 * coarse and saturates at 255 once v reaches 1/16. The casts truncate, so a value a
// hair below a step lands in the step beneath it.
LayerBytes Encode(float v) {
  const int n16 = static_cast<int>(65536.0f * v);
  const int n12 = static_cast<int>(4096.0f * v);
  const int n8 = static_cast<int>(256.0f * v);
  return {n16 & 0xFF, n12 > 255 ? 255 : (n12 & 0xF0), n8 > 255 ? 255 : n8};
}

// A linear value whose gamma encoding is exactly `v` (searched near v^2.2).
float LinearFor(float v) {
  float x = static_cast<float>(std::pow(static_cast<double>(v), 2.2));
  // Steps 200 floats down first, so that the 400 upward steps below cover both sides of the
  // estimate. The estimate alone may encode to a neighbour of v, because both powers are rounded
  // to float.
  for (int i = 0; i < 200; ++i) x = std::nextafter(x, 0.0f);
  for (int i = 0; i < 400; ++i, x = std::nextafter(x, 1.0f)) {
    if (static_cast<float>(std::pow(static_cast<double>(x), kGammaEncode)) == v) return x;
  }
  // Records a failure without leaving the function, so the test goes on with 0 and is still
  // reported as failed.
  ADD_FAILURE() << "no linear value encodes to " << v;
  return 0.0f;
}

// Every texel of every level of every chain of `cube` holds `value`
// in blue, green and red, and 0 in the fourth byte (written by GDI).
void ExpectUniform(FakeCube& cube, int value) {
  // A failed ASSERT leaves only this helper, and the calling test carries on. The loops use one
  // level count for all chains, so the cube must have chains of equal length.
  for (int c = 0; c < FakeCube::kChains; ++c) {
    for (int l = 0; l < cube.Levels(); ++l) {
      FakeSurface* s = cube.Surface(c, l);
      for (int y = 0; y < s->Height(); ++y) {
        for (int x = 0; x < s->Width(); ++x) {
          const BYTE* t = s->Texel(y, x);
          ASSERT_EQ(t[0], value) << "chain " << c << " level " << l << " at " << y << "," << x;
          ASSERT_EQ(t[1], value);
          ASSERT_EQ(t[2], value);
          ASSERT_EQ(t[3], 0);
        }
      }
    }
  }
}

TEST(CubeLayers, ListedValuesEncodeToTheirLayerBytes) {
  struct Case {
    float v;
    // For 0.03, 65536 * v truncates to 1966 = 7 * 256 + 174, and 4096 * v to 122, whose high
    // nibble is 112. For 0.5 the 16-bit value is 32768, so fine is 0, coarse is 128 and middle is
    // saturated.
    int fine, middle, coarse;
  } const cases[] = {{0.03f, 174, 112, 7}, {0.5f, 0, 255, 128}};
  for (const Case& c : cases) {
    SCOPED_TRACE("v = " + std::to_string(c.v));
    FloatImage cross;
    // The input must encode to exactly v. One float below 0.5 would already truncate to 32767 and
    // give fine 255 and coarse 127 instead of 0 and 128.
    FillCross(cross, 12, 16, LinearFor(c.v));
    LayerSet set(4, 3);
    ASSERT_EQ(EncodeCubeLayers(cross, 4, 4, set.roots), CubeLayersResult::Ok);
    // A uniform face stays uniform through every halving.
    ExpectUniform(*set.cubes[0], c.fine);
    ExpectUniform(*set.cubes[1], c.middle);
    ExpectUniform(*set.cubes[2], c.coarse);
    set.ExpectAllReleased();
  }
}

TEST(CubeLayers, MaximumPixelFillsAllThreeLayers) {
  FloatImage cross;
  FillCross(cross, 12, 16, 37.5f);
  // The scale is the reciprocal of the largest value, worked out in double and rounded to float
  // once; 1.0f / 37.5f would not need the cast.
  EXPECT_EQ(NormaliseEnvironment(cross), static_cast<float>(1.0 / 37.5));
  // The clamp keeps the brightest value just below 1. An encoded value of exactly 1 would give
  // 65536, whose low byte is 0, and the fine layer would turn black where the picture is
  // brightest.
  EXPECT_EQ(std::bit_cast<uint32_t>(cross.Pixel(5, 5)[1]), 0x3F7FFFEFu);  // clamped to LayerMaxValue
  LayerSet set(4, 3);
  ASSERT_EQ(EncodeCubeLayers(cross, 4, 4, set.roots), CubeLayersResult::Ok);
  for (auto& cube : set.cubes) ExpectUniform(*cube, 255);
}

TEST(CubeLayers, AllBlackCrossGivesZeroLayers) {
  FloatImage cross;
  FillCross(cross, 12, 16, 0.0f);
  // With a maximum of 0 the reciprocal is plus infinity. It is returned as it is, so a caller that
  // reuses the scale has to expect it.
  EXPECT_EQ(NormaliseEnvironment(cross), std::numeric_limits<float>::infinity());
  EXPECT_EQ(cross.Pixel(3, 7)[0], 0.0f);  // 0 * inf is NaN, which the clamp makes 0
  LayerSet set(4, 3);
  ASSERT_EQ(EncodeCubeLayers(cross, 4, 4, set.roots), CubeLayersResult::Ok);
  for (auto& cube : set.cubes) ExpectUniform(*cube, 0);
}

TEST(CubeLayers, BrightPixelInAnUnusedCellDarkensTheMap) {
  FloatImage cross;
  FillCross(cross, 12, 16, 1.0f);
  cross.Pixel(0, 0)[2] = 4.0f;  // cell (0, 0) holds no face
  // The maximum is taken over the whole picture, not just over the six face cells, so the 4.0 in
  // the corner sets the scale to 1 / 4.
  EXPECT_EQ(NormaliseEnvironment(cross), 0.25f);
  EXPECT_EQ(cross.Pixel(8, 5)[0], 0.25f);
}

TEST(CubeLayers, NormalisingInBandsGivesTheResultOfOnePass) {
  // 256 x 1024 gives four bands of 256 rows. A NaN never raises a maximum and
  // one in the first pixel keeps it NaN; a NaN opening a later band must not
  // hide that band's maximum; -0 before +0 keeps its sign (1 / -0 = -inf).
  struct Case {
    const char* name;
    int nanRow;       // row whose first pixel is NaN, -1 for none
    bool blackWithNegativeZero;
  } const cases[] = {{"random", -1, false}, {"NaN opening band 2", 512, false},
                     {"NaN in the first pixel", 0, false}, {"black, -0 first", -1, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FloatImage one, four;
    one.Allocate(256, 1024);
    std::mt19937 random(5);
    std::uniform_real_distribution<float> uniform(0.0f, 8.0f);
    // Walks the image as one block from the first row, which needs the rows to lie next to each
    // other without gaps.
    float* values = one.m_rows[0];
    for (size_t i = 0; i < one.FloatCount(); ++i) values[i] = c.blackWithNegativeZero ? 0.0f : uniform(random);
    if (c.blackWithNegativeZero) values[0] = -0.0f;
    if (c.nanRow >= 0) one.Pixel(c.nanRow, 0)[1] = std::numeric_limits<float>::quiet_NaN();
    // For the band starting at row 512 this is row 519, still inside the same band. 20 lies above
    // the random range, which ends at 8, so losing it changes the scale visibly.
    if (c.nanRow > 0) one.Pixel(c.nanRow + 7, 3)[1] = 20.0f;  // the largest value, after the NaN
    four.Allocate(256, 1024);
    // The copy has to be made before the first call, since normalising rewrites the image in
    // place.
    std::copy(values, values + one.FloatCount(), four.m_rows[0]);
    const float scaleOne = NormaliseEnvironment(one, 1);
    const float scaleFour = NormaliseEnvironment(four, 4);
    // Compares bits because a NaN never equals itself, and the case with NaN in the first pixel is
    // meant to return one from both runs.
    EXPECT_EQ(std::bit_cast<uint32_t>(scaleOne), std::bit_cast<uint32_t>(scaleFour));
    if (c.nanRow > 0) {
      EXPECT_EQ(scaleOne, 1.0f / 20.0f);
    }
    if (c.blackWithNegativeZero) {
      EXPECT_EQ(scaleOne, -std::numeric_limits<float>::infinity());
    }
    // A byte comparison also tells -0 from +0 and accepts equal NaN patterns, which a float
    // comparison would not.
    EXPECT_EQ(std::memcmp(one.m_rows[0], four.m_rows[0], one.FloatCount() * sizeof(float)), 0);
  }
}

TEST(CubeLayers, ConvertedCrossNormalisesItsFacesAloneWithTheBitsOfAWholePass) {
  // A 3 : 4 cross with +0 in its unused cells, as a panorama's conversion
  // leaves it, and special values in the faces (on an odd face size, so that
  // rows end on the one-by-one path): the bits of the whole pass. A marker
  // put in the unused cells afterwards shows that they were never written.
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), -1.0f, -0.0f, 0.0f, 1e-40f, 0.37f, 2.5f};
  for (const int threads : {1, 3}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    const int n = 37;
    FloatImage whole, faces;
    whole.AllocateZeroed(3 * n, 4 * n);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(specials)) - 1);
    for (int y = 0; y < 4 * n; ++y)
      for (int x = 0; x < 3 * n; ++x)
        if (CrossCellHoldsFace(x / n, y / n))
          for (int c = 0; c < 3; ++c) whole.Pixel(y, x)[c] = specials[pick(random)];
    whole.Pixel(3 * n + 5, n + 2)[1] = 9.0f;  // the largest finite value, in the bottom cell
    faces.Allocate(3 * n, 4 * n);
    std::copy(whole.m_rows[0], whole.m_rows[0] + whole.FloatCount(), faces.m_rows[0]);
    const std::array<float, 3> maxima = whole.ChannelMax(0, 0, whole.m_width - 1, whole.m_height - 1);
    const float scale = NormaliseEnvironment(whole, maxima, threads);
    for (int y = 0; y < 4 * n; ++y)
      for (int x = 0; x < 3 * n; ++x)
        if (!CrossCellHoldsFace(x / n, y / n)) faces.Pixel(y, x)[2] = 7.0f;
    EXPECT_EQ(std::bit_cast<uint32_t>(NormaliseConvertedCross(faces, maxima, threads)),
              std::bit_cast<uint32_t>(scale));
    for (int y = 0; y < 4 * n; ++y)
      for (int x = 0; x < 3 * n; ++x) {
        const bool face = CrossCellHoldsFace(x / n, y / n);
        for (int c = 0; c < 3; ++c) {
          const float expected = face || c != 2 ? whole.Pixel(y, x)[c] : 7.0f;
          ASSERT_EQ(std::bit_cast<uint32_t>(faces.Pixel(y, x)[c]), std::bit_cast<uint32_t>(expected))
              << x << "," << y << " channel " << c;
        }
      }
  }
}

TEST(CubeLayers, ConvertedCrossOfAnotherShapeIsNormalisedWhole) {
  FloatImage image;
  FillCross(image, 12, 15, 2.0f);
  image.Pixel(0, 0)[0] = -3.0f;
  EXPECT_EQ(NormaliseConvertedCross(image, {4.0f, 4.0f, 4.0f}), 0.25f);
  EXPECT_EQ(image.Pixel(0, 0)[0], 0.0f);
  EXPECT_EQ(image.Pixel(14, 11)[2], 0.5f);
  EXPECT_EQ(image.Pixel(0, 11)[1], 0.5f);  // an unused cell of a cross
}

TEST(CubeLayers, TintIsScaleThenClampValueByValue) {
  // Every special value in every channel position, on an odd width so that
  // the last pixels take the one-by-one path: the bits of ScaleChannels then
  // Clamp(0, LayerMaxValue), -0 kept, NaN and negatives to +0.
  const float inf = std::numeric_limits<float>::infinity();
  const float specials[] = {std::numeric_limits<float>::quiet_NaN(), -1.0f, -0.0f, 0.0f, 1e-40f, LayerMaxValue,
                            1.0f, inf, -inf, 3e38f, 0.37f, 2.5f, -1e-40f};
  FloatImage image, expected;
  image.Allocate(7, 5);
  std::mt19937 random(3);
  std::uniform_int_distribution<int> pick(0, static_cast<int>(std::size(specials)) - 1);
  for (std::size_t i = 0; i < image.FloatCount(); ++i) image.m_rows[0][i] = specials[pick(random)];
  expected.Allocate(7, 5);
  std::copy(image.m_rows[0], image.m_rows[0] + image.FloatCount(), expected.m_rows[0]);
  TintDiffuseMap(image, 0.75f, 1.0f, 2.0f, 0.0f);
  expected.ScaleChannels(0.75f * 1.0f, 0.75f * 2.0f, 0.75f * 0.0f);
  expected.Clamp(0.0f, LayerMaxValue);
  for (std::size_t i = 0; i < image.FloatCount(); ++i) {
    ASSERT_EQ(std::bit_cast<uint32_t>(image.m_rows[0][i]), std::bit_cast<uint32_t>(expected.m_rows[0][i])) << i;
  }
}

TEST(CubeLayers, TintPutsTheDiffuseMapOnTheEnvironmentScale) {
  FloatImage cross;
  FillCross(cross, 12, 16, 2.0f);
  TintDiffuseMap(cross, 0.3f, 1.0f, 0.0f, 0.5f);
  // Exact comparison works here because the factors other than 0.3f are 0 or powers of two, so the
  // products are not rounded.
  EXPECT_EQ(cross.Pixel(2, 2)[0], 2.0f * 0.3f);
  EXPECT_EQ(cross.Pixel(2, 2)[1], 0.0f);
  EXPECT_EQ(cross.Pixel(2, 2)[2], 2.0f * (0.3f * 0.5f));
  // Beyond the environment's maximum: LayerMaxValue.
  TintDiffuseMap(cross, 10.0f, 1.0f, 1.0f, 1.0f);
  // The first tint left about 0.6 in red, and ten times that is 6, far above the limit. The call
  // works on the already tinted image, not on the original 2.0.
  EXPECT_EQ(cross.Pixel(2, 2)[0], LayerMaxValue);
  // Red tint only: the green and blue layers are zero everywhere.
  FillCross(cross, 12, 16, 0.7f);
  TintDiffuseMap(cross, 1.0f, 1.0f, 0.0f, 0.0f);
  LayerSet set(4, 3);
  ASSERT_EQ(EncodeCubeLayers(cross, 4, 4, set.roots), CubeLayersResult::Ok);
  for (auto& cube : set.cubes) {
    for (int c = 0; c < FakeCube::kChains; ++c) {
      for (int l = 0; l < 3; ++l) {
        const BYTE* t = cube->Surface(c, l)->Texel(0, 0);
        EXPECT_EQ(t[0], 0);
        EXPECT_EQ(t[1], 0);
      }
    }
  }
  // Byte 2 is red. It is compared in the coarse layer only, where a step is 1/256 wide and a
  // last-bit difference in the power hardly matters.
  EXPECT_EQ(set.cubes[2]->Surface(3, 1)->Texel(1, 0)[2], Encode(static_cast<float>(std::pow(0.7, kGammaEncode))).coarse);
}

// Each pixel of a face cell carries its own id in the coarse layer: red id,
// green 200 - id, blue 7 + id / 2, so that transposes, mirrors and channel
// swaps show. Cells without a face carry id 250.
constexpr int kS = 4;
// The table is indexed by row first although the arguments come column first. The numbers are this
// test's own cell order, not chain numbers: column 1, row 1 gives 2.
int CellIndex(int column, int row) {
  const int cells[4][3] = {{-1, 0, -1}, {1, 2, 3}, {-1, 4, -1}, {-1, 5, -1}};
  return cells[row][column];
}
// Face ids run from 1 to 96, as in cell 5, row 3, column 3: 80 + 12 + 3 + 1. The 16 is kS * kS, so
// a larger kS without a larger factor would make cells share ids.
int PixelId(int cell, int row, int column) { return cell < 0 ? 250 : 16 * cell + kS * row + column + 1; }
// A linear value that encodes to the middle of coarse step `byte`.
float Level(int byte) { return static_cast<float>(std::pow((byte + 0.5) / 256.0, kGammaDecode)); }

TEST(CubeLayers, FacesAreTurnedAsTheNetTableSays) {
  FloatImage cross;
  cross.Allocate(3 * kS, 4 * kS);
  for (int y = 0; y < 4 * kS; ++y) {
    for (int x = 0; x < 3 * kS; ++x) {
      // Division picks the cell and the remainder the pixel inside it: x = 6, y = 5 is cell column
      // 1, row 1, pixel row 1, column 2, with id 2 * 16 + 4 + 2 + 1 = 39.
      const int id = PixelId(CellIndex(x / kS, y / kS), y % kS, x % kS);
      float* p = cross.Pixel(y, x);
      p[0] = Level(id);
      p[1] = Level(200 - id);
      p[2] = Level(7 + id / 2);
    }
  }
  // One level only, because halving would average neighbouring ids and the result would no longer
  // name a source pixel.
  LayerSet set(kS, 1);
  ASSERT_EQ(EncodeCubeLayers(cross, kS, kS, set.roots), CubeLayersResult::Ok);
  struct Face {
    int chain;
    const char* name;
    int column, row;  // cell
  } const faces[] = {{0, "+X root chain", 0, 1}, {1, "+X attached chain", 0, 1}, {2, "-X", 2, 1},
                     {3, "+Y", 1, 3},           {4, "-Y", 1, 1},                {5, "+Z", 1, 0},
                     {6, "-Z", 1, 2}};
  for (const Face& f : faces) {
    SCOPED_TRACE(f.name);
    FakeSurface* surface = set.cubes[2]->Surface(f.chain, 0);
    for (int s = 0; s < kS; ++s) {
      for (int t = 0; t < kS; ++t) {
        int i = 0, j = 0;  // the cell pixel (row, column) expected at surface (s, t)
        switch (f.chain) {
          case 0:
          // A plain transpose, the same for the root chain and the attached +X chain. Surface row
          // 0, column 3 shows cell pixel (3, 0), whose id is 16 + 12 + 0 + 1 = 29.
          case 1: i = t, j = s; break;
          // A transpose across the other diagonal: the surface's first texel shows the cell's last
          // pixel (3, 3), id 48 + 12 + 3 + 1 = 64.
          case 2: i = kS - 1 - t, j = kS - 1 - s; break;
          // The -Z image is not turned at all; the row reversal comes from storing the image's
          // last row as surface row 0. Every other face has that reversal combined with its own
          // turns.
          case 6: i = kS - 1 - s, j = t; break;
          // Shared by +Y, -Y and +Z, which are mirrored left to right on the surface. For +Y the
          // first texel shows pixel (0, 3) of cell 5, id 84.
          default: i = s, j = kS - 1 - t; break;
        }
        const int id = PixelId(CellIndex(f.column, f.row), i, j);
        const BYTE* texel = surface->Texel(s, t);
        ASSERT_EQ(texel[2], id) << "surface row " << s << " column " << t;
        ASSERT_EQ(texel[1], 200 - id);
        ASSERT_EQ(texel[0], 7 + id / 2);
      }
    }
  }
}

TEST(CubeLayers, LevelsAreLinearMeansOfTheLevelAbove) {
  // One face of 2 x 2 with two levels: level 1 is the gamma encoding of the
  // mean of the four linear values recovered from the encoded level 0.
  FloatImage cross;
  FillRandom(cross, 6, 8, 7, 0.9f);
  LayerSet set(2, 2);
  ASSERT_EQ(EncodeCubeLayers(cross, 2, 2, set.roots), CubeLayersResult::Ok);
  FloatImage face;
  face.CopyRegion(cross, 2, 4, 2, 2);  // -Z: no turns
  face.Power(kGammaEncode);
  face.Power(kGammaDecode);
  face.DownsampleSum2x();
  face.Scale(0.25f);
  face.Power(kGammaEncode);
  for (int ch = 0; ch < 3; ++ch) {
    const LayerBytes expected = Encode(face.Pixel(0, 0)[ch]);
    EXPECT_EQ(set.cubes[0]->Surface(6, 1)->Texel(0, 0)[2 - ch], expected.fine);
    EXPECT_EQ(set.cubes[1]->Surface(6, 1)->Texel(0, 0)[2 - ch], expected.middle);
    EXPECT_EQ(set.cubes[2]->Surface(6, 1)->Texel(0, 0)[2 - ch], expected.coarse);
  }
}

// The layers of one face level by level, worked step by step on whole
// images, as the encoding is defined.
struct ChainReference {
  FloatImage face;
  ChainReference(const FloatImage& cross, int size, const CubeFaceStep& step) {
    face.CopyRegion(cross, step.column * size, step.row * size, size, size);
    if (step.rotate90) face.Rotate90();
    if (step.flipVertical) face.FlipVertical();
    if (step.flipHorizontal) face.FlipHorizontal();
    face.Power(kGammaEncode);
  }
  void Halve() {
    face.Power(kGammaDecode);
    face.DownsampleSum2x();
    face.Scale(0.25f);
    face.Power(kGammaEncode);
  }
  // Surface texel (s, t) of the layer: the bottom-up layer row drawn 1:1.
  void Expect(FakeSurface* surface, float scale, unsigned mask, bool wrapped) {
    ByteImage bytes;
    if (wrapped) {
      QuantizeLayerWrapped(face, bytes, scale, mask);
    } else {
      QuantizeLayer(face, bytes, scale, mask);
    }
    ASSERT_EQ(surface->Width(), bytes.m_width);
    for (int s = 0; s < surface->Height(); ++s) {
      const BYTE* row = bytes.m_rows[bytes.m_height - 1 - s];
      for (int t = 0; t < surface->Width(); ++t) {
        const BYTE* texel = surface->Texel(s, t);
        ASSERT_TRUE(texel[0] == row[3 * t] && texel[1] == row[3 * t + 1] && texel[2] == row[3 * t + 2] && texel[3] == 0)
            << "texel " << s << "," << t;
      }
    }
  }
  // The fine, middle and coarse layers of level l of chain c.
  void ExpectLevel(LayerSet& set, int c, int l) {
    Expect(set.cubes[0]->Surface(c, l), 256.0f, 0xFF, true);
    Expect(set.cubes[1]->Surface(c, l), 16.0f, 0xF0, false);
    Expect(set.cubes[2]->Surface(c, l), 1.0f, 0xFF, false);
  }
};

TEST(CubeLayers, EveryTexelIsTheStepByStepEncodingOfItsFace) {
  // Odd levels (70, 35, 17, 8, 4) drop a row and a column when halved, and
  // the larger ones are drawn in several bands of rows; the values cover the
  // whole normalised range, exact zeros and the maximum.
  constexpr int kFace = 70;
  FloatImage cross;
  cross.Allocate(3 * kFace, 4 * kFace);
  std::mt19937 random(5);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  for (std::size_t i = 0; i < cross.FloatCount(); ++i) {
    const float u = uniform(random);
    cross.m_rows[0][i] = u < 0.05f ? 0.0f : u * u * u * 3.0f;
  }
  NormaliseEnvironment(cross);
  for (int threads : {1, 3}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    LayerSet set(kFace, 5);
    ASSERT_EQ(EncodeCubeLayers(cross, kFace, kFace, set.roots, threads), CubeLayersResult::Ok);
    for (int c = 0; c < FakeCube::kChains; ++c) {
      ChainReference reference(cross, kFace, kCubeFaceSteps[c]);
      for (int l = 0; l < 5; ++l) {
        SCOPED_TRACE("chain " + std::to_string(c) + " level " + std::to_string(l));
        if (l > 0) reference.Halve();
        reference.ExpectLevel(set, c, l);
      }
    }
    set.ExpectAllReleased();
  }
}

TEST(CubeLayers, ALevelNoSmallerThanTheTopOneGetsTheTopOneAgain) {
  // 1 x 1 faces with three levels (a device keeps every level at 1 x 1):
  // nothing is halved, every level is the top level's encoding.
  FloatImage cross;
  FillRandom(cross, 3, 4, 3, 1.0f);
  LayerSet set(1, 3);
  ASSERT_EQ(EncodeCubeLayers(cross, 1, 1, set.roots), CubeLayersResult::Ok);
  for (int c = 0; c < FakeCube::kChains; ++c) {
    ChainReference reference(cross, 1, kCubeFaceSteps[c]);
    for (int l = 0; l < 3; ++l) {
      SCOPED_TRACE("chain " + std::to_string(c) + " level " + std::to_string(l));
      reference.ExpectLevel(set, c, l);
    }
  }
  set.ExpectAllReleased();
}

TEST(CubeLayers, EveryLevelOfEveryFaceOfAllThreeTexturesIsWritten) {
  FloatImage cross;
  FillCross(cross, 768, 1024, 0.2f);
  LayerSet set(256, 9);
  ASSERT_EQ(EncodeCubeLayers(cross, 256, 256, set.roots), CubeLayersResult::Ok);
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < FakeCube::kChains; ++c) {
      for (int l = 0; l < 9; ++l) {
        FakeSurface* s = set.cubes[i]->Surface(c, l);
        ASSERT_GE(s->DrawCalls(), 1) << "texture " << i << " chain " << c << " level " << l;
        // Surfaces start as 0xCD bytes; GDI writes a zero fourth byte.
        for (int y = 0; y < s->Height(); ++y) {
          for (int x = 0; x < s->Width(); ++x) {
            ASSERT_EQ(s->Texel(y, x)[3], 0) << "texture " << i << " chain " << c << " level " << l << " at " << y
                                            << "," << x;
          }
        }
      }
    }
  }
  set.ExpectAllReleased();
}

TEST(CubeLayers, ExtraColumnsAndRowsAreNotRead) {
  FloatImage cross;
  FillCross(cross, 770, 1026, 0.1f);
  // Marks just the two spare columns and rows with a much brighter red, so reading one of them
  // would break the uniform result.
  for (int y = 0; y < 1026; ++y)
    for (int x = 0; x < 770; ++x)
      if (x >= 768 || y >= 1024) cross.Pixel(y, x)[0] = 0.9f;
  int faceW = 0, faceH = 0;
  ASSERT_EQ(CubeCrossFaceSize(cross, &faceW, &faceH), CubeLayersResult::Ok);
  // 770 / 3 and 1026 / 4 both truncate to 256, so the remainders of 2 are left over at the right
  // and bottom.
  EXPECT_EQ(faceW, 256);
  EXPECT_EQ(faceH, 256);
  LayerSet set(256, 9);
  ASSERT_EQ(EncodeCubeLayers(cross, faceW, faceH, set.roots), CubeLayersResult::Ok);
  const float v = static_cast<float>(std::pow(0.1, kGammaEncode));
  ExpectUniform(*set.cubes[2], Encode(v).coarse);
  // The fine layer is the strict check: a change of 1/65536 in the encoded value already alters
  // its byte.
  ExpectUniform(*set.cubes[0], Encode(v).fine);
}

TEST(CubeLayers, BytesDoNotDependOnTheThreadCount) {
  FloatImage cross;
  cross.Allocate(48, 64);
  std::mt19937 random(11);
  std::uniform_real_distribution<float> uniform(0.0f, 1.0f);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 48; ++x)
      for (int ch = 0; ch < 3; ++ch) cross.Pixel(y, x)[ch] = uniform(random) * uniform(random);
  NormaliseEnvironment(cross);
  LayerSet one(16, 5), two(16, 5), seven(16, 5);
  // All three runs read the same image, so the comparison also depends on encoding leaving the
  // cross unchanged.
  ASSERT_EQ(EncodeCubeLayers(cross, 16, 16, one.roots, 1), CubeLayersResult::Ok);
  ASSERT_EQ(EncodeCubeLayers(cross, 16, 16, two.roots, 2), CubeLayersResult::Ok);
  ASSERT_EQ(EncodeCubeLayers(cross, 16, 16, seven.roots, 7), CubeLayersResult::Ok);
  for (int i = 0; i < 3; ++i) {
    for (int c = 0; c < FakeCube::kChains; ++c) {
      for (int l = 0; l < 5; ++l) {
        FakeSurface* a = one.cubes[i]->Surface(c, l);
        // Takes whole rows by pitch, so the fourth bytes and any row padding are compared along
        // with the colours.
        const std::vector<BYTE> expected(a->Texel(0, 0), a->Texel(0, 0) + a->Pitch() * a->Height());
        for (LayerSet* other : {&two, &seven}) {
          FakeSurface* b = other->cubes[i]->Surface(c, l);
          ASSERT_EQ(std::vector<BYTE>(b->Texel(0, 0), b->Texel(0, 0) + b->Pitch() * b->Height()), expected)
              << "texture " << i << " chain " << c << " level " << l;
        }
      }
    }
  }
  one.ExpectAllReleased();
  two.ExpectAllReleased();
  seven.ExpectAllReleased();
}

TEST(CubeLayers, MissingFaceStopsWithTheTexturesMessage) {
  const char* const messages[3] = {"Error getting cube map sub-texture", "Error getting cube map sub-texture 2",
                                   "Error getting cube map sub-texture 3"};
  FloatImage cross;
  FillCross(cross, 12, 16, 0.3f);
  for (int texture = 0; texture < 3; ++texture) {
    // Starts at 1 because step 0 is the root's own chain, which is not fetched as an attached face
    // and so cannot be missing.
    for (int failStep = 1; failStep < kCubeFaceStepCount; ++failStep) {
      for (int threads : {1, 3}) {
        SCOPED_TRACE("texture " + std::to_string(texture + 1) + ", step " + std::to_string(failStep) +
                     ", threads " + std::to_string(threads));
        LayerSet set(4, 3);
        set.cubes[texture]->FailFace(kCubeFaceSteps[failStep].faceFlag);
        const CubeLayersResult result = EncodeCubeLayers(cross, 4, 4, set.roots, threads);
        ASSERT_NE(CubeLayersMessage(result), nullptr);
        EXPECT_STREQ(CubeLayersMessage(result), messages[texture]);
        // The steps before the missing face are written, the others are not.
        for (int i = 0; i < 3; ++i) {
          for (int step = 0; step < kCubeFaceStepCount; ++step) {
            for (int l = 0; l < 3; ++l) {
              // The expectation is the same for all three textures: the faces of a step are all
              // obtained before any is drawn. If only the third texture lacks the face, the first
              // two stay unwritten at that step too, with one thread or three.
              EXPECT_EQ(set.cubes[i]->Surface(step, l)->DrawCalls(), step < failStep ? 1 : 0)
                  << "texture " << i << " step " << step << " level " << l;
            }
          }
        }
        // Surfaces already obtained for the failing step have to be given back on the error path
        // as well.
        set.ExpectAllReleased();
      }
    }
  }
}

TEST(CubeLayers, MissingTextureIsReportedAndNothingWritten) {
  FloatImage cross;
  FillCross(cross, 12, 16, 0.3f);
  LayerSet set(4, 3);
  // A separate array keeps the set intact, so its release check still covers all three cubes.
  IDirectDrawSurface7* roots[3] = {set.roots[0], set.roots[1], nullptr};
  EXPECT_EQ(EncodeCubeLayers(cross, 4, 4, roots), CubeLayersResult::SubTextureMissing3);
  EXPECT_EQ(set.cubes[0]->Surface(0, 0)->DrawCalls(), 0);
  set.ExpectAllReleased();
}

TEST(CubeLayers, FailedGetDCLeavesThatLayerAndTheWalkGoesOn) {
  FloatImage cross;
  FillCross(cross, 12, 16, 0.3f);
  LayerSet set(4, 3);
  // Only the middle texture's -Y chain fails, at level 1. The checks below look at the level
  // beneath it and at the same level of the other two textures.
  set.cubes[1]->FailGetDC(4, 1);
  ASSERT_EQ(EncodeCubeLayers(cross, 4, 4, set.roots), CubeLayersResult::Ok);
  EXPECT_EQ(set.cubes[1]->Surface(4, 1)->DrawCalls(), 0);
  // 0xCD is what this texel holds while nothing has been drawn on it.
  EXPECT_EQ(set.cubes[1]->Surface(4, 1)->Texel(0, 0)[0], 0xCD);
  EXPECT_EQ(set.cubes[1]->Surface(4, 2)->DrawCalls(), 1);
  EXPECT_EQ(set.cubes[0]->Surface(4, 1)->DrawCalls(), 1);
  EXPECT_EQ(set.cubes[2]->Surface(4, 1)->DrawCalls(), 1);
  set.ExpectAllReleased();
}

TEST(CubeLayers, WalkEndsWhenTheThirdTextureHasNoNextLevel) {
  FloatImage cross;
  FillCross(cross, 12, 16, 0.3f);
  for (int texture = 0; texture < 3; ++texture) {
    SCOPED_TRACE("texture " + std::to_string(texture + 1));
    LayerSet set(4, 3);
    set.cubes[texture]->FailNextLevel(3, 0);  // +Y: no level 1
    ASSERT_EQ(EncodeCubeLayers(cross, 4, 4, set.roots), CubeLayersResult::Ok);
    // The third texture's advance decides; a failed advance of the first ends
    // the walk too, since its levels give the sizes.
    const bool stops = texture != 1;
    EXPECT_EQ(set.cubes[2]->Surface(3, 1)->DrawCalls(), stops ? 0 : 1);
    // Holds in all three rounds: either the walk has ended, or the second texture is the one
    // without a level 1.
    EXPECT_EQ(set.cubes[1]->Surface(3, 1)->DrawCalls(), 0);
    // The next face is complete down to its last level, so an early end is confined to the face
    // where it happened.
    EXPECT_EQ(set.cubes[2]->Surface(4, 2)->DrawCalls(), 1);
    set.ExpectAllReleased();
  }
}

TEST(CubeLayers, TexturesOfAnotherSizeAreStretched) {
  // The device gave 8 x 8 faces for a 4 x 4 request: cells are still cut at
  // 4 x 4, and each level is stretched onto its surface.
  FloatImage cross;
  FillCross(cross, 12, 16, 0.3f);
  // Four levels of 8, 4, 2 and 1 against cells that start at 4. With a uniform picture the stretch
  // cannot change the colour, so this checks that each surface is fully covered.
  LayerSet set(8, 4);
  ASSERT_EQ(EncodeCubeLayers(cross, 4, 4, set.roots), CubeLayersResult::Ok);
  ExpectUniform(*set.cubes[2], Encode(static_cast<float>(std::pow(0.3, kGammaEncode))).coarse);
  set.ExpectAllReleased();
}

TEST(CubeLayers, AttachedPositiveXChainOfAnotherSizeIsEncodedOnItsOwn) {
  // Steps 0 and 1 share their cell. When the attached +X chain has its own
  // sizes (4 x 4, three levels, against 8 x 8 and four), it must get what it
  // would get alone: compare with sets whose chains all have one of the sizes.
  FloatImage cross;
  FillRandom(cross, 24, 32, 13, 0.99f);
  LayerSet mixed(8, 4), large(8, 4), small(4, 3);
  for (int i = 0; i < 3; ++i) {
    mixed.cubes[i] = std::make_unique<FakeCube>(8, 8, 4, 0, 4);
    mixed.roots[i] = mixed.cubes[i]->Root();
  }
  ASSERT_EQ(EncodeCubeLayers(cross, 8, 8, mixed.roots), CubeLayersResult::Ok);
  ASSERT_EQ(EncodeCubeLayers(cross, 8, 8, large.roots), CubeLayersResult::Ok);
  ASSERT_EQ(EncodeCubeLayers(cross, 8, 8, small.roots), CubeLayersResult::Ok);
  auto bytesOf = [](FakeSurface* s) { return std::vector<BYTE>(s->Texel(0, 0), s->Texel(0, 0) + s->Pitch() * s->Height()); };
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(mixed.cubes[i]->ChainLevels(1), 3);
    for (int l = 0; l < 4; ++l) {
      SCOPED_TRACE("texture " + std::to_string(i) + " level " + std::to_string(l));
      EXPECT_EQ(bytesOf(mixed.cubes[i]->Surface(0, l)), bytesOf(large.cubes[i]->Surface(0, l)));
      if (l < 3) {
        EXPECT_EQ(bytesOf(mixed.cubes[i]->Surface(1, l)), bytesOf(small.cubes[i]->Surface(1, l)));
      }
    }
  }
  mixed.ExpectAllReleased();
}

TEST(CubeLayers, CrossTooSmallIsRefusedBeforeAnySurfaceIsTouched) {
  struct Case {
    int width, height;
  } const cases[] = {{2, 8}, {9, 3}, {0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height));
    FloatImage cross;
    FillCross(cross, c.width, c.height, 0.5f);
    int faceW = -1, faceH = -1;
    // 2 / 3, 3 / 4 and 0 each truncate to a face side of 0, so one side that is too short is
    // enough to refuse.
    EXPECT_EQ(CubeCrossFaceSize(cross, &faceW, &faceH), CubeLayersResult::CrossTooSmall);
    LayerSet set(4, 3);
    // Uses whatever the failed size query left in the two variables, so the encoder has to check
    // the sizes itself.
    EXPECT_EQ(EncodeCubeLayers(cross, faceW, faceH, set.roots), CubeLayersResult::CrossTooSmall);
    set.ExpectAllReleased();
  }
  FloatImage cross;
  FillCross(cross, 12, 16, 0.5f);
  LayerSet set(4, 3);
  // Cells larger than the cross holds.
  EXPECT_EQ(EncodeCubeLayers(cross, 5, 4, set.roots), CubeLayersResult::CrossTooSmall);
  EXPECT_STREQ(CubeLayersMessage(CubeLayersResult::CrossTooSmall),
               "Cannot Load File: the picture is too small for a cube cross");
  // Success has no text, so a caller can tell by the null pointer that there is nothing to show.
  EXPECT_EQ(CubeLayersMessage(CubeLayersResult::Ok), nullptr);
  set.ExpectAllReleased();
}

// A surface that only records the order of its releases.
class OrderSurface final : public IDirectDrawSurface7 {
 public:
  OrderSurface(int id, std::vector<int>* log) : m_id(id), m_log(log) {}
  ULONG AddRef() override { return 2; }
  // Logs the call and never reports 0. The objects live on the test's stack and must not delete
  // themselves.
  ULONG Release() override {
    m_log->push_back(m_id);
    return 1;
  }
  HRESULT GetAttachedSurface(DDSCAPS2*, IDirectDrawSurface7**) override { return DDERR_NOTFOUND; }
  HRESULT GetSurfaceDesc(DDSURFACEDESC2*) override { return DD_OK; }
  HRESULT Lock(RECT*, DDSURFACEDESC2*, DWORD, void*) override { return DDERR_GENERIC; }
  HRESULT Unlock(RECT*) override { return DD_OK; }
  HRESULT GetDC(HDC*) override { return DDERR_NODC; }
  HRESULT ReleaseDC(HDC) override { return DD_OK; }

 private:
  int m_id;
  std::vector<int>* m_log;
};

TEST(EnvironmentGlobals, StartEmptyAndReleaseInTheCloseOrder) {
  // These are process-wide globals, so the check holds only if earlier tests in the same program
  // leave them empty.
  EXPECT_EQ(g_environmentImage.m_rows, nullptr);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g_specularLayers[i], nullptr);
    EXPECT_EQ(g_diffuseLayers[i], nullptr);
  }
  std::vector<int> log;
  OrderSurface s0(0, &log), s1(1, &log), s2(2, &log), d0(10, &log), d2(12, &log);
  g_specularLayers[0] = &s0;
  g_specularLayers[1] = &s1;
  g_specularLayers[2] = &s2;
  g_diffuseLayers[0] = &d0;
  g_diffuseLayers[2] = &d2;  // a null slot is skipped
  // The order is the specular set and then the diffuse set, each by rising index; the ids from 10
  // upward keep the sets apart in the log.
  ReleaseAllLayerSetsOnClose();
  EXPECT_EQ(log, (std::vector<int>{0, 1, 2, 10, 12}));
  EXPECT_EQ(g_specularLayers[1], &s1);  // the close handler does not clear
  log.clear();
  // The slots still hold their pointers, so the same surfaces are released a second time. That
  // works here because the fake only logs and keeps no count; passing true also empties the slots.
  ReleaseLayerSet(g_diffuseLayers, true);
  EXPECT_EQ(log, (std::vector<int>{10, 12}));
  EXPECT_EQ(g_diffuseLayers[0], nullptr);
  EXPECT_EQ(g_diffuseLayers[2], nullptr);
  // Clears the last pointers to this test's local surfaces before they go out of scope.
  ReleaseLayerSet(g_specularLayers, true);
  for (IDirectDrawSurface7* s : g_specularLayers) EXPECT_EQ(s, nullptr);
}

}  // namespace
