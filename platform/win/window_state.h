// The state of one window or control, owned by its parent's state (top-level
// windows by the CWnd that created them). C++ window objects attach to a
// state; the backends realise states on screen (or keep them as data only).
// Positions are pixels in the parent's client area. Held by
// tests/platform/win/wnd_test.cpp.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/gdi/device_context.h"
#include "platform/win/afx_types.h"
#include "platform/win/resources.h"

class CWnd;
class CMenu;
struct WindowState;

struct MenuState;
using HMENU = MenuState*;

struct MenuItemState {
  UINT flags = 0;  // MF_POPUP, MF_SEPARATOR, MF_CHECKED, MF_GRAYED
  UINT id = 0;
  std::string text;
  std::unique_ptr<MenuState> popup;
};

struct MenuState {
  MenuState();
  ~MenuState();
  std::vector<MenuItemState> items;
  MenuState* parent = nullptr;     // the menu this pop-up belongs to
  WindowState* window = nullptr;   // the window whose bar or system menu this is (roots only)
  std::unique_ptr<CMenu> wrapper;  // the CMenu handed out for this menu
};

// Builds a menu from a resource template; nullptr when the template is malformed.
std::unique_ptr<MenuState> BuildMenuFromTemplate(const MenuTemplate& menu);

struct WindowState {
  WindowState();
  ~WindowState();

  WindowState* parent = nullptr;
  std::vector<std::unique_ptr<WindowState>> children;  // in template order
  CWnd* owner = nullptr;               // the C++ object attached now
  std::unique_ptr<CWnd> defaultOwner;  // made with the window; DDX_Control attaches members instead

  ControlClass cls = ControlClass::Dialog;
  int id = 0;
  DWORD style = 0;
  std::string text;
  CRect rect;  // parent client pixels; for a top-level window its client size
  bool visible = false;
  bool enabled = true;
  DWORD exStyle = 0;  // WS_EX_ACCEPTFILES, WS_EX_TOOLWINDOW
  int check = BST_UNCHECKED;
  HICON icon = nullptr;  // SS_ICON statics

  // Status bars: the right edge of each part (-1: to the window's edge) and its text.
  std::vector<int> partEdges;
  std::vector<std::string> partTexts;

  // Trackbars.
  int rangeMin = 0;
  int rangeMax = 100;
  int pos = 0;
  int lineSize = 1;
  int pageSize = 20;
  int ticFreq = 1;
  std::vector<int> tics;

  // Top-level windows.
  const DialogTemplate* dialogTemplate = nullptr;
  std::vector<BYTE> clientBits;  // the client pixel target, 32-bit BGRX
  PixelTarget client;
  std::unique_ptr<MenuState> menu;
  std::unique_ptr<MenuState> systemMenu;
  std::map<UINT_PTR, UINT> timers;  // id -> period in milliseconds
  HICON bigIcon = nullptr;
  HICON smallIcon = nullptr;
  bool iconic = false;
  bool needsPaint = false;
  bool modal = false;     // run by DoModal (a modeless dialog is created by Create)
  CPoint windowPos;       // where the window (its frame) lies on the screen
  bool positioned = false;  // the program placed it (else the backend or window manager did)
  CPoint screenPos;       // where the client area's top left lies; the backend knows the frame

  void* peer = nullptr;  // the backend's realisation

  WindowState* TopLevel();
  WindowState* FindChild(int childId);
  bool IsButtonKind(DWORD buttonType) const;
  bool IsRadio() const { return IsButtonKind(BS_AUTORADIOBUTTON) || IsButtonKind(BS_RADIOBUTTON); }
  bool IsCheckBox() const { return IsButtonKind(BS_AUTOCHECKBOX) || IsButtonKind(BS_CHECKBOX); }
  bool IsPushButton() const { return IsButtonKind(BS_PUSHBUTTON) || IsButtonKind(BS_DEFPUSHBUTTON); }
  bool IsGroupBox() const { return IsButtonKind(BS_GROUPBOX); }
  // Takes the keyboard focus from the dialog manager: visible, enabled, WS_TABSTOP, not a group box.
  bool TakesFocus() const;
};

// Colour of a dialog's background, as the classic 3-D face colour.
constexpr COLORREF kDialogFaceColor = RGB(240, 240, 240);

// The keyboard focus and the mouse capture, one of each for the process.
WindowState* FocusState();
void SetFocusState(WindowState* state);
WindowState* CaptureState();
void SetCaptureState(WindowState* state);
// Clears focus and capture that point into a tree about to be freed.
void ForgetStatesOf(WindowState* tree);
