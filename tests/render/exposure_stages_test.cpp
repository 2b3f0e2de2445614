// Exposure stages: the whole call sequence against a recording device, the
// ladder edges and the layer-pair rule.
#include "render/exposure_stages.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "render/filter_settings.h"
#include "tests/render/call_log_device.h"

namespace {

class FakeSurface : public IDirectDrawSurface7 {
 public:
  ULONG AddRef() override { return 1; }
  ULONG Release() override { return 1; }
  HRESULT GetAttachedSurface(DDSCAPS2*, IDirectDrawSurface7**) override { return E_NOTIMPL; }
  HRESULT GetSurfaceDesc(DDSURFACEDESC2*) override { return E_NOTIMPL; }
  HRESULT Lock(RECT*, DDSURFACEDESC2*, DWORD, void*) override { return E_NOTIMPL; }
  HRESULT Unlock(RECT*) override { return E_NOTIMPL; }
  HRESULT GetDC(HDC*) override { return E_NOTIMPL; }
  HRESULT ReleaseDC(HDC) override { return E_NOTIMPL; }
};

// What one set-up must send, written out from the stage table: per stage
// COLOROP, ADDRESS, TEXCOORDINDEX, MAG, MIN, MIP, COLORARG1, COLORARG2,
// ALPHAOP, ALPHAARG1, ALPHAARG2, then the fixed tail.
struct Expected {
  DWORD stage1Op;
  DWORD stage1Arg1;
  DWORD grey;
  float residual;
  IDirectDrawSurface7* stage0Texture;
  IDirectDrawSurface7* stage1Texture;
  bool depthTest;
  int texFilter;
  int mipFilter;
};

std::vector<std::string> ExpectedCalls(const Expected& e) {
  // Columns: op, arg1, arg2, alpha op, alpha arg1, alpha arg2, texcoord index.
  const DWORD table[8][7] = {
      {4, 2, 0, 4, 2, 0, 0},    {e.stage1Op, e.stage1Arg1, 3, 7, 0x13, 3, 0}, {4, 2, 0, 4, 3, 3, 2},
      {2, 0x13, 3, 2, 3, 3, 3}, {4, 1, 0, 4, 1, 0, 4},  {5, 0, 0, 7, 0x13, 3, 5},
      {4, 2, 2, 4, 3, 3, 6},    {2, 3, 0, 2, 3, 3, 7},
  };
  const bool user[8] = {true, false, true, false, false, false, false, false};
  std::vector<std::string> calls;
  auto stageState = [&](int stage, const char* name, DWORD value) {
    calls.push_back("SetTextureStageState(" + std::to_string(stage) + ", " + name + ", " + std::to_string(value) +
                    ")");
  };
  for (int stage = 0; stage < 8; ++stage) {
    IDirectDrawSurface7* texture = stage == 0 ? e.stage0Texture : stage == 1 ? e.stage1Texture : nullptr;
    calls.push_back("SetTexture(" + std::to_string(stage) + ", " + CallLogDevice::Pointer(texture) + ")");
    const DWORD* t = table[stage];
    const DWORD magMin = user[stage] ? static_cast<DWORD>(e.texFilter) : 1;
    const DWORD mip = user[stage] ? static_cast<DWORD>(e.mipFilter) : 1;
    stageState(stage, "COLOROP", t[0]);
    stageState(stage, "ADDRESS", 1);
    stageState(stage, "TEXCOORDINDEX", t[6]);
    stageState(stage, "MAGFILTER", magMin);
    stageState(stage, "MINFILTER", magMin);
    stageState(stage, "MIPFILTER", mip);
    stageState(stage, "COLORARG1", t[1]);
    stageState(stage, "COLORARG2", t[2]);
    stageState(stage, "ALPHAOP", t[3]);
    stageState(stage, "ALPHAARG1", t[4]);
    stageState(stage, "ALPHAARG2", t[5]);
  }
  char factor[64];
  std::snprintf(factor, sizeof factor, "SetRenderState(60, 0x%X)",
                static_cast<unsigned>(0xFF000000u | e.grey * 0x10000u | e.grey * 0x100u | e.grey));
  calls.push_back(factor);
  calls.push_back("SetRenderState(137, 0x1)");
  const std::string range = CallLogDevice::Float(std::sqrt(std::numeric_limits<float>::max()));
  calls.push_back("SetLight(0, type 3, diffuse (1 1 1 1), specular (1 1 1 1), ambient (1 1 1 1), position (0 0 0), "
                  "direction (1 1 1), range " + range + ")");
  calls.push_back("LightEnable(0, 1)");
  const std::string r = CallLogDevice::Float(e.residual);
  calls.push_back("SetMaterial(diffuse (0 0 0 0), ambient (" + r + " " + r + " " + r +
                  " 1), specular (0 0 0 0), emissive (0 0 0 0), power 0)");
  calls.push_back("SetRenderState(147, 0x0)");
  calls.push_back(e.depthTest ? "SetRenderState(7, 0x1)" : "SetRenderState(7, 0x0)");
  return calls;
}

void ExpectSameCalls(const std::vector<std::string>& actual, const std::vector<std::string>& expected) {
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < actual.size(); ++i) EXPECT_EQ(actual[i], expected[i]) << "call " << i;
}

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
  FakeSurface m_surfaces[3];
  IDirectDrawSurface7* const m_layers[3] = {&m_surfaces[0], &m_surfaces[1], &m_surfaces[2]};

 private:
  int m_savedTex = 0;
  int m_savedMip = 0;
};

TEST(FilterSettings, StartAtPointSamplingWithNearestMipLevel) {
  EXPECT_EQ(g_texFilter, 1);
  EXPECT_EQ(g_mipFilter, 2);
}

TEST_F(ExposureStagesTest, LayerPairRuleGivesTheFullSequence) {
  struct Case {
    float e;
    int layer0;  // layer bound to stage 0
    DWORD op, arg1, grey;
    float residual;
  };
  const Case cases[] = {
      {1.0f, 1, D3DTOP_MODULATE4X, 0x13, 127, 1.0f},
      {0.0625f, 1, D3DTOP_ADD, D3DTA_TFACTOR, 7, 0.5f},     // first branch, last ladder row
      {0.03125f, 2, D3DTOP_MODULATE4X, 0x13, 3, 0.5f},      // a = 0.5 on the coarse layer
      {0.0f, 2, D3DTOP_ADD, D3DTA_TFACTOR, 0, 0.0f},
      {0.1f, 1, D3DTOP_ADD, D3DTA_TFACTOR, 12, 0.8f},       // 255 · 0.05 = 12.75
      {0.5f, 1, D3DTOP_MODULATE4X, 0x13, 63, 0.5f},
      {0.01f, 2, D3DTOP_ADD, 0x13, 1, 4.0f * (16.0f * 0.01f)},  // a = 0.16: 4 · a
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.e);
    for (BOOL depth : {FALSE, TRUE}) {
      CallLogDevice device;
      SetupLayerPair(&device, c.e, m_layers, depth);
      ExpectSameCalls(device.calls, ExpectedCalls({c.op, c.arg1, c.grey, c.residual, m_layers[c.layer0],
                                                   m_layers[0], depth != FALSE, 1, 2}));
    }
  }
}

TEST_F(ExposureStagesTest, LadderEdges) {
  struct Case {
    float a;
    DWORD op, arg1;
    float residual;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {0.5f, D3DTOP_MODULATE4X, 0x13, 0.5f},
      {std::nextafter(0.5f, 0.0f), D3DTOP_MODULATE2X, 0x13, 2.0f * std::nextafter(0.5f, 0.0f)},
      {0.25f, D3DTOP_MODULATE2X, 0x13, 0.5f},
      {0.125f, D3DTOP_ADD, 0x13, 0.5f},
      {std::nextafter(0.125f, 0.0f), D3DTOP_ADD, D3DTA_TFACTOR, 8.0f * std::nextafter(0.125f, 0.0f)},
      {0.1f, D3DTOP_ADD, D3DTA_TFACTOR, 0.8f},
      {nan, D3DTOP_ADD, D3DTA_TFACTOR, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.a);
    const ExposureLadderStep step = ExposureLadder(c.a);
    EXPECT_EQ(step.colorOp, c.op);
    EXPECT_EQ(step.colorArg1, c.arg1);
    EXPECT_EQ(step.residual, c.residual);

    // The same through the device, with the texture factor of f = 1.
    CallLogDevice device;
    SetupExposureStages(&device, c.a, 1.0f, m_layers[0], m_layers[1], TRUE);
    const DWORD grey = std::isnan(c.a) ? 0 : static_cast<DWORD>(255.0f * (0.5f * c.a));
    ExpectSameCalls(device.calls,
                    ExpectedCalls({c.op, c.arg1, grey, c.residual, m_layers[1], m_layers[0], true, 1, 2}));
  }
}

TEST_F(ExposureStagesTest, UserFiltersReachOnlyStagesZeroAndTwo) {
  g_texFilter = 2;
  g_mipFilter = 1;
  CallLogDevice device;
  SetupExposureStages(&device, 0.3f, 1.0f, m_layers[0], m_layers[2], FALSE);
  ExpectSameCalls(device.calls, ExpectedCalls({D3DTOP_MODULATE2X, 0x13, 38, 0.6f, m_layers[2], m_layers[0], false,
                                               2, 1}));
}

TEST(TextureFactorGrey, TruncatesInSinglePrecisionAndStaysInRange) {
  EXPECT_EQ(TextureFactorGrey(1.0f, 1.0f), 127u);
  EXPECT_EQ(TextureFactorGrey(0.0625f, 16.0f * 0.0625f), 7u);
  EXPECT_EQ(TextureFactorGrey(1.0f, 0.0f), 0u);
  EXPECT_EQ(TextureFactorGrey(1.0f, -1.0f), 0u);
  EXPECT_EQ(TextureFactorGrey(1.0f, std::numeric_limits<float>::quiet_NaN()), 0u);
  EXPECT_EQ(TextureFactorGrey(1.0f, 4.0f), 255u);
  EXPECT_EQ(TextureFactorGrey(1.0f, std::numeric_limits<float>::infinity()), 255u);
}

}  // namespace
