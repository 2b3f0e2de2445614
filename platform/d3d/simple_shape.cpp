// D3DXCreateTeapot and the shape object that draws it: the tessellated Utah
// teapot (teapot_tessellation.h) in a vertex buffer of positions and normals,
// drawn as one indexed triangle list with the device's current states.
// Conventions: model space as the tessellation gives it (y up, spout toward
// +x). Held by tests/platform/d3d/texture_from_file_test.cpp.
#include <cstring>
#include <vector>

#include "platform/d3d/com_object.h"
#include "platform/d3d/d3dx.h"
#include "platform/d3d/teapot_tessellation.h"
#include "platform/d3d/vertex_buffer.h"

namespace {

// Segments per patch side: about four thousand triangles, smooth at the
// sizes the viewer shows.
constexpr int kTeapotDivisions = 8;

class SimpleShape final : public d3dsoft::RefCounted<ID3DXSimpleShape> {
 public:
  SimpleShape(IDirect3DDevice7* device, IDirect3DVertexBuffer7* buffer, int vertexCount,
              std::vector<WORD> indices)
      : m_device(device), m_buffer(buffer), m_vertexCount(vertexCount), m_indices(std::move(indices)) {
    m_device->AddRef();
  }

  HRESULT Draw() override {
    return m_device->DrawIndexedPrimitiveVB(D3DPT_TRIANGLELIST, m_buffer, 0,
                                            static_cast<DWORD>(m_vertexCount), m_indices.data(),
                                            static_cast<DWORD>(m_indices.size()), 0);
  }

 private:
  ~SimpleShape() override {
    m_buffer->Release();
    m_device->Release();
  }

  IDirect3DDevice7* m_device;
  IDirect3DVertexBuffer7* m_buffer;
  int m_vertexCount;
  std::vector<WORD> m_indices;
};

}  // namespace

// Texture coordinates are not generated: only numTexCoords 0 is accepted.
HRESULT D3DXCreateTeapot(IDirect3DDevice7* device, DWORD numTexCoords, ID3DXSimpleShape** shape) {
  if (shape == nullptr) return D3DXERR_INVALIDPARAMS;
  *shape = nullptr;
  if (device == nullptr || numTexCoords != 0) return D3DXERR_INVALIDPARAMS;
  const TeapotMesh mesh = TessellateTeapot(kTeapotDivisions);
  const int count = mesh.VertexCount();
  if (count == 0 || mesh.indices.empty()) return D3DXERR_INVALIDPARAMS;

  // The vertex buffer comes from the Direct3D object behind the device's
  // context; the software device shares one implementation, made here.
  D3DVERTEXBUFFERDESC desc{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_WRITEONLY, D3DFVF_XYZ | D3DFVF_NORMAL,
                           static_cast<DWORD>(count)};
  IDirect3D7* direct3D = d3dsoft::CreateDirect3D();
  IDirect3DVertexBuffer7* buffer = nullptr;
  const HRESULT hr = direct3D->CreateVertexBuffer(&desc, &buffer, 0);
  direct3D->Release();
  if (FAILED(hr)) return hr;
  void* data = nullptr;
  buffer->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, &data, nullptr);
  auto* out = static_cast<float*>(data);
  for (int v = 0; v < count; ++v) {
    std::memcpy(out + 6 * v, &mesh.positions[3 * static_cast<size_t>(v)], 3 * sizeof(float));
    std::memcpy(out + 6 * v + 3, &mesh.normals[3 * static_cast<size_t>(v)], 3 * sizeof(float));
  }
  buffer->Unlock();
  *shape =
      new SimpleShape(device, buffer, count, std::vector<WORD>(mesh.indices.begin(), mesh.indices.end()));
  return S_OK;
}
