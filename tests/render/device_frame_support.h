// Frames from the software device behind g_renderWindow: the scene
// resources made once for a test binary, and a keeper that puts the shared
// render window back as a test found it.
#pragma once

#include <algorithm>
#include <vector>

#include "render/d3d7windowmfc.h"
#include "render/scene_meshes.h"

// The scene resources on g_renderWindow's device, made once for the binary.
struct DeviceScene {
  IndexedMesh cube, grid;
  ID3DXSimpleShape* specular;
  ID3DXSimpleShape* diffuse;
};
inline const DeviceScene& DeviceSceneResources() {
  static const DeviceScene scene = [] {
    CreateSceneResources();
    return DeviceScene{g_cubeMesh, g_gridMesh, g_specularTeapot, g_diffuseTeapot};
  }();
  return scene;
}

// Puts the scene resources into the globals a frame draws (a test's guard
// of the globals restores them).
inline void UseDeviceSceneResources() {
  const DeviceScene& resources = DeviceSceneResources();
  g_cubeMesh = resources.cube;
  g_gridMesh = resources.grid;
  g_specularTeapot = resources.specular;
  g_diffuseTeapot = resources.diffuse;
}

// Puts the shared render window back as a test found it: render and stage
// states, textures, transforms, material and the picture (depth cleared to
// far), so that other tests on the same device see no trace of a frame.
class RenderWindowKeeper {
 public:
  RenderWindowKeeper() {
    IDirect3DDevice7* device = g_renderWindow.m_device;
    for (DWORD s = 0; s < D3DRENDERSTATE_COUNT; ++s) {
      device->GetRenderState(static_cast<D3DRENDERSTATETYPE>(s), &m_render[s]);
    }
    for (DWORD stage = 0; stage < 8; ++stage) {
      for (DWORD s = 0; s < D3DTSS_COUNT; ++s) {
        device->GetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s), &m_stages[stage][s]);
      }
      device->GetTexture(stage, &m_textures[stage]);  // holds a reference until restored
    }
    for (int t = 0; t < kTransformCount; ++t) device->GetTransform(kTransforms[t], &m_transforms[t]);
    device->GetMaterial(&m_material);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (g_renderWindow.m_primary->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) == 0) {
      const auto* bytes = static_cast<const BYTE*>(desc.lpSurface);
      m_picture.assign(bytes, bytes + static_cast<size_t>(desc.lPitch) * desc.dwHeight);
      g_renderWindow.m_primary->Unlock(nullptr);
    }
  }
  ~RenderWindowKeeper() {
    IDirect3DDevice7* device = g_renderWindow.m_device;
    for (DWORD s = 0; s < D3DRENDERSTATE_COUNT; ++s) {
      device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(s), m_render[s]);
    }
    for (DWORD stage = 0; stage < 8; ++stage) {
      for (DWORD s = 0; s < D3DTSS_COUNT; ++s) {
        // ADDRESS reads back as ADDRESSU; U and V are restored one by one.
        if (s == D3DTSS_ADDRESS) continue;
        device->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(s), m_stages[stage][s]);
      }
      device->SetTexture(stage, m_textures[stage]);
      if (m_textures[stage] != nullptr) m_textures[stage]->Release();
    }
    for (int t = 0; t < kTransformCount; ++t) device->SetTransform(kTransforms[t], &m_transforms[t]);
    device->SetMaterial(&m_material);
    g_renderWindow.m_context->Clear(D3DCLEAR_ZBUFFER);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (!m_picture.empty() && g_renderWindow.m_primary->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) == 0) {
      std::copy(m_picture.begin(), m_picture.end(), static_cast<BYTE*>(desc.lpSurface));
      g_renderWindow.m_primary->Unlock(nullptr);
    }
  }
  RenderWindowKeeper(const RenderWindowKeeper&) = delete;
  RenderWindowKeeper& operator=(const RenderWindowKeeper&) = delete;

 private:
  static constexpr int kTransformCount = 11;
  static constexpr D3DTRANSFORMSTATETYPE kTransforms[kTransformCount] = {
      D3DTRANSFORMSTATE_WORLD,    D3DTRANSFORMSTATE_VIEW,     D3DTRANSFORMSTATE_PROJECTION,
      D3DTRANSFORMSTATE_TEXTURE0, D3DTRANSFORMSTATE_TEXTURE1, D3DTRANSFORMSTATE_TEXTURE2,
      D3DTRANSFORMSTATE_TEXTURE3, D3DTRANSFORMSTATE_TEXTURE4, D3DTRANSFORMSTATE_TEXTURE5,
      D3DTRANSFORMSTATE_TEXTURE6, D3DTRANSFORMSTATE_TEXTURE7};
  DWORD m_render[D3DRENDERSTATE_COUNT] = {};
  DWORD m_stages[8][D3DTSS_COUNT] = {};
  IDirectDrawSurface7* m_textures[8] = {};
  D3DMATRIX m_transforms[kTransformCount] = {};
  D3DMATERIAL7 m_material{};
  std::vector<BYTE> m_picture;
};
