// CPoint, CSize, CRect and a small CString, the value types of the window layer.
// Rectangles are half-open: right and bottom lie one past the last pixel.
// Held by tests/platform/win/afx_types_test.cpp.
#pragma once

#include <string>

#include "platform/win/winuser.h"

class CPoint : public POINT {
 public:
  CPoint() : POINT{0, 0} {}
  CPoint(int ax, int ay) : POINT{ax, ay} {}
  CPoint(POINT p) : POINT(p) {}
  // Unpacks the signed 16-bit coordinates of a mouse message's lParam.
  explicit CPoint(LPARAM l) : POINT{GET_X_LPARAM(l), GET_Y_LPARAM(l)} {}
  bool operator==(const CPoint& o) const { return x == o.x && y == o.y; }
  bool operator!=(const CPoint& o) const { return !(*this == o); }
  CPoint operator-(const CPoint& o) const { return CPoint(x - o.x, y - o.y); }
  CPoint operator+(const CPoint& o) const { return CPoint(x + o.x, y + o.y); }
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int w, int h) : SIZE{w, h} {}
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  CPoint TopLeft() const { return CPoint(left, top); }
  BOOL PtInRect(POINT p) const { return p.x >= left && p.x < right && p.y >= top && p.y < bottom; }
  BOOL IsRectEmpty() const { return right <= left || bottom <= top; }
  void OffsetRect(int dx, int dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
  }
  bool operator==(const CRect& o) const {
    return left == o.left && top == o.top && right == o.right && bottom == o.bottom;
  }
};

// A byte string with the few members the program uses; Format is printf-style.
class CString {
 public:
  CString() = default;
  CString(const char* s) : m_text(s ? s : "") {}
  CString(std::string s) : m_text(std::move(s)) {}
  operator const char*() const { return m_text.c_str(); }
  const std::string& Str() const { return m_text; }
  int GetLength() const { return static_cast<int>(m_text.size()); }
  BOOL IsEmpty() const { return m_text.empty(); }
  void Empty() { m_text.clear(); }
  void Format(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Loads a string from the resource table; FALSE (and empty) when there is none.
  BOOL LoadString(UINT id);
  CString& operator=(const char* s) {
    m_text = s ? s : "";
    return *this;
  }
  CString& operator+=(const char* s) {
    m_text += s ? s : "";
    return *this;
  }
  bool operator==(const char* s) const { return m_text == (s ? s : ""); }

 private:
  std::string m_text;
};
