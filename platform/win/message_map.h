// Message maps: static tables that bind messages, control notifications and
// command IDs to member handlers, searched from the most derived class to its
// bases. Each ON_ macro adapts the message parameters to the handler's
// framework signature. A class may split its table into named sections kept
// in files of their own (DECLARE_MESSAGE_MAP_SECTION, ON_MESSAGE_MAP_SECTION).
// Held by tests/platform/win/message_map_test.cpp.
#pragma once

#include "platform/win/afx_types.h"

// Builds the static tables that connect messages to member functions. BEGIN_MESSAGE_MAP opens an
// array of rows inside GetThisMessageMap, the ON_ macros add rows, and END_MESSAGE_MAP closes the
// array and links it to the base class's map. A handler row holds an adapter that casts the target
// back to its class, unpacks wParam and lParam as needed and calls the handler. The rows name
// ThisClass, which the BEGIN macros define, so they belong between a BEGIN macro and its END.
class CCmdTarget;
class CDC;
struct DropState;
using HDROP = DropState*;
class CWnd;
using CScrollBar = CWnd;  // sliders report through WM_HSCROLL as scroll bars do

using AFX_PMSG = LRESULT (*)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);

struct AFX_MSGMAP_ENTRY {
  UINT nMessage;  // 0 with a section marks a section, 0 without one ends the table
  UINT nCode;     // WM_COMMAND: the notification code (0 for menus and BN_CLICKED)
  UINT nID;       // WM_COMMAND: first and last control or command ID
  UINT nLastID;
  AFX_PMSG pfn;
  // Returns the section's first row. A row with this set is searched through, not matched, and the
  // section needs an end row of its own.
  const AFX_MSGMAP_ENTRY* (*pfnSection)();
};

struct AFX_MSGMAP {
  // A function instead of a data pointer, so the base's table is set up when first asked for and
  // does not depend on initialisation order between source files. Null ends the chain.
  const AFX_MSGMAP* (*pfnGetBaseMap)();
  const AFX_MSGMAP_ENTRY* lpEntries;
};

// Finds the entry for a message in `map` and its bases; nullptr when none.
const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, WPARAM wParam);

class CCmdTarget {
 public:
  virtual ~CCmdTarget() = default;
  // Routes a WM_COMMAND through this object's map; TRUE when a handler ran.
  virtual BOOL OnCmdMsg(UINT nID, UINT nCode, LRESULT* result);

 protected:
  // Static, so a derived map can name its base's table without an object; the virtual
  // GetMessageMap picks the table of the object's actual class.
  static const AFX_MSGMAP* GetThisMessageMap();
  virtual const AFX_MSGMAP* GetMessageMap() const;
  friend class CWnd;
};

// Leaves the access at protected, so public or private members declared after it need their own
// label.
#define DECLARE_MESSAGE_MAP()                      \
 protected:                                        \
  static const AFX_MSGMAP* GetThisMessageMap();    \
  const AFX_MSGMAP* GetMessageMap() const override;

// Leaves the array and the function open, so END_MESSAGE_MAP must follow. The sizeof check
// requires both classes to be complete at this point.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                            \
  const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); }       \
  const AFX_MSGMAP* theClass::GetThisMessageMap() {                                       \
    using ThisClass = theClass;                                                           \
    using TheBaseClass = baseClass;                                                       \
    static_assert(sizeof(ThisClass) > 0 && sizeof(TheBaseClass) > 0);                     \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {
// The row of zeros and nulls stops FindInEntries, which has no count to go by; without it the
// search would run past the array.
#define END_MESSAGE_MAP()                                                                 \
  {0, 0, 0, 0, nullptr, nullptr}};                                                        \
  static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &messageEntries[0]}; \
  return &messageMap;                                                                     \
  }

#define DECLARE_MESSAGE_MAP_SECTION(name) \
 protected:                               \
  static const AFX_MSGMAP_ENTRY* name##MessageEntries();

// Opens rows without a base link; the class's main map supplies the chain.
#define BEGIN_MESSAGE_MAP_SECTION(theClass, name)       \
  const AFX_MSGMAP_ENTRY* theClass::name##MessageEntries() { \
    using ThisClass = theClass;                          \
    static_assert(sizeof(ThisClass) > 0);                \
    static const AFX_MSGMAP_ENTRY messageEntries[] = {
#define END_MESSAGE_MAP_SECTION()  \
  {0, 0, 0, 0, nullptr, nullptr}}; \
  return &messageEntries[0];       \
  }
// The search tells this row from the end row by its last field, as the others are zero or null in
// both.
#define ON_MESSAGE_MAP_SECTION(name) {0, 0, 0, 0, nullptr, &ThisClass::name##MessageEntries},

// A lambda without captures converts to the plain function pointer AFX_PMSG. The cast relies on
// the row being reached through the map of a ThisClass object or one derived from it. The body is
// a single macro argument, so a comma in it must stand inside parentheses.
#define AFX_HANDLER(body) [](CCmdTarget * target, WPARAM wParam, LPARAM lParam) -> LRESULT { \
  auto* self = static_cast<ThisClass*>(target);                                              \
  (void)self;                                                                                \
  (void)wParam;                                                                              \
  (void)lParam;                                                                              \
  body;                                                                                      \
}

// Commands and control notifications.
#define ON_COMMAND(id, memberFxn) \
  {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), AFX_HANDLER((self->*(memberFxn))(); return 0), nullptr},
// With a code of 0, as for BN_CLICKED, Matches also accepts code 1, so a button's handler answers
// an accelerator with the same ID.
#define ON_CONTROL(code, id, memberFxn) \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id), static_cast<UINT>(id), AFX_HANDLER((self->*(memberFxn))(); return 0), nullptr},
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_EN_CHANGE(id, memberFxn) ON_CONTROL(EN_CHANGE, id, memberFxn)
// The handler receives the ID that matched: in a range of 200 to 203, command 202 calls it with
// 202.
#define ON_COMMAND_RANGE(id, idLast, memberFxn)                                              \
  {WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(idLast),                          \
   AFX_HANDLER((self->*(memberFxn))(LOWORD(wParam)); return 0), nullptr},
// Here the handler's return value becomes the message result, whereas the command rows return 0.
#define ON_MESSAGE(message, memberFxn) {message, 0, 0, 0, AFX_HANDLER(return (self->*(memberFxn))(wParam, lParam)), nullptr},

// Window messages with the framework's handler names.
#define ON_WM_SYSCOMMAND() \
  {WM_SYSCOMMAND, 0, 0, 0, AFX_HANDLER(self->OnSysCommand(static_cast<UINT>(wParam), lParam); return 0), nullptr},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AFX_HANDLER(self->OnPaint(); return 0), nullptr},
#define ON_WM_QUERYDRAGICON() \
  {WM_QUERYDRAGICON, 0, 0, 0, AFX_HANDLER(return reinterpret_cast<LRESULT>(self->OnQueryDragIcon())), nullptr},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AFX_HANDLER(self->OnClose(); return 0), nullptr},
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AFX_HANDLER(self->OnDestroy(); return 0), nullptr},
#define ON_WM_TIMER() {WM_TIMER, 0, 0, 0, AFX_HANDLER(self->OnTimer(static_cast<UINT_PTR>(wParam)); return 0), nullptr},
// Splits lParam into repeat count and flags: 0x00010002 gives a count of 2 and flags of 1.
#define AFX_KEY_HANDLER(msg, fn)                                                                              \
  {msg, 0, 0, 0,                                                                                              \
   AFX_HANDLER(self->fn(static_cast<UINT>(wParam), LOWORD(static_cast<uintptr_t>(lParam)),                    \
                        HIWORD(static_cast<uintptr_t>(lParam)));                                              \
               return 0),                                                                                     \
   nullptr},
#define ON_WM_KEYDOWN() AFX_KEY_HANDLER(WM_KEYDOWN, OnKeyDown)
#define ON_WM_KEYUP() AFX_KEY_HANDLER(WM_KEYUP, OnKeyUp)
#define ON_WM_CHAR() AFX_KEY_HANDLER(WM_CHAR, OnChar)
#define AFX_MOUSE_HANDLER(msg, fn) \
  {msg, 0, 0, 0, AFX_HANDLER(self->fn(static_cast<UINT>(wParam), CPoint(lParam)); return 0), nullptr},
#define ON_WM_MOUSEMOVE() AFX_MOUSE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
#define ON_WM_LBUTTONDOWN() AFX_MOUSE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
#define ON_WM_LBUTTONUP() AFX_MOUSE_HANDLER(WM_LBUTTONUP, OnLButtonUp)
#define ON_WM_LBUTTONDBLCLK() AFX_MOUSE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDblClk)
#define ON_WM_RBUTTONDOWN() AFX_MOUSE_HANDLER(WM_RBUTTONDOWN, OnRButtonDown)
#define ON_WM_RBUTTONUP() AFX_MOUSE_HANDLER(WM_RBUTTONUP, OnRButtonUp)
#define ON_WM_RBUTTONDBLCLK() AFX_MOUSE_HANDLER(WM_RBUTTONDBLCLK, OnRButtonDblClk)
#define ON_WM_MBUTTONDOWN() AFX_MOUSE_HANDLER(WM_MBUTTONDOWN, OnMButtonDown)
#define ON_WM_MBUTTONUP() AFX_MOUSE_HANDLER(WM_MBUTTONUP, OnMButtonUp)
// The position is taken from 16 bits, so it lies between 0 and 65535. lParam must hold a CWnd
// pointer, since CScrollBar is an alias of CWnd; a window handle would not do.
#define AFX_SCROLL_HANDLER(msg, fn)                                                                 \
  {msg, 0, 0, 0,                                                                                    \
   AFX_HANDLER(self->fn(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<CScrollBar*>(lParam));     \
               return 0),                                                                           \
   nullptr},
#define ON_WM_HSCROLL() AFX_SCROLL_HANDLER(WM_HSCROLL, OnHScroll)
#define ON_WM_VSCROLL() AFX_SCROLL_HANDLER(WM_VSCROLL, OnVScroll)
// The cast to short restores the sign of the wheel delta: a high word of 0xFF88 becomes -120.
#define ON_WM_MOUSEWHEEL()                                                                       \
  {WM_MOUSEWHEEL, 0, 0, 0,                                                                       \
   AFX_HANDLER(return self->OnMouseWheel(LOWORD(wParam), static_cast<short>(HIWORD(wParam)),     \
                                         CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)))),   \
   nullptr},
#define ON_WM_MOUSELEAVE() {WM_MOUSELEAVE, 0, 0, 0, AFX_HANDLER(self->OnMouseLeave(); return 0), nullptr},
#define ON_WM_DROPFILES() \
  {WM_DROPFILES, 0, 0, 0, AFX_HANDLER(self->OnDropFiles(reinterpret_cast<HDROP>(wParam)); return 0), nullptr},
// These macros keep the sign, so a window left of the origin gets a negative x: a low word of
// 0xFFF0 is -16.
#define ON_WM_MOVE() \
  {WM_MOVE, 0, 0, 0, AFX_HANDLER(self->OnMove(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)); return 0), nullptr},
// Wraps the sender's HDC for the length of the call and then lets go of it without releasing it.
// The handler's return value is dropped. CDC is only declared in this header, so a file using this
// macro needs its full definition.
#define ON_WM_ICONERASEBKGND() \
  {WM_ICONERASEBKGND, 0, 0, 0, AFX_HANDLER(CDC dc; dc.m_hDC = reinterpret_cast<HDC>(wParam); self->OnIconEraseBkgnd(&dc); dc.m_hDC = nullptr; return 0), nullptr},
