// Client device contexts of windows, icons and the system metrics of icons.
#include "platform/win/dc.h"

#include <algorithm>
#include <map>
#include <memory>

#include "platform/win/resources.h"
#include "platform/win/window_backend.h"
#include "platform/win/wnd.h"

// Loads icons, draws them into pixel targets and hands out device contexts for a window's client
// pixels. GetDC wraps the top-level window's pixel target together with a callback; DrawIcon
// writes into that target and reports the changed rectangle through the callback, which passes it
// on to the backend. CClientDC and CPaintDC tie a context to a scope, and CPaintDC also ends the
// pending paint.
HICON LoadIconResource(UINT id) {
  static std::map<UINT, std::unique_ptr<HICON__>> loaded;
  auto it = loaded.find(id);
  const IconResource* resource = FindIconResource(id);
  if (it != loaded.end()) return it->second.get();
  if (!resource || resource->width <= 0 || resource->height <= 0 || !resource->pixels) return nullptr;
  auto icon = std::make_unique<HICON__>();
  icon->id = id;
  icon->width = resource->width;
  icon->height = resource->height;
  size_t count = static_cast<size_t>(resource->width) * static_cast<size_t>(resource->height);
  icon->pixels.assign(resource->pixels, resource->pixels + count);
  if (resource->mask) {
    icon->mask.assign(resource->mask, resource->mask + count);
  } else {
    // Nonzero mask entries are transparent in DrawIcon, so an icon without a mask is drawn fully
    // opaque.
    icon->mask.assign(count, 0);
  }
  HICON result = icon.get();
  // The static map owns the icon from here on, so the returned pointer stays valid across later
  // calls and callers must not delete it.
  loaded[id] = std::move(icon);
  return result;
}

BOOL DrawIcon(HDC hdc, int x, int y, HICON icon) {
  if (!hdc || !icon || !hdc->target.bits) return FALSE;
  const PixelTarget& t = hdc->target;
  // Starts as an inverted rectangle that the first drawn pixel turns into a real one; if all
  // pixels are clipped or masked it stays empty and nothing is reported.
  int changedLeft = t.width, changedTop = t.height, changedRight = 0, changedBottom = 0;
  for (int row = 0; row < icon->height; ++row) {
    int ty = y + row;
    if (ty < 0 || ty >= t.height) continue;
    for (int col = 0; col < icon->width; ++col) {
      int tx = x + col;
      size_t i = static_cast<size_t>(row) * static_cast<size_t>(icon->width) + static_cast<size_t>(col);
      if (tx < 0 || tx >= t.width || icon->mask[i]) continue;
      DWORD rgb = icon->pixels[i];
      BYTE* p = t.bits + static_cast<ptrdiff_t>(ty) * t.pitch + static_cast<ptrdiff_t>(tx) * 4;
      // Stores the low byte first: 0x00FF8040 becomes the bytes 40, 80, FF, 00.
      p[0] = static_cast<BYTE>(rgb & 0xFF);
      p[1] = static_cast<BYTE>((rgb >> 8) & 0xFF);
      p[2] = static_cast<BYTE>((rgb >> 16) & 0xFF);
      p[3] = 0;
      changedLeft = std::min(changedLeft, tx);
      changedTop = std::min(changedTop, ty);
      changedRight = std::max(changedRight, tx + 1);
      changedBottom = std::max(changedBottom, ty + 1);
    }
  }
  // An opaque icon 32 pixels wide drawn at x = -10 reports columns 0 to 22, the right edge being
  // exclusive.
  if (changedRight > changedLeft && hdc->onChanged) hdc->onChanged(RECT{changedLeft, changedTop, changedRight, changedBottom});
  return TRUE;
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    default:
      return 0;
  }
}

HDC GetDC(HWND wnd) {
  if (!wnd || !wnd->State()) return nullptr;
  WindowState* state = wnd->State();
  // Windows with a parent, such as controls, have no context of their own here.
  if (state->parent || !state->client.bits) return nullptr;
  // The callback keeps a plain pointer to the state, so the context must be released before the
  // window's state is freed.
  return CreatePixelTargetDC(state->client,
                             [state](const RECT& rect) { AfxGetBackend().ClientDrawn(*state, rect); });
}

int ReleaseDC(HWND, HDC hdc) {
  if (!hdc) return 0;
  DeletePixelTargetDC(hdc);
  return 1;
}

CClientDC::CClientDC(CWnd* wnd) : m_wnd(wnd) { m_hDC = ::GetDC(wnd); }

CClientDC::~CClientDC() {
  ::ReleaseDC(m_wnd, m_hDC);
  m_hDC = nullptr;
}

CPaintDC::CPaintDC(CWnd* wnd) : m_wnd(wnd) { m_hDC = ::GetDC(wnd); }

CPaintDC::~CPaintDC() {
  ::ReleaseDC(m_wnd, m_hDC);
  m_hDC = nullptr;
  // The state is looked up again because the window may have been destroyed during painting. The
  // flag is kept on the top-level window.
  if (m_wnd && m_wnd->State()) m_wnd->State()->TopLevel()->needsPaint = false;
}
