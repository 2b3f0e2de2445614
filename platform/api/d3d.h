// Direct3D 7: the device, vertex buffers and the Direct3D object, as far as
// the program uses them. Implemented by the software device in this folder.
#pragma once

#include "platform/api/d3dtypes.h"
#include "platform/api/ddraw.h"

class IDirect3DVertexBuffer7 : public IUnknown {
 public:
  virtual HRESULT Lock(DWORD flags, void** data, DWORD* size) = 0;
  virtual HRESULT Unlock() = 0;
  virtual HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc) = 0;
};

class IDirect3D7 : public IUnknown {
 public:
  virtual HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** buffer,
                                     DWORD flags) = 0;
};

class IDirect3DDevice7 : public IUnknown {
 public:
  virtual HRESULT BeginScene() = 0;
  virtual HRESULT EndScene() = 0;
  virtual HRESULT SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) = 0;
  virtual HRESULT SetRenderState(D3DRENDERSTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) = 0;
  virtual HRESULT GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) = 0;
  virtual HRESULT SetTexture(DWORD stage, IDirectDrawSurface7* texture) = 0;
  virtual HRESULT GetTexture(DWORD stage, IDirectDrawSurface7** texture) = 0;
  virtual HRESULT SetMaterial(D3DMATERIAL7* material) = 0;
  virtual HRESULT GetMaterial(D3DMATERIAL7* material) = 0;
  virtual HRESULT SetLight(DWORD index, D3DLIGHT7* light) = 0;
  virtual HRESULT LightEnable(DWORD index, BOOL enable) = 0;
  // Draws an indexed primitive list from a vertex buffer; the indices are
  // relative to startVertex.
  virtual HRESULT DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer,
                                         DWORD startVertex, DWORD numVertices, WORD* indices,
                                         DWORD indexCount, DWORD flags) = 0;
  // The same from vertices in memory of the given flexible vertex format.
  virtual HRESULT DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices,
                                       DWORD vertexCount, WORD* indices, DWORD indexCount,
                                       DWORD flags) = 0;
};

using LPDIRECT3D7 = IDirect3D7*;
using LPDIRECT3DDEVICE7 = IDirect3DDevice7*;
using LPDIRECT3DVERTEXBUFFER7 = IDirect3DVertexBuffer7*;
