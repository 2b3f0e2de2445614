// Frame rendering: steps in the order the viewer has always drawn them, so
// that the states each object leaves behind are the ones the next expects.
// Held by tests/render/frame_renderer_test.cpp.
#include "render/frame_renderer.h"

#include <cmath>
#include <cstring>

#include "core/same_bits.h"
#include "image/environment_globals.h"
#include "render/auto_exposure.h"
#include "render/d3d7windowmfc.h"
#include "render/env_view_matrix.h"
#include "render/exposure_stages.h"
#include "render/monolith_draw.h"
#include "render/scene_meshes.h"

float g_exposurePhase = 0.0f;
float g_exposureVelocity = 0.0f;

namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kQuarterTurn = 1.5707964f;
constexpr float kNear = 0.01f;
constexpr float kFar = 20.0f;
constexpr float kObjectDistance = 5.0f;
constexpr double kSliderRange = 65536.0;

D3DXVECTOR3 ToD3dx(const Vec3& v) { return {v.x, v.y, v.z}; }

// The camera-space normal or reflection vector, turned back into the
// environment's frame, indexes the cube map on stages 0 and 1.
void SetEnvironmentTextureTransforms(IDirect3DDevice7* device) {
  D3DXMATRIX toEnvironment;
  D3DXMatrixIdentity(&toEnvironment);  // kept if the view were ever singular
  D3DXMatrixInverse(&toEnvironment, nullptr, &g_envViewMatrix);
  device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &toEnvironment);
  device->SetTransform(D3DTRANSFORMSTATE_TEXTURE1, &toEnvironment);
}

void SetGeneratedCoordinates(IDirect3DDevice7* device, DWORD texCoordIndex) {
  for (DWORD stage = 0; stage < 2; ++stage) {
    device->SetTextureStageState(stage, D3DTSS_TEXCOORDINDEX, texCoordIndex);
    device->SetTextureStageState(stage, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
  }
}

void SetOpaqueBlending(IDirect3DDevice7* device) {
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ZERO);
}

// Reflectance slider position times the exposure: the object's effective exposure.
float ObjectExposure(int reflectance, float exposure) {
  return static_cast<float>(reflectance / kSliderRange * exposure);
}

void DrawDiffuseTeapot(IDirect3DDevice7* device, const FrameState& state) {
  SetupLayerPair(device, ObjectExposure(state.m_diffuseReflectance, state.m_exposure), g_diffuseLayers, FALSE);
  SetOpaqueBlending(device);
  device->SetRenderState(D3DRENDERSTATE_ZBIAS, 0);
  SetEnvironmentTextureTransforms(device);
  SetGeneratedCoordinates(device, D3DTSS_TCI_CAMERASPACENORMAL);
  if (g_diffuseTeapot != nullptr) g_diffuseTeapot->Draw();
}

void DrawSpecularTeapot(IDirect3DDevice7* device, const FrameState& state) {
  SetupLayerPair(device, ObjectExposure(state.m_specularReflectance, state.m_exposure), g_specularLayers, FALSE);
  if (state.m_transparent) {
    // Additive, and depth-tested only against a diffuse teapot drawn before it.
    device->SetRenderState(D3DRENDERSTATE_ZENABLE, state.m_diffuseTeapot ? TRUE : FALSE);
    device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
    device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
    device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
    device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  } else {
    SetOpaqueBlending(device);
  }
  device->SetRenderState(D3DRENDERSTATE_ZBIAS, 1);
  SetEnvironmentTextureTransforms(device);
  SetGeneratedCoordinates(device, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  if (g_specularTeapot != nullptr) g_specularTeapot->Draw();
}

// trunc(8192 log2(target) + 65536), not limited to the slider. The target
// lies between 2^-9 and 32 / (65536 * 1e-10), so the position fits an int.
int TargetTickPosition(double target) {
  const double position = std::trunc(8192.0 * std::log(target) / std::log(2.0) + 65536.0);
  if (!(position > -1e9 && position < 1e9)) return -1;  // never reached; outside the range all the same
  return static_cast<int>(position);
}

struct FrameCamera {
  float theta = 0.0f;
  float phi = 0.0f;
  float fovX = 1.4959965f;
  float fovY = 1.2159357f;
};
// The camera of the last frame drawn with a drawable one.
FrameCamera g_lastGoodCamera;

}  // namespace

bool FrameCameraIsDrawable(const FrameState& state) {
  const auto fovOk = [](float f) { return std::isfinite(f) && f > 0.0f && f < static_cast<float>(kPi); };
  return std::isfinite(state.m_theta) && std::isfinite(state.m_phi) && fovOk(state.m_fovX) && fovOk(state.m_fovY);
}

bool SameFramePicture(const FrameState& a, const FrameState& b) {
  return SameBits(a.m_theta, b.m_theta) && SameBits(a.m_phi, b.m_phi) && SameBits(a.m_fovX, b.m_fovX) &&
         SameBits(a.m_fovY, b.m_fovY) && SameBits(a.m_rotation, b.m_rotation) &&
         SameBits(a.m_exposure, b.m_exposure) && a.m_background == b.m_background &&
         a.m_specularTeapot == b.m_specularTeapot && a.m_diffuseTeapot == b.m_diffuseTeapot &&
         a.m_monolith == b.m_monolith && a.m_transparent == b.m_transparent &&
         a.m_specularReflectance == b.m_specularReflectance && a.m_diffuseReflectance == b.m_diffuseReflectance;
}

Vec3 FrameCubeDirection(float theta, float phi, float fovX, float fovY, double xNdc, double yNdc) {
  Vec3 d;
  d.SetFromAngles(theta, phi);
  const D3DXVECTOR3 eye = ToD3dx(EnvironmentEye(d));
  const D3DXVECTOR3 origin{0.0f, 0.0f, 0.0f};
  const D3DXVECTOR3 up = FrameUpVector(phi);
  D3DXMATRIX view;
  D3DXMatrixLookAtLH(&view, &eye, &origin, &up);
  // The right-handed projection looks down camera -z; _11 = 1 / tan(fovX / 2).
  const double cam[3] = {xNdc * std::tan(fovX / 2.0), yNdc * std::tan(fovY / 2.0), -1.0};
  // Row vectors: camera = cube × view, and the view's rotation is orthonormal.
  double c[3];
  for (int j = 0; j < 3; ++j) c[j] = cam[0] * view(j, 0) + cam[1] * view(j, 1) + cam[2] * view(j, 2);
  return Vec3(static_cast<float>(c[0]), static_cast<float>(c[1]), static_cast<float>(c[2]));
}

Vec3 EnvironmentEye(const Vec3& d) { return {-d.y, -d.x, d.z}; }

D3DXVECTOR3 FrameUpVector(float phi) {
  // In double so that no angle overflows an integer; |k| stays exact far
  // beyond any angle the camera reaches.
  const double k = std::trunc(2.0 * static_cast<double>(phi) / kPi);
  const bool down = std::fmod(std::fabs(k) + 1.0, 4.0) >= 2.0;  // bit 1 of |k| + 1
  return {0.0f, 0.0f, down ? -1.0f : 1.0f};
}

void UpdateFrameExposure(FrameState& state) {
  state.m_exposureSliderMoved = false;
  state.m_setExposureTick = false;
  state.m_clearExposureTicks = true;  // every mode starts from no tick mark
  if (state.m_sineWave) {
    state.m_exposure = SineExposure(g_exposurePhase);
    state.m_exposureSliderPos = ExposureSliderPosition(state.m_exposure);
    state.m_exposureSliderMoved = true;
  } else if (state.m_manual) {
    state.m_exposure = ManualExposure(state.m_exposureSliderPos);
  } else {
    const double target =
        AutoExposureTarget(g_environmentImage, state.m_theta, state.m_phi, state.m_fovX, state.m_fovY);
    StepAutoExposure(static_cast<float>(target), state.m_exposure, g_exposureVelocity);
    // A map with infinite pixels makes the target NaN; the step then lands on
    // exposure 0, but a NaN velocity would hold it there for good.
    if (!std::isfinite(g_exposureVelocity)) g_exposureVelocity = 0.0f;
    state.m_exposureSliderPos = ExposureSliderPosition(state.m_exposure);
    state.m_exposureSliderMoved = true;
    // The tick shows where the exposure is heading; a target beyond the
    // slider's range gives a position the slider refuses, so no tick.
    state.m_setExposureTick = true;
    state.m_exposureTickPos = TargetTickPosition(target);
  }
  state.m_exposureLabelText = ExposureLabelText(state.m_exposure);
}

void RenderFrameScene(IDirect3DDevice7* device, ID3DXContext* context, FrameState& state) {
  // A camera the projection cannot draw is replaced by the last good one for
  // this frame; what the window holds is given back unchanged.
  const FrameCamera asked{state.m_theta, state.m_phi, state.m_fovX, state.m_fovY};
  if (FrameCameraIsDrawable(state)) {
    g_lastGoodCamera = asked;
  } else {
    state.m_theta = g_lastGoodCamera.theta;
    state.m_phi = g_lastGoodCamera.phi;
    state.m_fovX = g_lastGoodCamera.fovX;
    state.m_fovY = g_lastGoodCamera.fovY;
  }
  struct Restore {
    FrameState& s;
    FrameCamera c;
    ~Restore() {
      s.m_theta = c.theta;
      s.m_phi = c.phi;
      s.m_fovX = c.fovX;
      s.m_fovY = c.fovY;
    }
  } restore{state, asked};

  // Projection; this aspect (height over width in tangents) gives _11 = 1/tan(fovX/2).
  const float aspect = static_cast<float>(std::tan(state.m_fovY / 2.0) / std::tan(state.m_fovX / 2.0));
  D3DXMatrixPerspectiveFov(&state.m_projMatrix, state.m_fovY, aspect, kNear, kFar);
  device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &state.m_projMatrix);

  D3DXMatrixIdentity(&state.m_worldMatrix);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &state.m_worldMatrix);

  // The environment's view: rotation only, looking from the origin along v.
  state.m_viewDir.SetFromAngles(state.m_theta, state.m_phi);
  const Vec3 v = EnvironmentEye(state.m_viewDir);
  const D3DXVECTOR3 eye = ToD3dx(v);
  const D3DXVECTOR3 origin{0.0f, 0.0f, 0.0f};
  const D3DXVECTOR3 up = FrameUpVector(state.m_phi);
  D3DXMatrixLookAtLH(&state.m_viewMatrix, &eye, &origin, &up);
  state.m_viewMatrix._41 = 0.0f;
  state.m_viewMatrix._42 = 0.0f;
  state.m_viewMatrix._43 = 0.0f;
  device->SetTransform(D3DTRANSFORMSTATE_VIEW, &state.m_viewMatrix);

  // The background cube covers every pixel, so only depth needs clearing under it.
  if (context != nullptr) {
    context->Clear(state.m_background ? D3DCLEAR_ZBUFFER : D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  }

  device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESSEQUAL);
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);

  UpdateFrameExposure(state);

  device->BeginScene();

  if (state.m_background) {
    SetupLayerPair(device, state.m_exposure, g_specularLayers, FALSE);
    device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, g_cubeMesh.vertexBuffer, 0,
                                   static_cast<DWORD>(g_cubeMesh.vertexCount), g_cubeMesh.indices,
                                   static_cast<DWORD>(g_cubeMesh.indexCount), 0);
  }

  // Objects: a quarter turn about x stands the y-up teapot on z, then the rotation.
  const D3DXVECTOR3 xAxis{1.0f, 0.0f, 0.0f};
  D3DXMATRIX standUp, turn;
  D3DXMatrixRotationAxis(&standUp, &xAxis, kQuarterTurn);
  D3DXMatrixRotationZ(&turn, state.m_rotation);
  D3DXMatrixMultiply(&state.m_worldMatrix, &standUp, &turn);
  device->SetTransform(D3DTRANSFORMSTATE_WORLD, &state.m_worldMatrix);

  g_envViewMatrix = state.m_viewMatrix;

  // Same rotation as the environment's view, from 5 units back.
  const D3DXVECTOR3 objectEye{-kObjectDistance * v.x, -kObjectDistance * v.y, -kObjectDistance * v.z};
  D3DXMatrixLookAt(&state.m_viewMatrix, &objectEye, &origin, &up);
  device->SetTransform(D3DTRANSFORMSTATE_VIEW, &state.m_viewMatrix);

  if (state.m_diffuseTeapot) DrawDiffuseTeapot(device, state);
  if (state.m_specularTeapot) DrawSpecularTeapot(device, state);
  if (state.m_monolith) DrawMonolithFaces(device, state);

  device->EndScene();
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, FALSE);
}

void PresentFrame(HDC windowDc) { g_renderWindow.BitBltTo(windowDc, 16, 16); }
