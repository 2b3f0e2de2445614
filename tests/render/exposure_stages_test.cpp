// Exposure stages: the viewer's own set-up on a real device is recognised as
// the exposure program and shows the decoded value times the exposure; the
// ladder edges; what the set-up writes, whatever the previous state.
#include "render/exposure_stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "platform/d3d/device.h"
#include "platform/d3d/exposure_pattern.h"
#include "render/filter_settings.h"
#include "tests/platform/d3d/render_fixture.h"
#include "tests/render/call_log_device.h"

namespace {

using d3dtest::RenderFixture;

// The layer encoding of a value v in [0, 1).
int Fine(float v) { return static_cast<int>(65536.0f * v) & 0xFF; }
int Middle(float v) {
  const int n = static_cast<int>(4096.0f * v);
  return n > 255 ? 255 : (n & 0xF0);
}
int Coarse(float v) {
  const int n = static_cast<int>(256.0f * v);
  return n > 255 ? 255 : n;
}

// Three uniform cube textures holding the layers of (red, green, blue) values.
struct Layers {
  Layers(IDirect3DDevice7* device, const float v[3]) {
    int (*encode[3])(float) = {Fine, Middle, Coarse};
    for (int i = 0; i < 3; ++i) {
      const uint32_t texel = static_cast<uint32_t>(encode[i](v[0]) << 16 | encode[i](v[1]) << 8 | encode[i](v[2]));
      layer[i] = d3dtest::MakeCubeTexture(device, 4, 3, [texel](int, int, int, int) { return texel; });
    }
  }
  ~Layers() {
    for (IDirectDrawSurface7* l : layer) l->Release();
  }
  Layers(const Layers&) = delete;
  Layers& operator=(const Layers&) = delete;
  IDirectDrawSurface7* layer[3];
};

// Keeps the viewer's filter choice around each test.
class ExposureStagesTest : public testing::Test {
 protected:
  void SetUp() override {
    m_savedTex = g_texFilter;
    m_savedMip = g_mipFilter;
  }
  void TearDown() override {
    g_texFilter = m_savedTex;
    g_mipFilter = m_savedMip;
  }

 private:
  int m_savedTex = 0;
  int m_savedMip = 0;
};

TEST(FilterSettings, StartAtPointSamplingWithNearestMipLevel) {
  EXPECT_EQ(g_texFilter, 1);
  EXPECT_EQ(g_mipFilter, 2);
}

// The round trip: what SetupLayerPair leaves in a real device is recognised
// with the per-colour argument of its ladder row, and the lit vertex colour
// times that argument, the grey and the layer factor give back the exposure.
TEST_F(ExposureStagesTest, TheViewersSetUpIsRecognisedWithTheExpectedArgument) {
  struct Case {
    float e;
    float a;          // exposure argument: e, or 16 e on the coarse pair
    float perColor;   // 1, 1/2, 1/4 or 1/8 by the ladder row of a
    float factor;     // layer factor: 1 on the middle pair, 1/16 on the coarse one
    int stage0Layer;  // layer bound to stage 0
  };
  const Case cases[] = {
      {1.0f, 1.0f, 1.0f, 1.0f, 1},          {0.5f, 0.5f, 1.0f, 1.0f, 1},
      {0.3f, 0.3f, 0.5f, 1.0f, 1},          {0.25f, 0.25f, 0.5f, 1.0f, 1},
      {0.2f, 0.2f, 0.25f, 1.0f, 1},         {0.125f, 0.125f, 0.25f, 1.0f, 1},
      {0.1f, 0.1f, 0.125f, 1.0f, 1},        {0.0625f, 0.0625f, 0.125f, 1.0f, 1},
      {0.05f, 0.8f, 1.0f, 0.0625f, 2},      {0.03125f, 0.5f, 1.0f, 0.0625f, 2},
      {0.02f, 0.32f, 0.5f, 0.0625f, 2},     {0.01f, 0.16f, 0.25f, 0.0625f, 2},
      {0.004f, 0.064f, 0.125f, 0.0625f, 2}, {0.0f, 0.0f, 0.125f, 0.0625f, 2},
  };
  RenderFixture f(4, 4);
  const float v[3] = {0.01f, 0.02f, 0.03f};
  const Layers layers(f.Device(), v);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e);
    SetupLayerPair(f.Device(), c.e, layers.layer, FALSE);
    const d3dsoft::DeviceState& state = static_cast<d3dsoft::SoftDevice*>(f.Device())->State();
    const d3dsoft::ExposurePattern pattern =
        d3dsoft::DetectExposurePattern(state.stage, state.render[D3DRENDERSTATE_TEXTUREFACTOR]);
    ASSERT_TRUE(pattern.active);
    EXPECT_EQ(pattern.argumentPerColor, c.perColor);
    EXPECT_EQ(state.material.ambient.r * pattern.argumentPerColor, c.a);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(d3dsoft::ExposureLayerFactor(c.a, pattern.grey[k]), c.factor);
    EXPECT_EQ(state.textures[0], d3dsoft::AsSoftSurface(layers.layer[c.stage0Layer]));
    EXPECT_EQ(state.textures[1], d3dsoft::AsSoftSurface(layers.layer[0]));
  }
}

TEST_F(ExposureStagesTest, ShowsTheDecodedValueTimesTheExposureInBothBranches) {
  RenderFixture f(8, 8);
  f.SetView({0.3f, 0.2f, 1}, {0, 1, 0});
  const float values[][3] = {{0.0012f, 0.003f, 0.0005f},
                             {0.03f, 0.002f, 0.0451f},
                             {0.5f, 0.07f, 0.0625f},
                             {0.9999995f, 0.061f, 0.2f},
                             {0.0f, 0.01f, 0.004f}};
  // Both branches, the boundary 0.0625 and its neighbours, every ladder row.
  const float exposures[] = {1.0f,    0.7f,  0.3f,     0.2f,  0.1f,   0.0625f,
                             0.0624f, 0.05f, 0.03125f, 0.01f, 0.004f, 0.0f};
  // Point filtering takes the device's fast path, linear filtering the
  // general one; on uniform layers both must show the same values.
  for (int filter : {1, 2}) {
    g_texFilter = filter;
    for (const auto& v : values) {
      const Layers layers(f.Device(), v);
      for (float e : exposures) {
        SCOPED_TRACE(testing::Message()
                     << "filter " << filter << " e " << e << " v " << v[0] << " " << v[1] << " " << v[2]);
        SetupLayerPair(f.Device(), e, layers.layer, FALSE);
        f.DrawCube();
        const uint32_t pixel = f.Pixel(4, 4);
        for (int k = 0; k < 3; ++k) {
          const double c = static_cast<int>(65536.0f * v[k]) / 65536.0;
          const double expected = 255.0 * std::min(1.0, 256.0 * e * c);
          const int shown = static_cast<int>((pixel >> (16 - 8 * k)) & 0xFF);
          EXPECT_NEAR(shown, expected, 1.0) << "channel " << k;
        }
      }
    }
  }
}

TEST_F(ExposureStagesTest, SaturatedMiddleLayerShowsFullWhateverTheFineLayer) {
  RenderFixture f(8, 8);
  f.SetView({0, 0, 1}, {0, 1, 0});
  // v >= 1/16 saturates the middle layer; at e = 1/16 exactly 256·e·c >= 1.
  const float v[3] = {0.0625f, 0.3f, 0.999f};
  const Layers layers(f.Device(), v);
  for (float e : {0.0625f, 0.25f, 1.0f}) {
    SCOPED_TRACE(e);
    SetupLayerPair(f.Device(), e, layers.layer, FALSE);
    f.DrawCube();
    EXPECT_EQ(f.Pixel(4, 4), 0xFFFFFFu);
  }
}

TEST_F(ExposureStagesTest, AnyOtherStagePatternGetsStandardSemantics) {
  RenderFixture f(8, 8);
  f.SetView({0, 0, 1}, {0, 1, 0});
  const float v[3] = {0.01f, 0.02f, 0.03f};
  const Layers layers(f.Device(), v);
  SetupLayerPair(f.Device(), 0.5f, layers.layer, FALSE);
  // One operation changed: the chain then ends selecting the texture factor.
  f.Device()->SetTextureStageState(5, D3DTSS_COLOROP, D3DTOP_MODULATE4X);
  f.DrawCube();
  const DWORD g = static_cast<DWORD>(255.0f * 0.25f);
  EXPECT_EQ(f.Pixel(4, 4), g << 16 | g << 8 | g);
}

TEST(ExposureLadder, Edges) {
  struct Case {
    float a;
    DWORD op, arg1;
    float residual;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {1.0f, D3DTOP_MODULATE4X, 0x13, 1.0f},
      {0.5f, D3DTOP_MODULATE4X, 0x13, 0.5f},
      {std::nextafter(0.5f, 0.0f), D3DTOP_MODULATE2X, 0x13, 2.0f * std::nextafter(0.5f, 0.0f)},
      {0.25f, D3DTOP_MODULATE2X, 0x13, 0.5f},
      {0.125f, D3DTOP_ADD, 0x13, 0.5f},
      {std::nextafter(0.125f, 0.0f), D3DTOP_ADD, D3DTA_TFACTOR, 8.0f * std::nextafter(0.125f, 0.0f)},
      {0.1f, D3DTOP_ADD, D3DTA_TFACTOR, 0.8f},
      {0.0f, D3DTOP_ADD, D3DTA_TFACTOR, 0.0f},
      {nan, D3DTOP_ADD, D3DTA_TFACTOR, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    const ExposureLadderStep step = ExposureLadder(c.a);
    EXPECT_EQ(step.colorOp, c.op);
    EXPECT_EQ(step.colorArg1, c.arg1);
    EXPECT_EQ(step.residual, c.residual);
  }
}

// A logged call split into what it sets ("SetTextureStageState(1, COLOROP",
// "SetRenderState(60", "SetMaterial") and the value it sets.
std::pair<std::string, std::string> Split(const std::string& call) {
  const bool keyed = call.rfind("SetTextureStageState(", 0) == 0 || call.rfind("SetRenderState(", 0) == 0 ||
                     call.rfind("SetTexture(", 0) == 0;
  const size_t cut = keyed ? call.rfind(", ") : call.find('(');
  const size_t skip = keyed ? 2 : 1;
  return {call.substr(0, cut), call.substr(cut + skip)};
}

// The last value the calls left in each state.
std::map<std::string, std::string> LastValues(const std::vector<std::string>& calls) {
  std::map<std::string, std::string> values;
  for (const std::string& call : calls) values[Split(call).first] = Split(call).second;
  return values;
}

TEST_F(ExposureStagesTest, UserFiltersReachOnlyTheTwoLayerStages) {
  g_texFilter = 2;
  g_mipFilter = 3;
  CallLogDevice device;
  RenderFixture f(4, 4);
  const float v[3] = {0.01f, 0.02f, 0.03f};
  const Layers layers(f.Device(), v);
  SetupLayerPair(&device, 0.3f, layers.layer, FALSE);
  std::map<std::string, std::string> values = LastValues(device.calls);
  for (int stage = 0; stage < 8; ++stage) {
    SCOPED_TRACE(stage);
    const std::string prefix = "SetTextureStageState(" + std::to_string(stage) + ", ";
    const bool user = stage == 0 || stage == 2;
    EXPECT_EQ(values[prefix + "MAGFILTER"], user ? "2)" : "1)");
    EXPECT_EQ(values[prefix + "MINFILTER"], user ? "2)" : "1)");
    EXPECT_EQ(values[prefix + "MIPFILTER"], user ? "3)" : "1)");
    EXPECT_EQ(values[prefix + "ADDRESS"], "1)");
  }
}

// Nothing is cached: every set-up writes the same states, in the same order,
// whatever the exposure, the pair or the depth test, so no state of an
// earlier draw leaks into the next one.
TEST_F(ExposureStagesTest, EverySetUpWritesTheSameStatesInTheSameOrder) {
  RenderFixture f(4, 4);
  const float v[3] = {0.01f, 0.02f, 0.03f};
  const Layers layers(f.Device(), v);
  auto names = [&](float e, BOOL depth) {
    CallLogDevice device;
    SetupLayerPair(&device, e, layers.layer, depth);
    std::vector<std::string> out;
    for (const std::string& call : device.calls) out.push_back(Split(call).first);
    return out;
  };
  const std::vector<std::string> reference = names(1.0f, TRUE);
  EXPECT_EQ(reference.size(), 8u * 12u + 7u);
  for (float e : {0.3f, 0.0625f, 0.01f, 0.0f}) {
    for (BOOL depth : {FALSE, TRUE}) {
      SCOPED_TRACE(testing::Message() << e << " depth " << depth);
      EXPECT_EQ(names(e, depth), reference);
    }
  }
  CallLogDevice device;
  SetupLayerPair(&device, 0.3f, layers.layer, TRUE);
  EXPECT_EQ(device.calls.back(), "SetRenderState(7, 0x1)");
  CallLogDevice noDepth;
  SetupLayerPair(&noDepth, 0.3f, layers.layer, FALSE);
  EXPECT_EQ(noDepth.calls.back(), "SetRenderState(7, 0x0)");
}

}  // namespace
