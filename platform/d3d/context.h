// SoftContext: the utility library's off-screen context — an X8R8G8B8 render
// target with a float depth buffer, the device drawing into them, and the
// DirectDraw and Direct3D objects. Held by tests/platform/d3d/context_test.cpp.
#pragma once

#include "platform/d3d/com_object.h"
#include "platform/d3d/d3dx.h"

namespace d3dsoft {

class SoftSurface;
class SoftDevice;
class SoftDirect3D;

class SoftDirectDraw final : public RefCounted<IDirectDraw7> {};

class SoftContext final : public RefCounted<ID3DXContext> {
 public:
  // Null when the size is not usable.
  static SoftContext* Create(int width, int height, bool withDepth);

  IDirectDraw7* GetDD() override;
  IDirect3D7* GetD3D() override;
  IDirect3DDevice7* GetD3DDevice() override;
  IDirectDrawSurface7* GetPrimary() override;
  IDirectDrawSurface7* GetZBuffer() override;
  HRESULT SetClearColor(D3DCOLOR color) override;
  HRESULT SetClearDepth(float depth) override;
  HRESULT Clear(DWORD flags) override;
  HRESULT UpdateFrame(DWORD flags) override;

 private:
  SoftContext() = default;
  ~SoftContext() override;

  SoftSurface* m_primary = nullptr;
  SoftSurface* m_depth = nullptr;
  SoftDevice* m_device = nullptr;
  SoftDirectDraw* m_directDraw = nullptr;
  SoftDirect3D* m_direct3D = nullptr;
  D3DCOLOR m_clearColor = 0;
  float m_clearDepth = 1.0f;
};

}  // namespace d3dsoft
