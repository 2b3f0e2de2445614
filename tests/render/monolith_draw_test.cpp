// Monolith drawing: the call sequence for both blendings, the reflectance of
// each face pair as it reaches the exposure set-up, the slab's own upright
// view, its texture transforms and the faces' placement.
#include "render/monolith_draw.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/render/frame_scene_fakes.h"

namespace {

using namespace frame_expect;

// Also keeps every matrix it is given, by transform state.
class MatrixLogDevice : public CallLogDevice {
 public:
  std::vector<std::pair<int, D3DMATRIX>> transforms;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* m) override {
    transforms.emplace_back(static_cast<int>(state), *m);
    return CallLogDevice::SetTransform(state, m);
  }
  std::vector<D3DMATRIX> Of(int state) const {
    std::vector<D3DMATRIX> out;
    for (const auto& t : transforms) {
      if (t.first == state) out.push_back(t.second);
    }
    return out;
  }
};

// Call lines of `log` that start with `prefix`.
std::vector<std::string> Lines(const CallLogDevice& log, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& line : log.calls) {
    if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
  }
  return out;
}

D3DMATRIX SomeEnvironmentView() {
  D3DMATRIX m;
  D3DXMatrixRotationZ(&m, 0.3f);
  return m;
}

TEST(MonolithDraw, CallSequenceForBothBlendings) {
  for (bool transparent : {false, true}) {
    SCOPED_TRACE(transparent ? "transparent" : "opaque");
    SceneGlobalsGuard guard;
    MockScene scene;
    g_envViewMatrix = SomeEnvironmentView();
    FrameState state;
    state.m_theta = 0.4f;
    state.m_phi = 0.3f;
    state.m_rotation = 0.7f;
    state.m_exposure = 0.6f;
    state.m_transparent = transparent;
    DrawMonolithFaces(&scene.device, state);
    Vec3 d;
    d.SetFromAngles(0.4f, 0.3f);
    ExpectSameCalls(Monolith(d, 0.7f, 0.6f, transparent, g_envViewMatrix), scene.device.calls);
    // The blending block as it reads: depth, depth writes, blending, source, destination.
    const std::vector<std::string> head(scene.device.calls.begin(), scene.device.calls.begin() + 5);
    if (transparent) {
      EXPECT_EQ(head, (std::vector<std::string>{"SetRenderState(7, 0x0)", "SetRenderState(14, 0x0)",
                                                "SetRenderState(27, 0x1)", "SetRenderState(19, 0x2)",
                                                "SetRenderState(20, 0x2)"}));
    } else {
      EXPECT_EQ(head, (std::vector<std::string>{"SetRenderState(7, 0x1)", "SetRenderState(14, 0x1)",
                                                "SetRenderState(27, 0x0)", "SetRenderState(19, 0x2)",
                                                "SetRenderState(20, 0x1)"}));
    }
    // Every face set-up switches the depth test back on; the bias is left alone.
    EXPECT_EQ(Lines(scene.device, "SetRenderState(7, ").back(), "SetRenderState(7, 0x1)");
    EXPECT_TRUE(Lines(scene.device, "SetRenderState(47, ").empty());
  }
}

TEST(MonolithDraw, PairReflectancesReachTheExposureSetUp) {
  SceneGlobalsGuard guard;
  MockScene scene;
  g_envViewMatrix = SomeEnvironmentView();
  FrameState state;  // looking along +x, slab unturned
  state.m_exposure = 0.2f;
  DrawMonolithFaces(&scene.device, state);
  // F = 0.3251, 0.2315 and 0.5808 times 0.2 for the z, y and x faces. Only
  // the y faces (0.0463) fall below 0.0625 and take the coarse layer with the
  // exposure argument 16 F = 0.741.
  const struct {
    const char* pair;
    IDirectDrawSurface7* stage0;
    const char* stage1Op;
    unsigned grey;      // trunc(127.5 F)
    float residual;     // the material's ambient level
  } pairs[] = {
      {"z", &scene.specular[1], "SetTextureStageState(1, COLOROP, 7)", 8, 8 * 0.06502f},
      {"y", &scene.specular[2], "SetTextureStageState(1, COLOROP, 6)", 5, 16 * 0.04630f},
      {"x", &scene.specular[1], "SetTextureStageState(1, COLOROP, 7)", 14, 8 * 0.11616f},
  };
  const std::vector<std::string> stage0 = Lines(scene.device, "SetTexture(0, ");
  const std::vector<std::string> stage1 = Lines(scene.device, "SetTexture(1, ");
  const std::vector<std::string> ops = Lines(scene.device, "SetTextureStageState(1, COLOROP");
  const std::vector<std::string> factors = Lines(scene.device, "SetRenderState(60, ");
  const std::vector<std::string> materials = Lines(scene.device, "SetMaterial(");
  ASSERT_EQ(stage0.size(), 3u);
  ASSERT_EQ(factors.size(), 3u);
  ASSERT_EQ(materials.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(pairs[i].pair);
    EXPECT_EQ(stage0[i], "SetTexture(0, " + CallLogDevice::Pointer(pairs[i].stage0) + ")");
    EXPECT_EQ(stage1[i], "SetTexture(1, " + CallLogDevice::Pointer(&scene.specular[0]) + ")");
    EXPECT_EQ(ops[i], pairs[i].stage1Op);
    EXPECT_EQ(factors[i], RenderState(60, 0xFF000000u | pairs[i].grey * 0x10101u));
    // "ambient (r r r a)": the residual carried by the vertex colour, to the
    // four digits of the reflectances above.
    const size_t at = materials[i].find("ambient (") + 9;
    EXPECT_NEAR(std::stof(materials[i].substr(at)), pairs[i].residual, 2e-3);
  }
}

TEST(MonolithDraw, SlabViewKeepsZUpWhenTheFrameFlips) {
  SceneGlobalsGuard guard;
  MockScene scene;
  g_envViewMatrix = SomeEnvironmentView();
  FrameState state;
  state.m_theta = 0.2f;
  state.m_phi = 1.6f;  // past the vertical: the frame's own up is -z
  state.m_viewDir = Vec3(0.0f);
  DrawMonolithFaces(&scene.device, state);
  Vec3 d;
  d.SetFromAngles(0.2f, 1.6f);
  EXPECT_EQ(state.m_viewDir.x, d.x);
  EXPECT_EQ(state.m_viewDir.y, d.y);
  EXPECT_EQ(state.m_viewDir.z, d.z);
  const D3DXVECTOR3 eye{5.0f * d.y, 5.0f * d.x, -5.0f * d.z}, origin{0, 0, 0}, up{0, 0, 1};
  D3DMATRIX expected;
  D3DXMatrixLookAt(&expected, &eye, &origin, &up);
  EXPECT_EQ(Transform(2, state.m_viewMatrix), Transform(2, expected));
  EXPECT_GT(state.m_viewMatrix._32, 0.0f);  // camera up leans toward +z
}

TEST(MonolithDraw, TextureTransformsUndoTheEnvironmentView) {
  SceneGlobalsGuard guard;
  MatrixLogDevice device;
  g_envViewMatrix = SomeEnvironmentView();
  FrameState state;
  DrawMonolithFaces(&device, state);
  for (int stage : {16, 17}) {
    SCOPED_TRACE(stage);
    const std::vector<D3DMATRIX> t = device.Of(stage);
    ASSERT_EQ(t.size(), 1u);
    D3DMATRIX product;
    D3DXMatrixMultiply(&product, &g_envViewMatrix, &t[0]);
    for (int row = 0; row < 4; ++row) {
      for (int col = 0; col < 4; ++col) EXPECT_NEAR(product(row, col), row == col ? 1.0 : 0.0, 1e-6);
    }
  }
  EXPECT_EQ(Lines(device, "SetTextureStageState(0, 24, ").front(), "SetTextureStageState(0, 24, 3)");
  EXPECT_EQ(Lines(device, "SetTextureStageState(1, 24, ").front(), "SetTextureStageState(1, 24, 3)");
}

TEST(MonolithDraw, FacesArePlacedPairByPairNegativeSideFirst) {
  SceneGlobalsGuard guard;
  MockScene scene;
  MatrixLogDevice device;
  FrameState state;
  state.m_rotation = 0.0f;
  DrawMonolithFaces(&device, state);
  const std::vector<D3DMATRIX> worlds = device.Of(1);
  ASSERT_EQ(worlds.size(), 6u);
  // Centre of each face: the grid's origin moved to the face.
  const float centres[6][3] = {{0, 0, -2.16f}, {0, 0, 2.16f}, {0, -0.24f, 0},
                               {0, 0.24f, 0},  {-0.96f, 0, 0}, {0.96f, 0, 0}};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NEAR(worlds[i]._41, centres[i][0], 1e-6);
    EXPECT_NEAR(worlds[i]._42, centres[i][1], 1e-6);
    EXPECT_NEAR(worlds[i]._43, centres[i][2], 1e-6);
  }
  const D3DMATRIX last = MonolithFaceTransform(2, 1, 0.0f);
  EXPECT_EQ(Transform(1, state.m_worldMatrix), Transform(1, last));
  // Each face is one draw of the whole grid.
  const std::vector<std::string> draws = Lines(device, "DrawIndexedPrimitiveVB(");
  ASSERT_EQ(draws.size(), 6u);
  for (const std::string& draw : draws) EXPECT_EQ(draw, DrawVB(g_gridMesh));
}

}  // namespace
