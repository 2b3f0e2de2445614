// D3D7Window: starts the utility library, creates the off-screen context and
// sets the device's start-up states; copies finished frames out with BitBlt.
#include "render/d3d7windowmfc.h"

#include <exception>

#include "platform/gdi/device_context.h"

// The program's static objects are built in a fixed order across files:
// theApp 1001, g_environmentImage 1002, g_renderWindow 1003, g_envViewMatrix 1004.
D3D7Window g_renderWindow __attribute__((init_priority(1003))) (640, 480, 32);

D3D7Window::D3D7Window(int width, int height, int colorBits) {
  m_ready = FALSE;
  if (D3DXInitialize() != 0) return;
  m_context = nullptr;
  m_height = 0;
  m_width = 0;
  // The object is built during static initialisation, where an exception
  // would end the program before main: without memory for the context the
  // device is simply not ready, as without one.
  HRESULT created = E_FAIL;
  try {
    created = D3DXCreateContextEx(D3DX_DEFAULT, D3DX_CONTEXT_OFFSCREEN, nullptr, nullptr,
                                  static_cast<DWORD>(colorBits), 0, D3DX_DEFAULT, 0, 0, static_cast<DWORD>(width),
                                  static_cast<DWORD>(height), D3DX_DEFAULT, &m_context);
  } catch (const std::exception&) {
    m_context = nullptr;
  }
  if (created != 0 || !m_context) return;
  m_device = m_context->GetD3DDevice();
  m_directDraw = m_context->GetDD();
  m_primary = m_context->GetPrimary();

  m_device->SetRenderState(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
  m_device->SetRenderState(D3DRENDERSTATE_LIGHTING, FALSE);
  m_device->SetRenderState(D3DRENDERSTATE_SPECULARENABLE, FALSE);
  m_device->SetRenderState(D3DRENDERSTATE_DITHERENABLE, FALSE);
  m_device->SetRenderState(D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE);
  m_device->SetRenderState(D3DRENDERSTATE_WRAP0, 0);
  m_device->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  m_device->SetRenderState(D3DRENDERSTATE_ZENABLE, D3DZB_TRUE);
  m_device->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  m_device->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  m_device->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);

  m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
  m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
  m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_NONE);
  m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  m_device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);

  m_context->SetClearColor(0);
  m_context->SetClearDepth(1.0f);
  m_context->Clear(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER);
  m_context->UpdateFrame(0);

  m_ready = TRUE;
  m_width = width;
  m_height = height;
}

D3D7Window::~D3D7Window() {
  if (m_primary != nullptr) m_primary->Release();
  if (m_directDraw != nullptr) m_directDraw->Release();
  if (m_device != nullptr) m_device->Release();
}

void D3D7Window::BitBltTo(HDC destination, int x, int y) {
  if (m_primary == nullptr) return;
  HDC surfaceDc = nullptr;
  if (m_primary->GetDC(&surfaceDc) < 0) return;
  BitBlt(destination, x, y, m_width, m_height, surfaceDc, 0, 0, SRCCOPY);
  m_primary->ReleaseDC(surfaceDc);
}
