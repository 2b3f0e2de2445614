// What a user does to a window, as the window layer turns it into messages:
// the Qt backend calls these for real input, tests and tools call them
// directly. Keys go to the control with the focus, or to the dialog itself
// when it has the focus; Enter clicks the default button and Esc sends IDCANCEL.
// Held by tests/platform/win/user_input_test.cpp.
#pragma once

#include <string>
#include <vector>

#include "platform/win/wnd.h"

// A click on a button: auto check boxes toggle, auto radio buttons check
// themselves and clear the rest of their group, then BN_CLICKED goes to the
// parent. Disabled buttons ignore it.
void UserClickButton(CWnd* button);
// Typing that leaves `text` in an edit: ES_NUMBER keeps digits only; read-only
// and disabled edits refuse. The parent gets EN_CHANGE.
void UserTypeText(CWnd* edit, const char* text);

// The window's own translation of a key-down (PreTranslateMessage: its
// accelerators) before the dialog manager; TRUE when it took the key.
// UserKeyDown calls it first.
BOOL UserTranslateKey(CWnd* dialog, UINT vKey);
void UserKeyDown(CWnd* dialog, UINT vKey);
void UserKeyUp(CWnd* dialog, UINT vKey);
void UserChar(CWnd* dialog, UINT character);
// Key down, then key up.
void UserKeyPress(CWnd* dialog, UINT vKey);

// A mouse message in the dialog's client coordinates: it goes to the window
// with the capture, else to the dialog. A button press on the client area
// (not on a control) gives the dialog the focus, so keys reach its handlers.
void UserMouse(CWnd* dialog, UINT message, UINT flags, CPoint point);
// The wheel turned by `delta` (WHEEL_DELTA per notch, positive away from the
// user) with the pointer at client `point`; the window gets WM_MOUSEWHEEL
// with the point in screen coordinates, as on Win32.
void UserMouseWheel(CWnd* dialog, UINT flags, int delta, CPoint point);
// The pointer left the window's client area.
void UserMouseLeave(CWnd* dialog);
// Files dropped at client `point` on a window that accepts files
// (DragAcceptFiles); FALSE when it does not.
BOOL UserDropFiles(CWnd* dialog, const std::vector<std::string>& paths, CPoint point);

// Trackbar mouse use: a click in the channel pages toward `towardPos`; a drag
// of the thumb tracks to `pos`; the release ends either (TB_THUMBPOSITION
// after a drag, then TB_ENDTRACK).
void UserSliderPage(CWnd* slider, int towardPos);
void UserSliderTrack(CWnd* slider, int pos);
void UserSliderRelease(CWnd* slider, bool dragged);

// The close box (WM_SYSCOMMAND SC_CLOSE, which becomes WM_CLOSE).
void UserCloseBox(CWnd* dialog);
// An item of the system menu.
void UserSystemMenu(CWnd* dialog, UINT id);
// An item of the menu bar; FALSE when the menu has no such enabled item.
BOOL UserMenuCommand(CWnd* dialog, UINT id);
