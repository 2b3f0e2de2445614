// Device-context wrappers of the window layer: CDC over an HDC, CClientDC and
// CPaintDC on a window's client pixel target, and icons drawn into a context.
// Icons are 32 × 32 (SM_CXICON × SM_CYICON) with a transparency mask.
// Held by tests/platform/win/dc_test.cpp.
#pragma once

#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/win/afx_types.h"

class CWnd;

struct HICON__ {
  UINT id = 0;
  int width = 0;
  int height = 0;
  std::vector<DWORD> pixels;  // 0x00RRGGBB, top row first
  std::vector<BYTE> mask;     // 1 = transparent
};

// The icon resource `id` of the resource table, loaded once; nullptr when absent.
HICON LoadIconResource(UINT id);
BOOL DrawIcon(HDC hdc, int x, int y, HICON icon);
int GetSystemMetrics(int index);

// A DC on the client area of a window (nullptr for windows without one, i.e. controls).
HDC GetDC(HWND wnd);
int ReleaseDC(HWND wnd, HDC hdc);

class CDC {
 public:
  CDC() = default;
  virtual ~CDC() = default;
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  HDC GetSafeHdc() const { return m_hDC; }
  operator HDC() const { return m_hDC; }
  BOOL DrawIcon(int x, int y, HICON icon) { return ::DrawIcon(m_hDC, x, y, icon); }
  int SetStretchBltMode(int mode) { return ::SetStretchBltMode(m_hDC, mode); }
  void FillSolidRect(const RECT& rect, COLORREF color) {
    if (m_hDC) FillTargetRect(m_hDC, rect, color);
  }

  HDC m_hDC = nullptr;
};

class CClientDC : public CDC {
 public:
  explicit CClientDC(CWnd* wnd);
  ~CClientDC() override;

 private:
  CWnd* m_wnd;
};

// Marks the window painted when it goes (BeginPaint / EndPaint).
class CPaintDC : public CDC {
 public:
  explicit CPaintDC(CWnd* wnd);
  ~CPaintDC() override;

 private:
  CWnd* m_wnd;
};
