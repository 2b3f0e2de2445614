// D3D7Window: the one off-screen 640 × 480 render target with its depth
// buffer, created before the main window exists, and the device it draws with.
// Held by tests/render/d3d7windowmfc_test.cpp.
#pragma once

#include "platform/d3d/d3dx.h"

class D3D7Window {
 public:
  D3D7Window(int width, int height, int colorBits);
  ~D3D7Window();
  D3D7Window(const D3D7Window&) = delete;
  D3D7Window& operator=(const D3D7Window&) = delete;

  // Copies the whole render target to `destination` with its top-left corner at (x, y).
  void BitBltTo(HDC destination, int x, int y);

  BOOL m_ready = FALSE;
  int m_width = 0;
  int m_height = 0;
  ID3DXContext* m_context = nullptr;
  IDirect3DDevice7* m_device = nullptr;
  IDirectDraw7* m_directDraw = nullptr;
  IDirectDrawSurface7* m_primary = nullptr;
};

extern D3D7Window g_renderWindow;
