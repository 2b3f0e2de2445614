// Frame rendering: the whole call sequence of a frame for the main display
// combinations against a recording device, the projection, the views and the
// up flip, the three exposure modes, and real frames from the software device
// whose centre pixel must show the cross cell the view looks at.
#include "render/frame_renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "image/cube_cross_layout.h"
#include "image/cube_layers.h"
#include "render/auto_exposure.h"
#include "render/cube_cross.h"
#include "render/d3d7windowmfc.h"
#include "tests/render/device_frame_support.h"
#include "tests/render/frame_scene_fakes.h"

namespace {

using namespace frame_expect;

constexpr float kPi = 3.1415927f;

struct Display {
  const char* name;
  bool background, specular, diffuse, monolith, transparent;
};

D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX out;
  D3DXMatrixMultiply(&out, &a, &b);
  return out;
}

// A frame written out step by step from the drawing rules. `exposure` is the
// exposure the frame settles on (manual mode in these tests); the camera's
// up is +z for the angles used.
std::vector<std::string> ExpectedFrame(const FrameState& s, float exposure) {
  std::vector<std::string> lines;
  D3DMATRIX projection;
  D3DXMatrixPerspectiveFov(&projection, s.m_fovY, static_cast<float>(std::tan(s.m_fovY / 2.0) / std::tan(s.m_fovX / 2.0)),
                           0.01f, 20.0f);
  lines.push_back(Transform(3, projection));
  D3DMATRIX identity;
  D3DXMatrixIdentity(&identity);
  lines.push_back(Transform(1, identity));

  Vec3 d;
  d.SetFromAngles(s.m_theta, s.m_phi);
  const D3DXVECTOR3 v{-d.y, -d.x, d.z}, origin{0, 0, 0}, up{0, 0, 1};
  D3DMATRIX envView;
  D3DXMatrixLookAtLH(&envView, &v, &origin, &up);
  envView._41 = envView._42 = envView._43 = 0.0f;
  lines.push_back(Transform(2, envView));
  lines.push_back(s.m_background ? "Clear(2)" : "Clear(3)");
  Append(lines, {RenderState(7, 0), RenderState(14, 0), RenderState(23, 4), StageState(0, "24", 0),
                 StageState(1, "24", 0), "BeginScene()"});
  if (s.m_background) {
    Append(lines, LayerPair(exposure, g_specularLayers, FALSE));
    lines.push_back(DrawVB(g_cubeMesh));
  }
  const D3DXVECTOR3 xAxis{1, 0, 0};
  D3DMATRIX standUp, turn;
  D3DXMatrixRotationAxis(&standUp, &xAxis, 1.5707964f);
  D3DXMatrixRotationZ(&turn, s.m_rotation);
  lines.push_back(Transform(1, Multiply(standUp, turn)));
  const D3DXVECTOR3 objectEye{-5.0f * v.x, -5.0f * v.y, -5.0f * v.z};
  D3DMATRIX objectView;
  D3DXMatrixLookAt(&objectView, &objectEye, &origin, &up);
  lines.push_back(Transform(2, objectView));

  const std::vector<std::string> opaque = {RenderState(7, 1), RenderState(14, 1), RenderState(27, 0),
                                           RenderState(19, 2), RenderState(20, 1)};
  if (s.m_diffuseTeapot) {
    Append(lines, LayerPair(static_cast<float>(s.m_diffuseReflectance / 65536.0 * exposure), g_diffuseLayers, FALSE));
    Append(lines, opaque);
    lines.push_back(RenderState(47, 0));
    Append(lines, EnvironmentTextureTransforms(envView));
    Append(lines, {StageState(0, "TEXCOORDINDEX", 0x10000), StageState(0, "24", 3),
                   StageState(1, "TEXCOORDINDEX", 0x10000), StageState(1, "24", 3), "Draw(diffuse)"});
  }
  if (s.m_specularTeapot) {
    Append(lines,
           LayerPair(static_cast<float>(s.m_specularReflectance / 65536.0 * exposure), g_specularLayers, FALSE));
    if (s.m_transparent) {
      Append(lines, {RenderState(7, s.m_diffuseTeapot ? 1 : 0), RenderState(14, 0), RenderState(27, 1),
                     RenderState(19, 2), RenderState(20, 2)});
    } else {
      Append(lines, opaque);
    }
    lines.push_back(RenderState(47, 1));
    Append(lines, EnvironmentTextureTransforms(envView));
    Append(lines, {StageState(0, "TEXCOORDINDEX", 0x30000), StageState(0, "24", 3),
                   StageState(1, "TEXCOORDINDEX", 0x30000), StageState(1, "24", 3), "Draw(specular)"});
  }
  if (s.m_monolith) Append(lines, Monolith(d, s.m_rotation, exposure, s.m_transparent, envView));
  Append(lines, {"EndScene()", RenderState(27, 0)});
  return lines;
}

FrameState ManualState(int slider) {
  FrameState s;
  s.m_theta = 0.4f;
  s.m_phi = 0.3f;
  s.m_rotation = 0.7f;
  s.m_manual = true;
  s.m_exposureSliderPos = slider;
  s.m_specularReflectance = 40000;
  s.m_diffuseReflectance = 20000;
  return s;
}

TEST(FrameRenderer, CallSequenceForEachDisplayCombination) {
  const Display displays[] = {
      {"background only", true, false, false, false, false},
      {"nothing shown", false, false, false, false, false},
      {"everything opaque", true, true, true, true, false},
      {"transparent specular over diffuse", true, true, true, false, true},
      {"transparent specular alone", true, true, false, false, true},
      {"transparent monolith", false, false, false, true, true},
      {"transparent everything", true, true, true, true, true},
  };
  for (const Display& display : displays) {
    SCOPED_TRACE(display.name);
    SceneGlobalsGuard guard;
    MockScene scene;
    // Slider 57344 is one stop down: exposure 0.5.
    FrameState state = ManualState(57344);
    state.m_background = display.background;
    state.m_specularTeapot = display.specular;
    state.m_diffuseTeapot = display.diffuse;
    state.m_monolith = display.monolith;
    state.m_transparent = display.transparent;
    RenderFrameScene(&scene.device, &scene.context, state);
    EXPECT_EQ(state.m_exposure, 0.5f);
    ExpectSameCalls(ExpectedFrame(state, 0.5f), scene.device.calls);
  }
}

TEST(FrameRenderer, TransparentSpecularTeapotIsDepthTestedOnlyOverTheDiffuseTeapot) {
  for (bool diffuse : {false, true}) {
    SCOPED_TRACE(diffuse ? "with diffuse teapot" : "alone");
    SceneGlobalsGuard guard;
    MockScene scene;
    FrameState state = ManualState(65536);
    state.m_specularTeapot = true;
    state.m_diffuseTeapot = diffuse;
    state.m_transparent = true;
    RenderFrameScene(&scene.device, &scene.context, state);
    const std::vector<std::string>& calls = scene.device.calls;
    // The specular teapot's blending block sits right after its set-up's last
    // line (the depth test of the set-up, always 0) and before the bias of 1.
    size_t bias = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
      if (calls[i] == RenderState(47, 1)) bias = i;
    }
    ASSERT_GE(bias, 6u);
    EXPECT_EQ(calls[bias - 6], RenderState(7, 0));  // the set-up's own depth test
    EXPECT_EQ(calls[bias - 5], RenderState(7, diffuse ? 1 : 0));
    EXPECT_EQ(calls[bias - 4], RenderState(14, 0));
    EXPECT_EQ(calls[bias - 3], RenderState(27, 1));
    EXPECT_EQ(calls[bias - 2], RenderState(19, 2));
    EXPECT_EQ(calls[bias - 1], RenderState(20, 2));
  }
}

TEST(FrameRenderer, ProjectionElements) {
  SceneGlobalsGuard guard;
  MockScene scene;
  FrameState state = ManualState(65536);
  RenderFrameScene(&scene.device, &scene.context, state);
  const D3DMATRIX& p = state.m_projMatrix;
  // Float rounding of the tangents and the aspect: a few ulps.
  EXPECT_NEAR(p._11, 1.0 / std::tan(state.m_fovX / 2.0), 1e-5);
  EXPECT_NEAR(p._22, 1.0 / std::tan(state.m_fovY / 2.0), 1e-5);
  EXPECT_FLOAT_EQ(p._33, 20.0f / (0.01f - 20.0f));
  EXPECT_FLOAT_EQ(p._34, -1.0f);
  EXPECT_FLOAT_EQ(p._43, 0.01f * 20.0f / (0.01f - 20.0f));
  for (int i : {1, 2, 3, 4, 6, 7, 8, 9, 12, 13, 15}) EXPECT_EQ((&p._11)[i], 0.0f) << "element " << i;
  EXPECT_EQ(scene.device.calls.front(), Transform(3, p));
  // With the start-up fields of view (85.71 by 69.67 degrees) the view is 4:3.
  EXPECT_NEAR(p._22 / p._11, 4.0 / 3.0, 1e-5);
}

// A camera the projection cannot draw (a corrupt keyframe file can bring
// one) draws the last good frame's camera; the state keeps what it was given.
TEST(FrameRenderer, ANonFiniteCameraDrawsTheLastGoodOne) {
  SceneGlobalsGuard guard;
  MockScene scene;
  FrameState good = ManualState(65536);
  good.m_theta = 0.7f;
  good.m_fovX = 1.2f;
  RenderFrameScene(&scene.device, &scene.context, good);
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  struct Case {
    const char* what;
    float theta, phi, fovX, fovY;
  };
  const Case cases[] = {
      {"NaN field of view", 0.0f, 0.0f, nan, 1.0f},     {"infinite azimuth", inf, 0.0f, 1.0f, 1.0f},
      {"NaN elevation", 0.0f, nan, 1.0f, 1.0f},         {"180 degrees", 0.0f, 0.0f, 3.1415927f, 1.0f},
      {"negative field of view", 0.0f, 0.0f, 1.0f, -0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FrameState bad = ManualState(65536);
    bad.m_theta = c.theta;
    bad.m_phi = c.phi;
    bad.m_fovX = c.fovX;
    bad.m_fovY = c.fovY;
    EXPECT_FALSE(FrameCameraIsDrawable(bad));
    RenderFrameScene(&scene.device, &scene.context, bad);
    for (int i = 0; i < 16; ++i) {
      EXPECT_EQ((&bad.m_projMatrix._11)[i], (&good.m_projMatrix._11)[i]) << i;
      EXPECT_EQ((&bad.m_viewMatrix._11)[i], (&good.m_viewMatrix._11)[i]) << i;
    }
    EXPECT_EQ(std::memcmp(&bad.m_fovX, &c.fovX, sizeof(float)), 0) << "the state keeps what it was given";
  }
  EXPECT_TRUE(FrameCameraIsDrawable(good));
}

TEST(FrameRenderer, EnvironmentViewLooksAlongVFromTheOriginAndObjectsSitFiveUnitsAhead) {
  SceneGlobalsGuard guard;
  MockScene scene;
  FrameState state = ManualState(65536);
  RenderFrameScene(&scene.device, &scene.context, state);
  Vec3 d;
  d.SetFromAngles(state.m_theta, state.m_phi);
  EXPECT_EQ(state.m_viewDir.x, d.x);
  EXPECT_EQ(state.m_viewDir.y, d.y);
  EXPECT_EQ(state.m_viewDir.z, d.z);
  const Vec3 v = EnvironmentEye(d);
  EXPECT_EQ(v.x, -d.y);
  EXPECT_EQ(v.y, -d.x);
  EXPECT_EQ(v.z, d.z);
  const D3DMATRIX& env = g_envViewMatrix;
  EXPECT_EQ(env._41, 0.0f);
  EXPECT_EQ(env._42, 0.0f);
  EXPECT_EQ(env._43, 0.0f);
  // v in camera space is straight ahead of a right-handed camera: -z.
  const double cx = v.x * env._11 + v.y * env._21 + v.z * env._31;
  const double cy = v.x * env._12 + v.y * env._22 + v.z * env._32;
  const double cz = v.x * env._13 + v.y * env._23 + v.z * env._33;
  EXPECT_NEAR(cx, 0.0, 1e-6);
  EXPECT_NEAR(cy, 0.0, 1e-6);
  EXPECT_NEAR(cz, -1.0, 1e-6);
  // The objects' view: same rotation, the origin 5 units ahead.
  const D3DMATRIX& obj = state.m_viewMatrix;
  for (int row = 0; row < 3; ++row) {
    for (int col = 0; col < 3; ++col) EXPECT_NEAR(obj(row, col), env(row, col), 1e-6);
  }
  EXPECT_NEAR(obj._41, 0.0, 1e-5);
  EXPECT_NEAR(obj._42, 0.0, 1e-5);
  EXPECT_NEAR(obj._43, -5.0, 1e-5);
}

TEST(FrameRenderer, ObjectWorldStandsTheTeapotOnZThenTurnsIt) {
  SceneGlobalsGuard guard;
  MockScene scene;
  FrameState state = ManualState(65536);
  state.m_rotation = 0.5f;
  RenderFrameScene(&scene.device, &scene.context, state);
  const D3DMATRIX& w = state.m_worldMatrix;
  // Model +y (the teapot's up) becomes world +z; model +x turns by 0.5 about z.
  EXPECT_NEAR(w._21, 0.0, 1e-6);
  EXPECT_NEAR(w._22, 0.0, 1e-6);
  EXPECT_NEAR(w._23, 1.0, 1e-6);
  EXPECT_NEAR(w._11, std::cos(0.5), 1e-6);
  EXPECT_NEAR(w._12, std::sin(0.5), 1e-6);
  EXPECT_NEAR(w._13, 0.0, 1e-6);
  EXPECT_EQ(w._41, 0.0f);
  EXPECT_EQ(w._44, 1.0f);
}

TEST(FrameRenderer, UpVectorFlipsPastTheVertical) {
  const struct {
    float phi;
    float upZ;
  } cases[] = {{1.6f, -1}, {1.5f, 1}, {-1.6f, -1}, {0.0f, 1}, {-1.5f, 1}, {3.2f, -1}, {4.8f, 1}, {-4.8f, 1},
               {std::nanf(""), 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE("phi " + std::to_string(c.phi));
    EXPECT_EQ(FrameUpVector(c.phi).z, c.upZ);
    EXPECT_EQ(FrameUpVector(c.phi).x, 0.0f);
    EXPECT_EQ(FrameUpVector(c.phi).y, 0.0f);
    if (std::isnan(c.phi)) continue;
    SceneGlobalsGuard guard;
    MockScene scene;
    FrameState state = ManualState(65536);
    state.m_phi = c.phi;
    RenderFrameScene(&scene.device, &scene.context, state);
    // Camera up (the view matrix's second column) leans the way of the up vector.
    EXPECT_GT(g_envViewMatrix._32 * c.upZ, 0.0f);
    EXPECT_GT(state.m_viewMatrix._32 * c.upZ, 0.0f);
    const Vec3 v = EnvironmentEye(state.m_viewDir);
    const D3DXVECTOR3 eye{-5.0f * v.x, -5.0f * v.y, -5.0f * v.z}, origin{0, 0, 0}, up{0, 0, c.upZ};
    D3DMATRIX expected;
    D3DXMatrixLookAt(&expected, &eye, &origin, &up);
    EXPECT_EQ(Transform(2, expected), Transform(2, state.m_viewMatrix));
  }
}

TEST(FrameRenderer, ManualExposureFollowsTheSliderAndClearsTheTicks) {
  const struct {
    int slider;
    float exposure;
    const char* label;
  } cases[] = {{65536, 1.0f, "Exposure: 1.000000"}, {0, 0.00390625f, "Exposure: 0.000005"},
               {57344, 0.5f, "Exposure: 0.217638"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    SceneGlobalsGuard guard;
    MockScene scene;
    FrameState state = ManualState(c.slider);
    state.m_exposure = 0.3f;
    RenderFrameScene(&scene.device, &scene.context, state);
    EXPECT_EQ(state.m_exposure, c.exposure);
    EXPECT_EQ(state.m_exposureLabelText, c.label);
    EXPECT_TRUE(state.m_clearExposureTicks);
    EXPECT_FALSE(state.m_exposureSliderMoved);
    EXPECT_FALSE(state.m_setExposureTick);
    EXPECT_EQ(state.m_exposureSliderPos, c.slider);
  }
}

TEST(FrameRenderer, SineWaveAdvancesThePhaseAndMovesTheSliderBeforeManual) {
  SceneGlobalsGuard guard;
  MockScene scene;
  g_exposurePhase = 0.0f;
  FrameState state = ManualState(65536);
  state.m_sineWave = true;  // checked together with Manual: the sine wave wins
  for (int frame = 1; frame <= 3; ++frame) {
    SCOPED_TRACE(frame);
    RenderFrameScene(&scene.device, &scene.context, state);
    const double phase = 0.01f * static_cast<float>(frame);
    EXPECT_NEAR(g_exposurePhase, phase, 1e-6);
    const double exposure = std::pow(2.0, -4.0 * std::sin(2.0 * g_exposurePhase) - 4.0);
    EXPECT_FLOAT_EQ(state.m_exposure, static_cast<float>(exposure));
    EXPECT_TRUE(state.m_exposureSliderMoved);
    EXPECT_TRUE(state.m_clearExposureTicks);
    EXPECT_FALSE(state.m_setExposureTick);
    EXPECT_EQ(state.m_exposureSliderPos,
              static_cast<int>(std::trunc(8192.0 * std::log(state.m_exposure) / std::log(2.0) + 65536.0)));
  }
  // Exposure 2^-4.08 or so: well below the manual slider's 1.
  EXPECT_LT(state.m_exposure, 0.07f);
}

void FillImage(FloatImage& image, int w, int h, float value) {
  image.Allocate(w, h);
  for (int row = 0; row < h; ++row) {
    for (int col = 0; col < 3 * w; ++col) image.m_rows[row][col] = value;
  }
}

TEST(FrameRenderer, AutoExposureConvergesOnAUniformMap) {
  SceneGlobalsGuard guard;
  MockScene scene;
  // Grey 0.01 everywhere: gamma-encoded 0.01^(1/2.2), Y a quarter of that.
  FillImage(g_environmentImage, 12, 16, 0.01f);
  const double y = std::pow(0.01, 1.0 / 2.2) * 0.25;
  const double target = 32.0 / (65536.0 * y);
  g_exposureVelocity = 0.0f;
  FrameState state;  // Auto: neither radio button checked
  state.m_exposure = 0.0f;
  RenderFrameScene(&scene.device, &scene.context, state);
  // First step from rest: 70 % of 1 % of the error.
  EXPECT_NEAR(state.m_exposure, 0.007 * target, 1e-7);
  EXPECT_TRUE(state.m_exposureSliderMoved);
  EXPECT_TRUE(state.m_clearExposureTicks);
  EXPECT_TRUE(state.m_setExposureTick);
  const int targetTick = static_cast<int>(std::trunc(8192.0 * std::log(target) / std::log(2.0) + 65536.0));
  EXPECT_EQ(state.m_exposureTickPos, targetTick);
  for (int frame = 0; frame < 1500; ++frame) UpdateFrameExposure(state);
  // The spring stops once 0.7 % of the error is under half a float ulp of the
  // exposure, about 70 ulps (1e-5 relative) from the target.
  EXPECT_NEAR(state.m_exposure, target, 1e-5 * target);
  EXPECT_NEAR(g_exposureVelocity, 0.0, 1e-8);
  EXPECT_EQ(state.m_exposureSliderPos,
            static_cast<int>(std::trunc(8192.0 * std::log(state.m_exposure) / std::log(2.0) + 65536.0)));
  EXPECT_EQ(state.m_exposureTickPos, targetTick);
  EXPECT_EQ(state.m_exposureLabelText, ExposureLabelText(state.m_exposure));
}

TEST(FrameRenderer, AutoExposureWithoutAMapClimbsToOneAndStays) {
  SceneGlobalsGuard guard;  // leaves g_environmentImage empty
  g_exposureVelocity = 0.0f;
  FrameState state;
  state.m_exposure = 0.0f;
  for (int frame = 0; frame < 400; ++frame) UpdateFrameExposure(state);
  EXPECT_EQ(state.m_exposure, 1.0f);
  EXPECT_EQ(state.m_exposureSliderPos, 65536);
  // The target 32 / (65536 * 1e-10) lies far beyond the slider's end.
  EXPECT_EQ(state.m_exposureTickPos,
            static_cast<int>(std::trunc(8192.0 * std::log(32.0 / 65536e-10) / std::log(2.0) + 65536.0)));
  EXPECT_GT(state.m_exposureTickPos, 65536);
  EXPECT_EQ(state.m_exposureLabelText, "Exposure: 1.000000");
}

TEST(FrameRenderer, AutoExposureRecoversAfterAMapWithInfinitePixels) {
  SceneGlobalsGuard guard;
  // Infinity times the outer ring's weight 0 makes the mean, and so the
  // target, NaN.
  FillImage(g_environmentImage, 12, 16, std::numeric_limits<float>::infinity());
  g_exposureVelocity = 0.0f;
  FrameState state;
  state.m_exposure = 0.5f;
  UpdateFrameExposure(state);
  EXPECT_EQ(state.m_exposure, 0.0f);
  EXPECT_EQ(g_exposureVelocity, 0.0f);
  // The next map steers the exposure again.
  FillImage(g_environmentImage, 12, 16, 0.01f);
  for (int frame = 0; frame < 1500; ++frame) UpdateFrameExposure(state);
  EXPECT_NEAR(state.m_exposure, 32.0 / (65536.0 * 0.25 * std::pow(0.01, 1.0 / 2.2)), 1e-6);
}

// ---- Frames from the software device ----

// Gamma-encoded colour per face cell, each channel 0.1 or 0.9 and no two alike.
struct CellColour {
  CrossCell cell;
  float encoded[3];
};
constexpr CellColour kCellColours[6] = {
    {{1, 1}, {0.9f, 0.9f, 0.1f}}, {{1, 0}, {0.1f, 0.1f, 0.9f}}, {{1, 2}, {0.9f, 0.1f, 0.9f}},
    {{1, 3}, {0.1f, 0.9f, 0.9f}}, {{0, 1}, {0.1f, 0.9f, 0.1f}}, {{2, 1}, {0.9f, 0.1f, 0.1f}},
};

const float* ColourOfCell(int column, int row) {
  for (const CellColour& c : kCellColours) {
    if (c.cell.column == column && c.cell.row == row) return c.encoded;
  }
  return nullptr;
}

// Layer textures of the six-colour cross on g_renderWindow's device, made
// the way the loader makes them, and the scene resources, in the globals for
// the length of a test.
class FrameRendererDevice : public ::testing::Test {
 protected:
  static constexpr int kFace = 16;

  void SetUp() override {
    ASSERT_TRUE(g_renderWindow.m_ready);
    m_keeper = std::make_unique<RenderWindowKeeper>();
    const DeviceScene& resources = DeviceSceneResources();
    g_cubeMesh = resources.cube;
    g_gridMesh = resources.grid;
    g_specularTeapot = resources.specular;
    g_diffuseTeapot = resources.diffuse;

    FloatImage cross;
    FillImage(cross, 3 * kFace, 4 * kFace, 0.0f);
    for (const CellColour& c : kCellColours) {
      for (int row = 0; row < kFace; ++row) {
        for (int col = 0; col < kFace; ++col) {
          float* p = cross.Pixel(c.cell.row * kFace + row, c.cell.column * kFace + col);
          for (int ch = 0; ch < 3; ++ch) p[ch] = static_cast<float>(std::pow(c.encoded[ch], 2.2));
        }
      }
    }
    for (int i = 0; i < 3; ++i) {
      DWORD flags = 0, width = kFace, height = kFace, levels = 9;
      D3DX_SURFACEFORMAT format = D3DX_SF_R8G8B8;
      ASSERT_EQ(D3DXCreateCubeMapTexture(g_renderWindow.m_device, &flags, i == 0 ? DDSCAPS2_CUBEMAP_ALLFACES : 0,
                                         0, &width, &height, &format, nullptr, &m_layers[i], &levels),
                0);
    }
    ASSERT_EQ(EncodeCubeLayers(cross, kFace, kFace, m_layers), CubeLayersResult::Ok);
    // The diffuse map is the same cross: what differs is how it is indexed.
    for (int i = 0; i < 3; ++i) g_specularLayers[i] = g_diffuseLayers[i] = m_layers[i];
  }

  void TearDown() override {
    m_keeper.reset();  // unbinds the layers first
    for (IDirectDrawSurface7* layer : m_layers) {
      if (layer != nullptr) layer->Release();
    }
  }

  // Channels of the render target's pixel at the view centre, 0..255.
  static std::vector<int> CentrePixel() {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    EXPECT_EQ(g_renderWindow.m_primary->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), 0);
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(desc.lpSurface) +
                                                        static_cast<size_t>(desc.lPitch) * (g_renderWindow.m_height / 2));
    const uint32_t pixel = row[g_renderWindow.m_width / 2];
    g_renderWindow.m_primary->Unlock(nullptr);
    return {static_cast<int>((pixel >> 16) & 0xFF), static_cast<int>((pixel >> 8) & 0xFF),
            static_cast<int>(pixel & 0xFF)};
  }

  // The cross cell the exposure samples for world direction d.
  static const float* CellColourOf(const Vec3& d) {
    const CubeCrossPoint p = CubeCrossCoordinates(Vec3(d.y, d.z, -d.x));
    return ColourOfCell(static_cast<int>(p.u * 3), static_cast<int>(p.v * 4));
  }

  static void ExpectShown(const std::vector<int>& shown, const float* encoded, double gain) {
    ASSERT_NE(encoded, nullptr);
    for (int ch = 0; ch < 3; ++ch) {
      // 8-bit layers and the 255/256 of the stage arithmetic: within 3 of the value.
      EXPECT_NEAR(shown[ch], 255.0 * gain * encoded[ch], 3.0) << "channel " << ch;
    }
  }

  SceneGlobalsGuard m_guard;
  std::unique_ptr<RenderWindowKeeper> m_keeper;
  IDirectDrawSurface7* m_layers[3] = {};
};

struct ViewCase {
  const char* name;
  float theta, phi;
};
constexpr ViewCase kSixViews[] = {{"+x", 0, 0},         {"+y", kPi / 2, 0}, {"-x", kPi, 0},
                                  {"-y", -kPi / 2, 0}, {"up", 0, 1.5f},    {"down", 0, -1.5f}};

// Manual exposure 2^-8 shows each encoded value as it is (min(1, 256 e c)).
FrameState DimManualState(const ViewCase& view) {
  FrameState state;
  state.m_theta = view.theta;
  state.m_phi = view.phi;
  state.m_manual = true;
  state.m_exposureSliderPos = 0;
  state.m_specularReflectance = 65536;
  state.m_diffuseReflectance = 65536;
  return state;
}

TEST_F(FrameRendererDevice, CentrePixelShowsTheCrossCellOfTheViewDirection) {
  for (const ViewCase& view : kSixViews) {
    SCOPED_TRACE(view.name);
    FrameState state = DimManualState(view);
    RenderFrameScene(g_renderWindow.m_device, g_renderWindow.m_context, state);
    Vec3 d;
    d.SetFromAngles(view.theta, view.phi);
    ExpectShown(CentrePixel(), CellColourOf(d), 1.0);
  }
}

// The middle of an object faces the camera, so both its normal and its
// reflection vector point back at the viewer: the cell behind the camera.
TEST_F(FrameRendererDevice, ObjectCentresShowTheCellBehindTheViewer) {
  const struct {
    const char* name;
    bool specular, diffuse, monolith;
    double gain;  // the head-on monolith pair reflects 0.04^(1/2.2)
  } objects[] = {{"specular teapot", true, false, false, 1.0},
                 {"diffuse teapot", false, true, false, 1.0},
                 {"monolith", false, false, true, 0.23150}};
  for (const auto& object : objects) {
    for (int v = 0; v < 4; ++v) {
      const ViewCase& view = kSixViews[v];
      SCOPED_TRACE(std::string(object.name) + " looking " + view.name);
      FrameState state = DimManualState(view);
      state.m_specularTeapot = object.specular;
      state.m_diffuseTeapot = object.diffuse;
      state.m_monolith = object.monolith;
      state.m_rotation = view.theta;  // the slab's broad side faces the camera
      RenderFrameScene(g_renderWindow.m_device, g_renderWindow.m_context, state);
      Vec3 back;
      back.SetFromAngles(view.theta + kPi, -view.phi);
      ExpectShown(CentrePixel(), CellColourOf(back), object.gain);
    }
  }
}

TEST_F(FrameRendererDevice, BackgroundCubeCoversEveryPixel) {
  // Paint the target a colour no face has; the frame clears only depth.
  constexpr uint32_t kMarker = 0x123456;
  g_renderWindow.m_context->SetClearColor(kMarker);
  g_renderWindow.m_context->Clear(D3DCLEAR_TARGET);
  g_renderWindow.m_context->SetClearColor(0);
  FrameState state = DimManualState({"tilted", 0.7f, 0.4f});
  RenderFrameScene(g_renderWindow.m_device, g_renderWindow.m_context, state);
  DDSURFACEDESC2 desc{};
  desc.dwSize = sizeof desc;
  ASSERT_EQ(g_renderWindow.m_primary->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), 0);
  int marked = 0;
  for (DWORD y = 0; y < desc.dwHeight; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const BYTE*>(desc.lpSurface) +
                                                        static_cast<size_t>(desc.lPitch) * y);
    for (DWORD x = 0; x < desc.dwWidth; ++x) marked += (row[x] & 0xFFFFFF) == kMarker;
  }
  g_renderWindow.m_primary->Unlock(nullptr);
  EXPECT_EQ(marked, 0);
}

TEST_F(FrameRendererDevice, FrameWithoutBackgroundOrObjectsIsBlack) {
  FrameState state = DimManualState(kSixViews[0]);
  state.m_background = false;
  RenderFrameScene(g_renderWindow.m_device, g_renderWindow.m_context, state);
  EXPECT_EQ(CentrePixel(), (std::vector<int>{0, 0, 0}));
}

}  // namespace
