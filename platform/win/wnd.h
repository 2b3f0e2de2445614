// CWnd: a C++ window object attached to a window state. Messages are
// dispatched synchronously through the message map (SendMessage) or queued
// (PostMessage); unhandled messages get the default processing of
// DefWindowProc. Client coordinates start at the client area's top left.
// Held by tests/platform/win/wnd_test.cpp.
#pragma once

#include <memory>

#include "platform/win/dc.h"
#include "platform/win/message_map.h"
#include "platform/win/window_state.h"

class CMenu;

class CWnd : public CCmdTarget {
 public:
  CWnd();
  ~CWnd() override;
  CWnd(const CWnd&) = delete;
  CWnd& operator=(const CWnd&) = delete;

  HWND GetSafeHwnd() const { return m_hWnd; }
  WindowState* State() const { return m_state; }
  // Attaches this object to a window state (the framework's subclassing).
  void Attach(WindowState* state);

  // Message translation before dispatch (accelerators); TRUE when the
  // message was handled and must not be dispatched.
  virtual BOOL PreTranslateMessage(MSG* pMsg);

  CWnd* GetDlgItem(int id) const;
  int GetDlgCtrlID() const;
  CWnd* GetParent() const;
  DWORD GetStyle() const;

  void SetWindowText(LPCTSTR text);  // an edit's parent receives EN_CHANGE before this returns
  int GetWindowText(LPTSTR buffer, int maxCount) const;
  void GetWindowText(CString& text) const;
  int GetWindowTextLength() const;

  BOOL EnableWindow(BOOL enable = TRUE);  // returns TRUE when the window was disabled before
  BOOL IsWindowEnabled() const;
  BOOL ShowWindow(int cmdShow);  // returns TRUE when the window was visible before
  BOOL IsWindowVisible() const;
  BOOL IsIconic() const;
  void GetClientRect(LPRECT rect) const;
  void GetWindowRect(LPRECT rect) const;  // in the parent's client coordinates
  CWnd* ChildWindowFromPoint(POINT point) const;
  void ClientToScreen(LPPOINT point) const;
  void ScreenToClient(LPPOINT point) const;
  // Controls: moves the window inside its parent's client area (pixels).
  // Top-level windows: places the window on the screen and sizes its client area.
  void MoveWindow(int x, int y, int width, int height, BOOL repaint = TRUE);
  BOOL SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags);
  // Makes a control a child of another window (its notifications go there);
  // returns the previous parent.
  CWnd* SetParent(CWnd* newParent);
  // WS_EX_ACCEPTFILES: files dropped on the window arrive as WM_DROPFILES.
  void DragAcceptFiles(BOOL accept = TRUE);

  CDC* GetDC();
  int ReleaseDC(CDC* dc);
  void Invalidate(BOOL erase = TRUE);
  void UpdateWindow();

  CWnd* SetCapture();
  static CWnd* GetCapture();
  CWnd* SetFocus();
  static CWnd* GetFocus();

  UINT_PTR SetTimer(UINT_PTR id, UINT elapse, void (*timerProc)(HWND, UINT, UINT_PTR, DWORD));
  BOOL KillTimer(UINT_PTR id);

  HICON SetIcon(HICON icon, BOOL bigIcon);
  HICON GetIcon(BOOL bigIcon) const;
  CMenu* GetMenu() const;
  // FALSE: the window's own copy of the system menu; TRUE: reset it and return nullptr.
  CMenu* GetSystemMenu(BOOL revert);

  virtual BOOL DestroyWindow();

  LRESULT SendMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  BOOL PostMessage(UINT message, WPARAM wParam = 0, LPARAM lParam = 0);
  int MessageBox(LPCTSTR text, LPCTSTR caption = nullptr, UINT type = MB_OK);

  HWND m_hWnd = nullptr;

 protected:
  virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam, LRESULT* result);
  virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
  // Default processing of the message being handled now.
  LRESULT Default();

  // Framework handlers; each does default processing.
  void OnSysCommand(UINT nID, LPARAM lParam);
  void OnPaint();
  HCURSOR OnQueryDragIcon();
  void OnClose();
  void OnDestroy();
  void OnTimer(UINT_PTR nIDEvent);
  void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
  void OnMouseMove(UINT nFlags, CPoint point);
  void OnLButtonDown(UINT nFlags, CPoint point);
  void OnLButtonUp(UINT nFlags, CPoint point);
  void OnLButtonDblClk(UINT nFlags, CPoint point);
  void OnRButtonDown(UINT nFlags, CPoint point);
  void OnRButtonUp(UINT nFlags, CPoint point);
  void OnRButtonDblClk(UINT nFlags, CPoint point);
  void OnMButtonDown(UINT nFlags, CPoint point);
  void OnMButtonUp(UINT nFlags, CPoint point);
  void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  void OnIconEraseBkgnd(CDC* pDC);
  BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  void OnMouseLeave();
  void OnDropFiles(HDROP hDropInfo);
  void OnMove(int x, int y);

  // Creates a control of `cls` at run time as the last child of `parent`.
  BOOL CreateControl(ControlClass cls, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);

  // Creates this window's state tree from a template (controls get default owners).
  BOOL CreateFromTemplate(const DialogTemplate& dialog, CWnd* parent);
  // Frees the state tree this object created, telling the backend first.
  void FreeOwnedState();

  WindowState* m_state = nullptr;
  std::unique_ptr<WindowState> m_ownedState;
  CWnd* m_pParentWnd = nullptr;

 private:
  struct CurrentMessage {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  };
  const CurrentMessage* m_currentMessage = nullptr;

  friend LRESULT AfxCallWindowProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam);
};

BOOL ReleaseCapture();
