// The standard controls: buttons (push, default push, check boxes, radio
// buttons, group boxes), edits, statics and trackbars. Their state lives in
// the window state; these classes are the program's view of it. Radio groups
// run from a control with WS_GROUP to the next one. Trackbars clamp every
// position into their range. Held by tests/platform/win/controls_test.cpp.
#pragma once

#include "platform/win/wnd.h"

class CButton : public CWnd {
 public:
  int GetCheck() const;
  void SetCheck(int check);
  UINT GetButtonStyle() const;
};

class CEdit : public CWnd {
 public:
  BOOL SetReadOnly(BOOL readOnly = TRUE);
};

class CStatic : public CWnd {
 public:
  BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id = 0xFFFF);
  HICON SetIcon(HICON icon);
  HICON GetIcon() const;
};

class CSliderCtrl : public CWnd {
 public:
  void SetRange(int minimum, int maximum, BOOL redraw = FALSE);
  void SetRangeMin(int minimum, BOOL redraw = FALSE);
  void SetRangeMax(int maximum, BOOL redraw = FALSE);
  void GetRange(int& minimum, int& maximum) const;
  int GetRangeMin() const;
  int GetRangeMax() const;
  void SetPos(int pos);
  int GetPos() const;
  void SetTicFreq(int freq);
  BOOL SetTic(int pos);  // FALSE outside the range
  void ClearTics(BOOL redraw = FALSE);
  int GetNumTics() const;  // the tick marks shown, including both ends
  int SetLineSize(int size);
  int GetLineSize() const;
  int SetPageSize(int size);
  int GetPageSize() const;
};

// A status bar: a row of text parts along the bottom of its parent. The
// parts end at the given right edges (-1: the window's edge).
class CStatusBarCtrl : public CWnd {
 public:
  BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
  BOOL SetParts(int count, const int* rightEdges);
  int GetParts(int count, int* rightEdges) const;  // the number of parts
  BOOL SetText(LPCTSTR text, int part, int type = 0);
  CString GetText(int part) const;
};

// The buttons of `button`'s radio group, in template order (itself included).
std::vector<WindowState*> RadioGroupOf(WindowState* button);
