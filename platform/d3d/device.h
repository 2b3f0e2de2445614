// SoftDevice: the Direct3D 7 device of the software renderer. It records
// state and hands each draw to the pipeline (draw_pipeline.h).
// Conventions: renders into an X8R8G8B8 target with a float depth buffer,
// both owned by the context that created the device.
// Held by tests/platform/d3d/device_test.cpp.
#pragma once

#include "platform/d3d/com_object.h"
#include "platform/api/d3d.h"
#include "platform/d3d/device_state.h"

namespace d3dsoft {

class SoftSurface;

class SoftDevice final : public RefCounted<IDirect3DDevice7> {
 public:
  SoftDevice(SoftSurface* renderTarget, SoftSurface* depthBuffer);

  HRESULT BeginScene() override;
  HRESULT EndScene() override;
  HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) override;
  HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) override;
  HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) override;
  HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) override;
  HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) override;
  HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) override;
  HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture) override;
  HRESULT SetMaterial(D3DMATERIAL7* material) override;
  HRESULT GetMaterial(D3DMATERIAL7* material) override;
  HRESULT SetLight(DWORD index, D3DLIGHT7* light) override;
  HRESULT LightEnable(DWORD index, BOOL enable) override;
  HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer, DWORD startVertex,
                                 DWORD numVertices, WORD* indices, DWORD indexCount, DWORD flags) override;
  HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount,
                               WORD* indices, DWORD indexCount, DWORD flags) override;

  const DeviceState& State() const { return m_state; }

 private:
  ~SoftDevice() override;
  D3DMATRIX* TransformSlot(D3DTRANSFORMSTATETYPE state);

  DeviceState m_state;
  SoftSurface* m_renderTarget;
  SoftSurface* m_depthBuffer;
  bool m_inScene = false;
};

}  // namespace d3dsoft
