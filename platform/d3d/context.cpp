// The off-screen context and the library start-up (see context.h).
#include "platform/d3d/context.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/d3d/device.h"
#include "platform/d3d/surface.h"
#include "platform/d3d/vertex_buffer.h"

namespace d3dsoft {

// Builds the off-screen drawing context, behind a process-wide start-up flag. D3DXCreateContextEx
// checks the request and maps its sizes, then Create makes the colour surface, the optional depth
// surface, the device over both and the two interface objects, and clears the buffers. The getters
// add a reference that the caller must release, while the destructor gives up the context's own.
// The clear colour and depth are only stored by their setters and reach the surfaces at the next
// Clear. D3DXInitialize must have succeeded before a context can be created.
SoftContext* SoftContext::Create(int width, int height, bool withDepth) {
  SoftSurface* primary = SoftSurface::CreatePlain(
      width, height, DDSCAPS_3DDEVICE | DDSCAPS_OFFSCREENPLAIN | DDSCAPS_SYSTEMMEMORY);
  if (primary == nullptr) return nullptr;
  auto* context = new SoftContext;
  context->m_primary = primary;
  if (withDepth)
    context->m_depth = SoftSurface::CreatePlain(width, height, DDSCAPS_ZBUFFER | DDSCAPS_SYSTEMMEMORY);
  context->m_device = new SoftDevice(primary, context->m_depth);
  context->m_directDraw = new SoftDirectDraw;
  context->m_direct3D = new SoftDirect3D;
  context->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  return context;
}

SoftContext::~SoftContext() {
  // The device goes first because it was built over the two surfaces released below.
  m_device->Release();
  m_direct3D->Release();
  m_directDraw->Release();
  if (m_depth != nullptr) m_depth->Release();
  m_primary->Release();
}

IDirectDraw7* SoftContext::GetDD() {
  m_directDraw->AddRef();
  return m_directDraw;
}

IDirect3D7* SoftContext::GetD3D() {
  m_direct3D->AddRef();
  return m_direct3D;
}

IDirect3DDevice7* SoftContext::GetD3DDevice() {
  m_device->AddRef();
  return m_device;
}

IDirectDrawSurface7* SoftContext::GetPrimary() {
  m_primary->AddRef();
  return m_primary;
}

IDirectDrawSurface7* SoftContext::GetZBuffer() {
  // Without a depth buffer this returns null and adds no reference, so callers must test the
  // result before releasing it.
  if (m_depth != nullptr) m_depth->AddRef();
  return m_depth;
}

HRESULT SoftContext::SetClearColor(D3DCOLOR color) {
  m_clearColor = color;
  return D3D_OK;
}

HRESULT SoftContext::SetClearDepth(float depth) {
  m_clearDepth = std::clamp(depth, 0.0f, 1.0f);
  return D3D_OK;
}

HRESULT SoftContext::Clear(DWORD flags) {
  if (flags & D3DCLEAR_TARGET) {
    uint32_t* texels = m_primary->Texels();
    std::fill(texels, texels + static_cast<size_t>(m_primary->Width()) * m_primary->Height(), m_clearColor);
  }
  // Asking for a depth clear without a depth buffer is not an error; the flag is ignored.
  if ((flags & D3DCLEAR_ZBUFFER) && m_depth != nullptr) {
    float* depths = m_depth->Depths();
    std::fill(depths, depths + static_cast<size_t>(m_depth->Width()) * m_depth->Height(), m_clearDepth);
  }
  return D3D_OK;
}

HRESULT SoftContext::UpdateFrame(DWORD /*flags*/) {
  // The off-screen target is what callers copy from; there is nothing to present.
  return D3D_OK;
}

}  // namespace d3dsoft

namespace {
// A flag, not a count: one D3DXUninitialize undoes any number of D3DXInitialize calls.
bool g_initialized = false;
constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;
}  // namespace

HRESULT D3DXInitialize() {
  // SKYVUE_NO_DEVICE lets the program be started as on a machine without a
  // usable Direct3D device.
  const char* noDevice = std::getenv("SKYVUE_NO_DEVICE");
  // Unset, empty and exactly "0" all mean a device is present; "1" or even "00" makes start-up
  // fail.
  if (noDevice != nullptr && noDevice[0] != '\0' && std::strcmp(noDevice, "0") != 0) {
    return D3DXERR_NODIRECT3DDEVICEAVAILABLE;
  }
  g_initialized = true;
  return S_OK;
}

HRESULT D3DXUninitialize() {
  g_initialized = false;
  return S_OK;
}

HRESULT D3DXCreateContextEx(DWORD /*deviceIndex*/, DWORD flags, HWND /*hwnd*/, HWND /*hwndFocus*/,
                            DWORD numColorBits, DWORD numAlphaBits, DWORD numDepthBits, DWORD numStencilBits,
                            DWORD /*numBackBuffers*/, DWORD width, DWORD height, DWORD /*refreshRate*/,
                            ID3DXContext** context) {
  // Checked first because the next line writes through the pointer; after that, every failure
  // leaves the caller with null.
  if (context == nullptr) return D3DXERR_INVALIDPARAMS;
  *context = nullptr;
  if (!g_initialized) return D3DXERR_NOTINITIALIZED;
  // Only off-screen rendering exists here: there is no display to own.
  if (!(flags & D3DX_CONTEXT_OFFSCREEN)) return D3DXERR_NODIRECT3DDEVICEAVAILABLE;
  const bool colorOk =
      numColorBits == D3DX_DEFAULT || numColorBits == 16 || numColorBits == 24 || numColorBits == 32;
  const bool alphaOk = numAlphaBits == 0 || numAlphaBits == D3DX_DEFAULT;
  const bool stencilOk = numStencilBits == 0 || numStencilBits == D3DX_DEFAULT;
  if (!colorOk || !alphaOk || !stencilOk) return D3DXERR_INVALIDPARAMS;
  // The cap keeps large values positive as int: 3000000000 becomes 1048576. D3DX_DEFAULT is tested
  // first, since the cap would swallow it too.
  const int w = width == D3DX_DEFAULT ? kDefaultWidth : static_cast<int>(std::min<DWORD>(width, 1u << 20));
  const int h = height == D3DX_DEFAULT ? kDefaultHeight : static_cast<int>(std::min<DWORD>(height, 1u << 20));
  // Only zero or non-zero matters for the depth bits, so D3DX_DEFAULT also gives a depth buffer.
  d3dsoft::SoftContext* created = d3dsoft::SoftContext::Create(w, h, numDepthBits != 0);
  if (created == nullptr) return D3DXERR_INVALIDPARAMS;
  *context = created;
  return S_OK;
}
