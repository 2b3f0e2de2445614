// State calls of the software device (see device.h).
#include "platform/d3d/device.h"

#include "platform/d3d/draw_pipeline.h"
#include "platform/d3d/fvf_layout.h"
#include "platform/d3d/surface.h"
#include "platform/d3d/vertex_buffer.h"

namespace d3dsoft {
namespace {
// Keeps the state of the software device and starts its draws. Setters check their arguments and
// copy values into m_state, getters copy them out again, and both draw calls hand m_state with the
// targets and geometry to DrawIndexedList. Nothing is derived when a value is set, so a draw sees
// whatever was stored last before it. A refused call returns kInvalidCall before it changes
// anything.
constexpr DWORD kMaxLights = 4096;
constexpr HRESULT kInvalidCall = DDERR_INVALIDPARAMS;
}  // namespace

// The render target is required and dereferenced at once, while the depth buffer may be null. The
// device holds its own reference on each until the destructor releases it.
SoftDevice::SoftDevice(SoftSurface* renderTarget, SoftSurface* depthBuffer)
    : m_renderTarget(renderTarget), m_depthBuffer(depthBuffer) {
  m_renderTarget->AddRef();
  if (m_depthBuffer != nullptr) m_depthBuffer->AddRef();
  SetDefaultDeviceState(m_state, m_depthBuffer != nullptr);
}

SoftDevice::~SoftDevice() {
  for (SoftSurface*& texture : m_state.textures) {
    if (texture != nullptr) texture->Release();
    texture = nullptr;
  }
  if (m_depthBuffer != nullptr) m_depthBuffer->Release();
  m_renderTarget->Release();
}

HRESULT SoftDevice::BeginScene() {
  if (m_inScene) return kInvalidCall;
  m_inScene = true;
  return D3D_OK;
}

HRESULT SoftDevice::EndScene() {
  if (!m_inScene) return kInvalidCall;
  m_inScene = false;
  return D3D_OK;
}

// Maps a transform state to its matrix inside m_state, or to null for a state the device does not
// keep. SetTransform and GetTransform share it, so they accept the same states.
D3DMATRIX* SoftDevice::TransformSlot(D3DTRANSFORMSTATETYPE state) {
  switch (state) {
    case D3DTRANSFORMSTATE_WORLD:
      return &m_state.world;
    case D3DTRANSFORMSTATE_VIEW:
      return &m_state.view;
    case D3DTRANSFORMSTATE_PROJECTION:
      return &m_state.projection;
    default:
      break;
  }
  // The texture states are consecutive, so D3DTRANSFORMSTATE_TEXTURE3 gives index 3.
  if (state >= D3DTRANSFORMSTATE_TEXTURE0 && state <= D3DTRANSFORMSTATE_TEXTURE7) {
    return &m_state.texture[state - D3DTRANSFORMSTATE_TEXTURE0];
  }
  return nullptr;
}

HRESULT SoftDevice::SetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  D3DMATRIX* slot = TransformSlot(state);
  if (slot == nullptr || matrix == nullptr) return kInvalidCall;
  *slot = *matrix;
  return D3D_OK;
}

HRESULT SoftDevice::GetTransform(D3DTRANSFORMSTATETYPE state, D3DMATRIX* matrix) {
  D3DMATRIX* slot = TransformSlot(state);
  if (slot == nullptr || matrix == nullptr) return kInvalidCall;
  *matrix = *slot;
  return D3D_OK;
}

HRESULT SoftDevice::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
  if (state >= D3DRENDERSTATE_COUNT) return kInvalidCall;
  m_state.render[state] = value;
  return D3D_OK;
}

HRESULT SoftDevice::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
  if (state >= D3DRENDERSTATE_COUNT || value == nullptr) return kInvalidCall;
  *value = m_state.render[state];
  return D3D_OK;
}

HRESULT SoftDevice::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD value) {
  if (stage >= kStageCount || state >= D3DTSS_COUNT) return kInvalidCall;
  m_state.stage[stage][state] = value;
  // The combined state overwrites both axes; either one can still be set separately afterwards.
  if (state == D3DTSS_ADDRESS) {
    m_state.stage[stage][D3DTSS_ADDRESSU] = value;
    m_state.stage[stage][D3DTSS_ADDRESSV] = value;
  }
  return D3D_OK;
}

// D3DTSS_ADDRESS is answered from the U entry, so it follows a later change of D3DTSS_ADDRESSU.
HRESULT SoftDevice::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE state, DWORD* value) {
  if (stage >= kStageCount || state >= D3DTSS_COUNT || value == nullptr) return kInvalidCall;
  *value = m_state.stage[stage][state == D3DTSS_ADDRESS ? D3DTSS_ADDRESSU : state];
  return D3D_OK;
}

HRESULT SoftDevice::SetTexture(DWORD stage, IDirectDrawSurface7* texture) {
  if (stage >= kStageCount) return kInvalidCall;
  SoftSurface* surface = AsSoftSurface(texture);
  // A null surface passes this check and unbinds the stage.
  if (surface != nullptr && !(surface->Caps() & DDSCAPS_TEXTURE)) return kInvalidCall;
  // The new reference comes before the release: when the same surface is bound again and the stage
  // holds its last reference, releasing first would destroy it.
  if (surface != nullptr) surface->AddRef();
  if (m_state.textures[stage] != nullptr) m_state.textures[stage]->Release();
  m_state.textures[stage] = surface;
  return D3D_OK;
}

HRESULT SoftDevice::GetTexture(DWORD stage, IDirectDrawSurface7** texture) {
  if (stage >= kStageCount || texture == nullptr) return kInvalidCall;
  *texture = m_state.textures[stage];
  // The caller receives its own reference and must release it.
  if (*texture != nullptr) (*texture)->AddRef();
  return D3D_OK;
}

HRESULT SoftDevice::SetMaterial(D3DMATERIAL7* material) {
  if (material == nullptr) return kInvalidCall;
  m_state.material = *material;
  return D3D_OK;
}

HRESULT SoftDevice::GetMaterial(D3DMATERIAL7* material) {
  if (material == nullptr) return kInvalidCall;
  *material = m_state.material;
  return D3D_OK;
}

HRESULT SoftDevice::SetLight(DWORD index, D3DLIGHT7* light) {
  if (light == nullptr || index >= kMaxLights) return kInvalidCall;
  if (light->dltType < D3DLIGHT_POINT || light->dltType > D3DLIGHT_DIRECTIONAL) return kInvalidCall;
  // Index 5 on an empty list grows it to six slots, with 0 to 4 left undefined and disabled.
  // Setting a light again keeps its enabled flag.
  if (m_state.lights.size() <= index) m_state.lights.resize(index + 1);
  m_state.lights[index].light = *light;
  m_state.lights[index].defined = true;
  return D3D_OK;
}

HRESULT SoftDevice::LightEnable(DWORD index, BOOL enable) {
  if (index >= kMaxLights) return kInvalidCall;
  if (m_state.lights.size() <= index) {
    // Disabling a light that has no slot succeeds without growing the list.
    if (!enable) return D3D_OK;
    // Enabling a light never set gives the documented default: a white
    // directional light shining along +z.
    m_state.lights.resize(index + 1);
  }
  LightSlot& slot = m_state.lights[index];
  // This also catches slots that SetLight skipped over when it grew the list, even if the call
  // disables them.
  if (!slot.defined) {
    slot.light = D3DLIGHT7{};
    slot.light.dltType = D3DLIGHT_DIRECTIONAL;
    slot.light.dcvDiffuse = {1, 1, 1, 0};
    slot.light.dvDirection = {0, 0, 1};
    slot.defined = true;
  }
  slot.enabled = enable != FALSE;
  return D3D_OK;
}

HRESULT SoftDevice::DrawIndexedPrimitiveVB(D3DPRIMITIVETYPE type, IDirect3DVertexBuffer7* buffer,
                                           DWORD startVertex, DWORD numVertices, WORD* indices,
                                           DWORD indexCount, DWORD /*flags*/) {
  auto* vb = static_cast<SoftVertexBuffer*>(buffer);
  if (vb == nullptr || indices == nullptr || vb->IsLocked()) return kInvalidCall;
  // The count is compared with what remains after startVertex because the sum could wrap: with 100
  // vertices, 90 + 0xFFFFFFF0 becomes 74 and would pass.
  if (startVertex > vb->VertexCount() || numVertices > vb->VertexCount() - startVertex) return kInvalidCall;
  const FvfLayout& layout = vb->Layout();
  // The vertex pointer is moved to startVertex, so index 0 means that vertex and indices are
  // checked against numVertices, not the buffer's full size.
  return DrawIndexedList(m_state, *m_renderTarget, m_depthBuffer, type,
                         vb->Data() + static_cast<size_t>(startVertex) * layout.stride, layout, numVertices,
                         indices, indexCount);
}

HRESULT SoftDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, DWORD fvf, void* vertices, DWORD vertexCount,
                                         WORD* indices, DWORD indexCount, DWORD /*flags*/) {
  if (vertices == nullptr || indices == nullptr) return kInvalidCall;
  const FvfLayout layout = ParseFvf(fvf);
  if (!layout.valid) return kInvalidCall;
  return DrawIndexedList(m_state, *m_renderTarget, m_depthBuffer, type, static_cast<const BYTE*>(vertices),
                         layout, vertexCount, indices, indexCount);
}

}  // namespace d3dsoft
