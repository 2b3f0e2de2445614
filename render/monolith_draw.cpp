// Fresnel monolith drawing. Held by tests/render/monolith_draw_test.cpp.
#include "render/monolith_draw.h"

#include "image/environment_globals.h"
#include "render/env_view_matrix.h"
#include "render/exposure_stages.h"
#include "render/monolith_fresnel.h"
#include "render/scene_meshes.h"

namespace {

// Must equal the factor 5 in MonolithViewingCosine: otherwise the reflectance would be worked out
// for an eye other than the one the faces are drawn from.
constexpr float kObjectDistance = 5.0f;

void SetFaceBlending(IDirect3DDevice7* device, bool transparent) {
  // Every exposure set-up below switches the depth test on again, so
  // "Transparent" only stops depth writes and makes the faces additive.
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, transparent ? FALSE : TRUE);
  device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, transparent ? FALSE : TRUE);
  device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, transparent ? TRUE : FALSE);
  // ONE and ZERO replace the pixel, just as with blending off. ONE and ONE add each face to the
  // picture, and with depth writes stopped one face cannot hide another, so the drawing order of
  // the faces does not matter.
  device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRENDERSTATE_DESTBLEND, transparent ? D3DBLEND_ONE : D3DBLEND_ZERO);
}

}  // namespace

void DrawMonolithFaces(IDirect3DDevice7* device, FrameState& state) {
  SetFaceBlending(device, state.m_transparent);

  // Comes first because both the eye below and the reflectances in the loop are taken from this
  // direction.
  state.m_viewDir.SetFromAngles(state.m_theta, state.m_phi);
  const Vec3& d = state.m_viewDir;
  // Minus 5 times the world viewing direction (-d.y, -d.x, d.z), so the camera looks through the
  // origin: d = (1, 0, 0) gives the eye (0, 5, 0), looking along -y.
  const D3DXVECTOR3 eye{-kObjectDistance * -d.y, -kObjectDistance * -d.x, -kObjectDistance * d.z};
  const D3DXVECTOR3 origin{0.0f, 0.0f, 0.0f};
  const D3DXVECTOR3 up{0.0f, 0.0f, 1.0f};
  D3DXMatrixLookAt(&state.m_viewMatrix, &eye, &origin, &up);
  device->SetTransform(D3DTRANSFORMSTATE_VIEW, &state.m_viewMatrix);

  // The loop makes stages 0 and 1 generate reflection vectors in camera space. The inverse of the
  // environment view takes them out of camera space before the lookup, so reflections follow the
  // background's view and not the slab's own.
  D3DXMATRIX toEnvironment;
  D3DXMatrixIdentity(&toEnvironment);  // kept if the view were ever singular
  D3DXMatrixInverse(&toEnvironment, nullptr, &g_envViewMatrix);
  device->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &toEnvironment);
  device->SetTransform(D3DTRANSFORMSTATE_TEXTURE1, &toEnvironment);
  // Without this flag the stage ignores its texture matrix; COUNT3 keeps all three components of
  // the direction.
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
  device->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);

  for (int pair = 0; pair < kMonolithPairCount; ++pair) {
    const float reflectance = MonolithReflectance(d, pair, state.m_rotation, state.m_exposure);
    // The reflectance already contains the exposure and serves both faces of the pair, so one
    // set-up per pair is enough. The coordinate source is set after this call so that it holds
    // whatever the set-up chose.
    SetupLayerPair(device, reflectance, g_specularLayers, TRUE);
    device->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
    for (int face = 0; face < 2; ++face) {
      state.m_worldMatrix = MonolithFaceTransform(pair, face, state.m_rotation);
      device->SetTransform(D3DTRANSFORMSTATE_WORLD, &state.m_worldMatrix);
      device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, g_gridMesh.vertexBuffer, 0,
                                     static_cast<DWORD>(g_gridMesh.vertexCount), g_gridMesh.indices,
                                     static_cast<DWORD>(g_gridMesh.indexCount), 0);
    }
  }
}
