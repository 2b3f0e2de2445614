// Vertex buffers and the Direct3D object (see vertex_buffer.h).
#include "platform/d3d/vertex_buffer.h"

#include "platform/api/ddraw.h"

namespace d3dsoft {
namespace {
// The 16-bit index lists of the interface cannot reach further.
constexpr DWORD kMaxVertices = 65536;
}  // namespace

// Keeps vertices in a zero-filled byte array whose size is the vertex count times the layout's
// stride. CreateVertexBuffer checks the description and parses its format before it constructs a
// buffer. Lock then hands out the array itself rather than a copy, and a single flag holds off a
// second Lock until Unlock.
SoftVertexBuffer::SoftVertexBuffer(const D3DVERTEXBUFFERDESC& desc, const FvfLayout& layout)
    : m_desc(desc), m_layout(layout), m_bytes(static_cast<size_t>(desc.dwNumVertices) * layout.stride, 0) {}

HRESULT SoftVertexBuffer::Lock(DWORD /*flags*/, void** data, DWORD* size) {
  if (data == nullptr) return DDERR_INVALIDPARAMS;
  if (m_locked) return DDERR_SURFACEBUSY;
  m_locked = true;
  *data = m_bytes.data();
  if (size != nullptr) *size = static_cast<DWORD>(m_bytes.size());
  return D3D_OK;
}

HRESULT SoftVertexBuffer::Unlock() {
  if (!m_locked) return DDERR_NOTLOCKED;
  m_locked = false;
  return D3D_OK;
}

HRESULT SoftVertexBuffer::GetVertexBufferDesc(D3DVERTEXBUFFERDESC* desc) {
  if (desc == nullptr) return DDERR_INVALIDPARAMS;
  *desc = m_desc;
  return D3D_OK;
}

// Clears *buffer before looking at the description, so a refused description or vertex format
// leaves the caller with null. Counts from 1 to 65536 pass, and the new object belongs to the
// caller.
HRESULT SoftDirect3D::CreateVertexBuffer(D3DVERTEXBUFFERDESC* desc, IDirect3DVertexBuffer7** buffer,
                                         DWORD /*flags*/) {
  if (buffer == nullptr) return DDERR_INVALIDPARAMS;
  *buffer = nullptr;
  if (desc == nullptr || desc->dwSize != sizeof(D3DVERTEXBUFFERDESC) || desc->dwNumVertices == 0 ||
      desc->dwNumVertices > kMaxVertices) {
    return DDERR_INVALIDPARAMS;
  }
  const FvfLayout layout = ParseFvf(desc->dwFVF);
  if (!layout.valid) return DDERR_INVALIDPARAMS;
  *buffer = new SoftVertexBuffer(*desc, layout);
  return D3D_OK;
}

IDirect3D7* CreateDirect3D() { return new SoftDirect3D; }

}  // namespace d3dsoft
