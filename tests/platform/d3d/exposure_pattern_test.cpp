#include "platform/d3d/exposure_pattern.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "tests/platform/d3d/render_fixture.h"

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

struct Layers {
  IDirectDrawSurface7* layer[3];
};

// Three uniform cube textures holding the layers of (red, green, blue) values.
Layers MakeLayers(IDirect3DDevice7* device, const float v[3]) {
  Layers layers;
  int (*encode[3])(float) = {Fine, Middle, Coarse};
  for (int i = 0; i < 3; ++i) {
    const uint32_t texel =
        static_cast<uint32_t>(encode[i](v[0]) << 16 | encode[i](v[1]) << 8 | encode[i](v[2]));
    layers.layer[i] = d3dtest::MakeCubeTexture(device, 4, 3, [texel](int, int, int, int) { return texel; });
  }
  return layers;
}

// The viewer's filter choice (1 point, 2 linear) and mip filter (1 none,
// 2 point, 3 linear), applied to the "user" stages.
DWORD g_userFilter = 1;
DWORD g_userMipFilter = 2;

void SetStage(IDirect3DDevice7* d, DWORD stage, IDirectDrawSurface7* texture, DWORD colorOp, DWORD arg1,
              DWORD arg2, DWORD alphaOp, DWORD alphaArg1, DWORD alphaArg2, DWORD texCoordIndex, bool user) {
  d->SetTexture(stage, texture);
  d->SetTextureStageState(stage, D3DTSS_COLOROP, colorOp);
  d->SetTextureStageState(stage, D3DTSS_ADDRESS, D3DTADDRESS_WRAP);
  d->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, texCoordIndex);
  d->SetTextureStageState(stage, D3DTSS_MAGFILTER, user ? g_userFilter : 1);
  d->SetTextureStageState(stage, D3DTSS_MINFILTER, user ? g_userFilter : 1);
  d->SetTextureStageState(stage, D3DTSS_MIPFILTER, user ? g_userMipFilter : 1);
  d->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1);
  d->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2);
  d->SetTextureStageState(stage, D3DTSS_ALPHAOP, alphaOp);
  d->SetTextureStageState(stage, D3DTSS_ALPHAARG1, alphaArg1);
  d->SetTextureStageState(stage, D3DTSS_ALPHAARG2, alphaArg2);
}

// The eight-stage exposure set-up as the frame renderer issues it.
void SetupExposure(IDirect3DDevice7* d, float a, float factor, IDirectDrawSurface7* stage1,
                   IDirectDrawSurface7* stage0) {
  DWORD op, arg;
  float r;
  if (a >= 0.5f) {
    op = D3DTOP_MODULATE4X, arg = 0x13, r = a;
  } else if (a >= 0.25f) {
    op = D3DTOP_MODULATE2X, arg = 0x13, r = 2 * a;
  } else if (a >= 0.125f) {
    op = D3DTOP_ADD, arg = 0x13, r = 4 * a;
  } else {
    op = D3DTOP_ADD, arg = D3DTA_TFACTOR, r = 8 * a;
  }
  const DWORD g = static_cast<DWORD>(static_cast<int>(255.0f * (factor * 0.5f * a)));
  SetStage(d, 0, stage0, 4, 2, 0, 4, 2, 0, 0, true);
  SetStage(d, 1, stage1, op, arg, 3, 7, 0x13, 3, 0, false);
  SetStage(d, 2, nullptr, 4, 2, 0, 4, 3, 3, 2, true);
  SetStage(d, 3, nullptr, 2, 0x13, 3, 2, 3, 3, 3, false);
  SetStage(d, 4, nullptr, 4, 1, 0, 4, 1, 0, 4, false);
  SetStage(d, 5, nullptr, 5, 0, 0, 7, 0x13, 3, 5, false);
  SetStage(d, 6, nullptr, 4, 2, 2, 4, 3, 3, 6, false);
  SetStage(d, 7, nullptr, 2, 3, 0, 2, 3, 3, 7, false);
  d->SetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, 0xFF000000 | g * 0x10000 | g * 0x100 | g);
  d->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  D3DLIGHT7 light{};
  light.dltType = D3DLIGHT_DIRECTIONAL;
  light.dcvDiffuse = light.dcvSpecular = light.dcvAmbient = {1, 1, 1, 1};
  light.dvDirection = {1, 1, 1};
  light.dvRange = D3DLIGHT_RANGE_MAX;
  d->SetLight(0, &light);
  d->LightEnable(0, TRUE);
  D3DMATERIAL7 material{};
  material.ambient = {r, r, r, 1};
  d->SetMaterial(&material);
  d->SetRenderState(D3DRENDERSTATE_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL);
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, 0);
}

// The layer-pair rule of the callers.
void SetupForExposure(IDirect3DDevice7* d, float e, const Layers& layers) {
  if (e >= 0.0625f) {
    SetupExposure(d, e, 1.0f, layers.layer[0], layers.layer[1]);
  } else {
    SetupExposure(d, 16 * e, 0.0625f, layers.layer[0], layers.layer[2]);
  }
}

TEST(ExposurePattern, ShowsTheDecodedValueTimesTheExposureInBothBranches) {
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
  for (DWORD filter : {1u, 2u}) {
    g_userFilter = filter;
    for (const auto& v : values) {
      const Layers layers = MakeLayers(f.Device(), v);
      for (float e : exposures) {
        SCOPED_TRACE(testing::Message()
                     << "filter " << filter << " e " << e << " v " << v[0] << " " << v[1] << " " << v[2]);
        SetupForExposure(f.Device(), e, layers);
        f.DrawCube();
        const uint32_t pixel = f.Pixel(4, 4);
        for (int k = 0; k < 3; ++k) {
          const double c = static_cast<int>(65536.0f * v[k]) / 65536.0;
          const double expected = 255.0 * std::min(1.0, 256.0 * e * c);
          const int shown = static_cast<int>((pixel >> (16 - 8 * k)) & 0xFF);
          EXPECT_NEAR(shown, expected, 1.0) << "channel " << k;
        }
      }
      for (IDirectDrawSurface7* layer : layers.layer) layer->Release();
    }
  }
  g_userFilter = 1;
}

// Layers of a busy map whose values cross the middle layer's saturation at
// 1/16 and the coarse steps, different on every level.
Layers MakeBusyLayers(IDirect3DDevice7* device) {
  Layers layers;
  int (*encode[3])(float) = {Fine, Middle, Coarse};
  for (int i = 0; i < 3; ++i) {
    layers.layer[i] = d3dtest::MakeCubeTexture(device, 16, 5, [&](int face, int level, int x, int y) {
      uint32_t texel = 0;
      for (int k = 0; k < 3; ++k) {
        const float v = 0.0625f + 0.06f * std::sin(0.9f * x + 1.3f * y + 0.7f * face + 2.1f * k + level);
        texel = texel << 8 | static_cast<uint32_t>(encode[i](v));
      }
      return texel;
    });
  }
  return layers;
}

TEST(ExposurePattern, GeneralPathShowsWhatTheFastPathShowsUnderEveryFilter) {
  RenderFixture f(64, 48);
  f.SetView({0.5f, 0.35f, 1}, {0, 1, 0});
  const Layers layers = MakeBusyLayers(f.Device());
  auto picture = [&] {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < f.Height(); ++y) {
      for (int x = 0; x < f.Width(); ++x) pixels.push_back(f.Pixel(x, y));
    }
    return pixels;
  };
  for (DWORD filter : {1u, 2u}) {
    for (DWORD mip : {1u, 2u, 3u}) {
      g_userFilter = filter;
      g_userMipFilter = mip;
      for (float e : {0.0625f, 0.3f, 0.04f}) {
        SCOPED_TRACE(testing::Message() << "filter " << filter << " mip " << mip << " e " << e);
        SetupForExposure(f.Device(), e, layers);
        f.DrawCube();
        const std::vector<uint32_t> fast = picture();
        // An alpha test that passes everything sends the draw down the general path.
        f.Device()->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, TRUE);
        f.Device()->SetRenderState(D3DRENDERSTATE_ALPHAFUNC, D3DCMP_ALWAYS);
        f.DrawCube();
        f.Device()->SetRenderState(D3DRENDERSTATE_ALPHATESTENABLE, FALSE);
        const std::vector<uint32_t> general = picture();
        int apart = 0;
        for (size_t i = 0; i < fast.size(); ++i) {
          for (int k = 0; k < 3; ++k) {
            apart += std::abs(static_cast<int>((fast[i] >> 8 * k) & 0xFF) -
                              static_cast<int>((general[i] >> 8 * k) & 0xFF)) > 1;
          }
        }
        EXPECT_EQ(apart, 0);
        std::vector<uint32_t> distinct = fast;
        std::sort(distinct.begin(), distinct.end());
        EXPECT_GT(std::unique(distinct.begin(), distinct.end()) - distinct.begin(), 100);  // a busy picture
      }
    }
  }
  g_userFilter = 1;
  g_userMipFilter = 2;
  for (IDirectDrawSurface7* layer : layers.layer) layer->Release();
}

TEST(ExposurePattern, SaturatedMiddleLayerShowsFullWhateverTheFineLayer) {
  RenderFixture f(8, 8);
  f.SetView({0, 0, 1}, {0, 1, 0});
  // v >= 1/16 saturates the middle layer; at e = 1/16 exactly 256·e·c >= 1.
  const float v[3] = {0.0625f, 0.3f, 0.999f};
  const Layers layers = MakeLayers(f.Device(), v);
  for (float e : {0.0625f, 0.25f, 1.0f}) {
    SCOPED_TRACE(e);
    SetupForExposure(f.Device(), e, layers);
    f.DrawCube();
    EXPECT_EQ(f.Pixel(4, 4), 0xFFFFFFu);
  }
  for (IDirectDrawSurface7* layer : layers.layer) layer->Release();
}

TEST(ExposurePattern, AnyOtherStagePatternGetsStandardSemantics) {
  RenderFixture f(8, 8);
  f.SetView({0, 0, 1}, {0, 1, 0});
  const float v[3] = {0.01f, 0.02f, 0.03f};
  const Layers layers = MakeLayers(f.Device(), v);
  SetupForExposure(f.Device(), 0.5f, layers);
  // One operation changed: the chain then ends selecting the texture factor.
  f.Device()->SetTextureStageState(5, D3DTSS_COLOROP, D3DTOP_MODULATE4X);
  f.DrawCube();
  const DWORD g = static_cast<DWORD>(255.0f * 0.25f);
  EXPECT_EQ(f.Pixel(4, 4), g << 16 | g << 8 | g);
  for (IDirectDrawSurface7* layer : layers.layer) layer->Release();
}

TEST(ExposurePattern, LayerFactorIsRecoveredFromTheArgumentAndTheGrey) {
  struct Case {
    float a;
    int grey;
    float factor;
  };
  const Case cases[] = {{0.0625f, 7, 1.0f}, {0.5f, 3, 0.0625f},         {1.0f, 127, 1.0f},
                        {0.0f, 0, 0.0625f}, {0.0624f, 7, 0.0625f},      {0.3f, 38, 1.0f},
                        {0.3f, 2, 0.0625f}, {std::nanf(""), 0, 0.0625f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " grey " << c.grey);
    EXPECT_EQ(d3dsoft::ExposureLayerFactor(c.a, c.grey), c.factor);
  }
}

TEST(ExposurePattern, DetectionNeedsEveryStageAsTabledAndAKnownLadderRow) {
  DWORD stages[8][D3DTSS_COUNT] = {};
  const DWORD rows[8][6] = {{4, 2, 0, 4, 2, 0},    {6, 0x13, 3, 7, 0x13, 3}, {4, 2, 0, 4, 3, 3},
                            {2, 0x13, 3, 2, 3, 3}, {4, 1, 0, 4, 1, 0},       {5, 0, 0, 7, 0x13, 3},
                            {4, 2, 2, 4, 3, 3},    {2, 3, 0, 2, 3, 3}};
  const D3DTEXTURESTAGESTATETYPE fields[6] = {D3DTSS_COLOROP, D3DTSS_COLORARG1, D3DTSS_COLORARG2,
                                              D3DTSS_ALPHAOP, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2};
  for (int s = 0; s < 8; ++s) {
    for (int k = 0; k < 6; ++k) stages[s][fields[k]] = rows[s][k];
  }
  const d3dsoft::ExposurePattern pattern = d3dsoft::DetectExposurePattern(stages, 0xFF070707);
  EXPECT_TRUE(pattern.active);
  EXPECT_EQ(pattern.argumentPerColor, 1.0f);
  EXPECT_EQ(pattern.grey[0], 7);
  struct Row {
    DWORD op, arg;
    float perColor;
  };
  const Row ladder[] = {{6, 0x13, 1.0f}, {5, 0x13, 0.5f}, {7, 0x13, 0.25f}, {7, 3, 0.125f}};
  for (const Row& row : ladder) {
    stages[1][D3DTSS_COLOROP] = row.op;
    stages[1][D3DTSS_COLORARG1] = row.arg;
    EXPECT_EQ(d3dsoft::DetectExposurePattern(stages, 0).argumentPerColor, row.perColor);
  }
  stages[1][D3DTSS_COLOROP] = D3DTOP_MODULATE;  // not a ladder row
  EXPECT_FALSE(d3dsoft::DetectExposurePattern(stages, 0).active);
  stages[1][D3DTSS_COLOROP] = 6;
  for (int s = 2; s < 8; ++s) {
    for (int k = 0; k < 6; ++k) {
      SCOPED_TRACE(testing::Message() << "stage " << s << " field " << k);
      const DWORD saved = stages[s][fields[k]];
      stages[s][fields[k]] = saved ^ 0x10;
      EXPECT_FALSE(d3dsoft::DetectExposurePattern(stages, 0).active);
      stages[s][fields[k]] = saved;
    }
  }
}

}  // namespace
