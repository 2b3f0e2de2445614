// Vertex buffers and the Direct3D object that creates them.
// Conventions: a buffer holds dwNumVertices vertices of its flexible vertex
// format, packed; Lock hands out the whole array. Held by
// tests/platform/d3d/context_test.cpp.
#pragma once

#include <vector>

#include "platform/d3d/com_object.h"
#include "platform/api/d3d.h"
#include "platform/d3d/fvf_layout.h"

namespace d3dsoft {

class SoftVertexBuffer final : public RefCounted<IDirect3DVertexBuffer7> {
 public:
  SoftVertexBuffer(const D3DVERTEXBUFFERDESC& desc, const FvfLayout& layout);
  HRESULT Lock(DWORD flags, void** data, DWORD* size) override;
  HRESULT Unlock() override;
  HRESULT GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc) override;

  const BYTE* Data() const { return m_bytes.data(); }
  const FvfLayout& Layout() const { return m_layout; }
  DWORD VertexCount() const { return m_desc.dwNumVertices; }
  bool IsLocked() const { return m_locked; }

 private:
  D3DVERTEXBUFFERDESC m_desc;
  FvfLayout m_layout;
  std::vector<BYTE> m_bytes;
  bool m_locked = false;
};

class SoftDirect3D final : public RefCounted<IDirect3D7> {
 public:
  HRESULT CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** buffer,
                             DWORD flags) override;
};

// A new Direct3D object with one reference.
IDirect3D7* CreateDirect3D();

}  // namespace d3dsoft
