// Shared set-up of the device tests: a small off-screen context, camera
// matrices, the background cube and cube textures filled texel by texel.
// Cameras are left-handed (x right, y up, looking along +z in view space).
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "platform/d3d/d3dx.h"
#include "platform/d3d/surface.h"

namespace d3dtest {

struct Vec {
  float x, y, z;
};

inline Vec Cross(Vec a, Vec b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

// View whose camera sits at the origin looking along `forward` with `up`.
inline D3DMATRIX LookView(Vec forward, Vec up) {
  const Vec right = Cross(up, forward);
  D3DMATRIX m{};
  m._11 = right.x, m._21 = right.y, m._31 = right.z;
  m._12 = up.x, m._22 = up.y, m._32 = up.z;
  m._13 = forward.x, m._23 = forward.y, m._33 = forward.z;
  m._44 = 1;
  return m;
}

// Left-handed perspective with a 90 degree field of view in both axes.
inline D3DMATRIX Perspective90(float zNear = 0.01f, float zFar = 20.0f) {
  D3DMATRIX m{};
  m._11 = 1, m._22 = 1;
  m._33 = zFar / (zFar - zNear);
  m._34 = 1;
  m._43 = -zNear * zFar / (zFar - zNear);
  return m;
}

inline D3DMATRIX Identity() {
  D3DMATRIX m{};
  m._11 = m._22 = m._33 = m._44 = 1;
  return m;
}

// The background cube: vertex k has −1 on the axes whose bit is set, and its
// direction as normal and cube-map coordinate.
struct CubeVertex {
  float x, y, z, nx, ny, nz, s, t, r;
};
constexpr DWORD kCubeFvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0);
inline void CubeGeometry(CubeVertex vertices[8], WORD indices[36]) {
  for (int k = 0; k < 8; ++k) {
    const float x = (k & 1) ? -1.f : 1.f, y = (k & 2) ? -1.f : 1.f, z = (k & 4) ? -1.f : 1.f;
    vertices[k] = {x, y, z, x, y, z, x, y, z};
  }
  const WORD list[36] = {0, 1, 2, 1, 2, 3, 4, 5, 6, 5, 6, 7, 0, 4, 2, 2, 6, 4,
                         1, 3, 5, 3, 7, 5, 0, 1, 4, 1, 4, 5, 2, 3, 6, 3, 6, 7};
  for (int i = 0; i < 36; ++i) indices[i] = list[i];
}

class RenderFixture {
 public:
  RenderFixture(int width, int height) : m_width(width), m_height(height) {
    EXPECT_EQ(D3DXInitialize(), S_OK);
    EXPECT_EQ(D3DXCreateContextEx(D3DX_DEFAULT, D3DX_CONTEXT_OFFSCREEN, nullptr, nullptr, 32, 0, D3DX_DEFAULT,
                                  0, 0, width, height, D3DX_DEFAULT, &m_context),
              S_OK);
    m_device = m_context->GetD3DDevice();
    m_target = d3dsoft::AsSoftSurface(m_context->GetPrimary());
    m_device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    m_device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
    D3DMATRIX projection = Perspective90();
    m_device->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  }
  ~RenderFixture() {
    m_target->Release();
    m_device->Release();
    m_context->Release();
  }
  RenderFixture(const RenderFixture&) = delete;
  RenderFixture& operator=(const RenderFixture&) = delete;

  IDirect3DDevice7* Device() const { return m_device; }
  ID3DXContext* Context() const { return m_context; }
  uint32_t Pixel(int x, int y) const {
    return m_target->Texels()[y * m_target->PitchTexels() + x] & 0xFFFFFF;
  }
  int Width() const { return m_width; }
  int Height() const { return m_height; }

  void SetView(Vec forward, Vec up) {
    D3DMATRIX view = LookView(forward, up);
    m_device->SetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  }

  void DrawCube() {
    CubeVertex vertices[8];
    WORD indices[36];
    CubeGeometry(vertices, indices);
    EXPECT_EQ(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, kCubeFvf, vertices, 8, indices, 36, 0),
              D3D_OK);
  }

 private:
  int m_width, m_height;
  ID3DXContext* m_context = nullptr;
  IDirect3DDevice7* m_device = nullptr;
  d3dsoft::SoftSurface* m_target = nullptr;
};

// A cube texture whose texels come from fill(face, level, x, y) (X8R8G8B8).
inline IDirectDrawSurface7* MakeCubeTexture(IDirect3DDevice7* device, DWORD size, DWORD levels,
                                            const std::function<uint32_t(int, int, int, int)>& fill) {
  DWORD w = size, h = size;
  D3DX_SURFACEFORMAT format = D3DX_SF_R8G8B8;
  IDirectDrawSurface7* texture = nullptr;
  EXPECT_EQ(D3DXCreateCubeMapTexture(device, nullptr, 0, 0, &w, &h, &format, nullptr, &texture, &levels),
            S_OK);
  auto* root = d3dsoft::AsSoftSurface(texture);
  for (int face = 0; face < 6; ++face) {
    int level = 0;
    for (d3dsoft::SoftSurface* s = root->Face(face); s != nullptr; s = s->NextLevel(), ++level) {
      for (int y = 0; y < s->Height(); ++y) {
        for (int x = 0; x < s->Width(); ++x) s->Texels()[y * s->PitchTexels() + x] = fill(face, level, x, y);
      }
    }
  }
  return texture;
}

}  // namespace d3dtest
