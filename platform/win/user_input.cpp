// User actions turned into window messages, with the dialog manager's keys.
#include "platform/win/user_input.h"

#include <algorithm>
#include <cctype>

#include "platform/win/controls.h"
#include "platform/win/dialog.h"
#include "platform/win/menu.h"
#include "platform/win/shellapi.h"

namespace {

// Plays the user's part: each entry point checks that the window still has state, updates focus
// and control state, then sends the message a real action would cause. State changes come before
// the message, so a handler reads the new check mark or slider position. Messages are sent
// synchronously and a handler may destroy the window, so state is looked up again before further
// use. Keys pass through accelerators, then the dialog keys, then the focused control.
LPARAM Handle(WindowState* s) { return reinterpret_cast<LPARAM>(s->owner); }

// Packs the control's ID in the low word and the notification code in the high word, with the
// control's window as lParam. A control whose parent has no window object notifies nobody.
void NotifyParent(WindowState* control, UINT code) {
  CWnd* parent = control->parent ? control->parent->owner : nullptr;
  if (!parent) return;
  parent->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(control->id), static_cast<WORD>(code)),
                      Handle(control));
}

// The slider's handle travels in lParam so that a parent with several sliders can tell which one
// moved.
void SendScroll(WindowState* slider, UINT code, int pos) {
  CWnd* parent = slider->parent ? slider->parent->owner : nullptr;
  if (!parent) return;
  UINT message = (slider->style & TBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
  // Only the thumb codes carry a position, in 16 bits as on Win32.
  WORD packed = (code == TB_THUMBPOSITION || code == TB_THUMBTRACK) ? static_cast<WORD>(pos) : 0;
  parent->SendMessage(message, MAKEWPARAM(static_cast<WORD>(code), packed), Handle(slider));
}

void MoveSlider(WindowState* slider, int pos) {
  if (auto* ctrl = dynamic_cast<CSliderCtrl*>(slider->owner)) {
    ctrl->SetPos(pos);
  } else {
    // The inner max guards against an inverted range, for which std::clamp is undefined: with a
    // minimum of 0 and a maximum of -5 the position becomes 0.
    slider->pos = std::clamp(pos, slider->rangeMin, std::max(slider->rangeMin, slider->rangeMax));
  }
}

// Works out the wished position without bounding it, since MoveSlider does that. The parent is
// told even when the slider was already at its end.
bool SliderKey(WindowState* slider, UINT vKey) {
  UINT code;
  int pos = slider->pos;
  switch (vKey) {
    case VK_LEFT:
    case VK_UP:
      code = TB_LINEUP;
      pos -= slider->lineSize;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      code = TB_LINEDOWN;
      pos += slider->lineSize;
      break;
    case VK_PRIOR:
      code = TB_PAGEUP;
      pos -= slider->pageSize;
      break;
    case VK_NEXT:
      code = TB_PAGEDOWN;
      pos += slider->pageSize;
      break;
    case VK_HOME:
      code = TB_TOP;
      pos = slider->rangeMin;
      break;
    case VK_END:
      code = TB_BOTTOM;
      pos = slider->rangeMax;
      break;
    default:
      return false;
  }
  MoveSlider(slider, pos);
  // Passes the position the slider really took, not the wished `pos`.
  SendScroll(slider, code, slider->pos);
  return true;
}

// Must list the same keys as the switch in SliderKey, so that UserKeyUp sends TB_ENDTRACK just for
// keys that moved the slider.
bool IsSliderKey(UINT vKey) {
  return vKey == VK_LEFT || vKey == VK_UP || vKey == VK_RIGHT || vKey == VK_DOWN || vKey == VK_PRIOR ||
         vKey == VK_NEXT || vKey == VK_HOME || vKey == VK_END;
}

// Focus inside another top-level window doesn't count: the dialog itself then stands in as the
// target. Callers check dialog->State() first, so they get a non-null result.
WindowState* FocusIn(CWnd* dialog) {
  WindowState* focus = FocusState();
  if (focus && dialog->State() && focus->TopLevel() == dialog->State()) return focus;
  return dialog->State();
}

// Walks the direct children in creation-list order and wraps from the last to the first. When the
// dialog itself has the focus it isn't in the list, so Tab goes to the first control that takes
// focus.
void MoveFocusByTab(WindowState* top, WindowState* focus) {
  std::vector<WindowState*> order;
  for (auto& child : top->children)
    if (child->TakesFocus()) order.push_back(child.get());
  if (order.empty()) return;
  auto it = std::find(order.begin(), order.end(), focus);
  WindowState* next = (it == order.end() || it + 1 == order.end()) ? order.front() : *(it + 1);
  SetFocusState(next);
}

}  // namespace

void UserClickButton(CWnd* button) {
  WindowState* s = button ? button->State() : nullptr;
  if (!s || s->cls != ControlClass::Button || !s->enabled || s->IsGroupBox()) return;
  SetFocusState(s);
  if (s->IsButtonKind(BS_AUTOCHECKBOX)) {
    // A state other than checked, the indeterminate one included, becomes checked.
    static_cast<CButton*>(button)->SetCheck(s->check == BST_CHECKED ? BST_UNCHECKED : BST_CHECKED);
  } else if (s->IsButtonKind(BS_AUTORADIOBUTTON)) {
    // The other members are cleared before this one is checked, so two buttons of the group are
    // never both set by this click. Clicking a button that is already checked still sends
    // BN_CLICKED.
    for (WindowState* member : RadioGroupOf(s)) {
      if (member != s && member->IsButtonKind(BS_AUTORADIOBUTTON) && member->check != BST_UNCHECKED) {
        static_cast<CButton*>(member->owner)->SetCheck(BST_UNCHECKED);
      }
    }
    static_cast<CButton*>(button)->SetCheck(BST_CHECKED);
  }
  NotifyParent(s, BN_CLICKED);
}

// Replaces the whole text rather than appending; a null `text` empties the edit. With ES_NUMBER,
// "1a-2" becomes "12".
void UserTypeText(CWnd* edit, const char* text) {
  WindowState* s = edit ? edit->State() : nullptr;
  if (!s || s->cls != ControlClass::Edit || !s->enabled || (s->style & ES_READONLY)) return;
  std::string typed = text ? text : "";
  if (s->style & ES_NUMBER)
    typed.erase(std::remove_if(typed.begin(), typed.end(), [](char c) { return !std::isdigit(static_cast<unsigned char>(c)); }),
                typed.end());
  SetFocusState(s);
  edit->SetWindowText(typed.c_str());  // sends EN_CHANGE
}

BOOL UserTranslateKey(CWnd* dialog, UINT vKey) {
  if (!dialog || !dialog->State()) return FALSE;
  WindowState* focus = FocusIn(dialog);
  MSG msg;
  // The message names the focused control, or the dialog where that state has no window object,
  // but it is the dialog's PreTranslateMessage that examines it.
  msg.hwnd = focus->owner ? focus->owner : dialog;
  msg.message = WM_KEYDOWN;
  msg.wParam = vKey;
  msg.lParam = 1;
  return dialog->PreTranslateMessage(&msg);
}

void UserKeyDown(CWnd* dialog, UINT vKey) {
  if (!dialog || !dialog->State()) return;
  if (UserTranslateKey(dialog, vKey)) return;
  if (!dialog->State()) return;  // the command ended the window
  WindowState* top = dialog->State();
  // Looked up after the translation, because a handler run by it may have moved the focus.
  WindowState* focus = FocusIn(dialog);
  switch (vKey) {
    case VK_RETURN: {
      // A focused push button takes Enter ahead of the default button.
      if (focus != top && focus->IsPushButton()) {
        UserClickButton(focus->owner);
        return;
      }
      UINT id = IDOK;
      if (auto* dlg = dynamic_cast<CDialog*>(dialog)) id = dlg->GetDefID();
      WindowState* button = top->FindChild(static_cast<int>(id));
      // A disabled default button swallows Enter. If no control has the ID, the command is still
      // sent, with 0 as lParam.
      if (button && !button->enabled) return;
      dialog->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), BN_CLICKED), button ? Handle(button) : 0);
      return;
    }
    case VK_ESCAPE: {
      WindowState* cancel = top->FindChild(IDCANCEL);
      dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), cancel ? Handle(cancel) : 0);
      return;
    }
    case VK_TAB:
      MoveFocusByTab(top, focus);
      return;
    default:
      break;
  }
  // Return, Escape and Tab have already been dealt with above. A focused edit ignores the
  // remaining key-downs; its text arrives through UserChar.
  if (focus == top) {
    dialog->SendMessage(WM_KEYDOWN, vKey, 1);
  } else if (focus->cls == ControlClass::Trackbar) {
    SliderKey(focus, vKey);
  } else if (focus->cls == ControlClass::Button && vKey == VK_SPACE) {
    UserClickButton(focus->owner);
  }
}

void UserKeyUp(CWnd* dialog, UINT vKey) {
  if (!dialog || !dialog->State()) return;
  WindowState* focus = FocusIn(dialog);
  if (focus == dialog->State()) {
    // Just the dialog and sliders react to a key-up; other focused controls drop it.
    dialog->SendMessage(WM_KEYUP, vKey, static_cast<LPARAM>(0xC0000001u));
  } else if (focus->cls == ControlClass::Trackbar && IsSliderKey(vKey)) {
    SendScroll(focus, TB_ENDTRACK, focus->pos);
  }
}

void UserChar(CWnd* dialog, UINT character) {
  if (!dialog || !dialog->State()) return;
  WindowState* focus = FocusIn(dialog);
  if (focus == dialog->State()) {
    dialog->SendMessage(WM_CHAR, character, 1);
  } else if (focus->cls == ControlClass::Edit && character >= 0x20 && character < 0x7F) {
    // Appends at the end, then goes through UserTypeText so the read-only and digit rules apply:
    // "12" plus 'x' in an ES_NUMBER edit stays "12".
    std::string text = focus->text + static_cast<char>(character);
    UserTypeText(focus->owner, text.c_str());
  }
}

// The key-down may end the window; UserKeyUp checks the state again and then does nothing.
void UserKeyPress(CWnd* dialog, UINT vKey) {
  UserKeyDown(dialog, vKey);
  UserKeyUp(dialog, vKey);
}

void UserMouse(CWnd* dialog, UINT message, UINT flags, CPoint point) {
  if (!dialog || !dialog->State()) return;
  WindowState* top = dialog->State();
  WindowState* capture = CaptureState();
  // A capture held in another top-level window is ignored.
  WindowState* target = (capture && capture->TopLevel() == top) ? capture : top;
  bool press = message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN || message == WM_MBUTTONDOWN ||
               message == WM_LBUTTONDBLCLK || message == WM_RBUTTONDBLCLK;
  // PtInRect leaves out the right and bottom edges: at width 100, x may be 0 to 99.
  if (press && target == top && CRect(0, 0, top->rect.Width(), top->rect.Height()).PtInRect(point))
    SetFocusState(top);
  // The capturing control expects its own coordinates: (50, 40) with the control at (30, 10)
  // becomes (20, 30).
  if (target != top) point = point - target->rect.TopLeft();
  // Each coordinate keeps its low 16 bits, so a captured drag to x = -5 arrives as 0xFFFB, which
  // reads back as -5 when taken as signed.
  target->owner->SendMessage(message, flags,
                             MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(point.x)),
                                        static_cast<WORD>(static_cast<SHORT>(point.y))));
}

void UserSliderPage(CWnd* slider, int towardPos) {
  WindowState* s = slider ? slider->State() : nullptr;
  if (!s || s->cls != ControlClass::Trackbar || !s->enabled || towardPos == s->pos) return;
  SetFocusState(s);
  bool down = towardPos > s->pos;
  // Moves one page but doesn't pass the clicked spot: from 20 with a page of 10, a click at 50
  // gives 30 and one at 25 gives 25.
  int pos = down ? std::min(towardPos, s->pos + s->pageSize) : std::max(towardPos, s->pos - s->pageSize);
  MoveSlider(s, pos);
  SendScroll(s, down ? TB_PAGEDOWN : TB_PAGEUP, s->pos);
}

void UserSliderTrack(CWnd* slider, int pos) {
  WindowState* s = slider ? slider->State() : nullptr;
  if (!s || s->cls != ControlClass::Trackbar || !s->enabled) return;
  SetFocusState(s);
  MoveSlider(s, pos);
  SendScroll(s, TB_THUMBTRACK, s->pos);
}

// Does not require the slider to be enabled, so a drag whose handler disabled it still gets its
// closing messages.
void UserSliderRelease(CWnd* slider, bool dragged) {
  WindowState* s = slider ? slider->State() : nullptr;
  if (!s || s->cls != ControlClass::Trackbar) return;
  if (dragged) SendScroll(s, TB_THUMBPOSITION, s->pos);
  // The TB_THUMBPOSITION handler may have destroyed the slider, which would leave `s` dangling.
  if (slider->State()) SendScroll(s, TB_ENDTRACK, s->pos);
}

void UserCloseBox(CWnd* dialog) {
  if (dialog && dialog->State()) dialog->SendMessage(WM_SYSCOMMAND, SC_CLOSE, 0);
}

void UserSystemMenu(CWnd* dialog, UINT id) {
  if (dialog && dialog->State()) dialog->SendMessage(WM_SYSCOMMAND, id, 0);
}

// TRUE means the command was sent, not that a handler took it. The lParam of 0 tells the parent
// that no control is behind it.
BOOL UserMenuCommand(CWnd* dialog, UINT id) {
  if (!dialog || !dialog->State()) return FALSE;
  MenuItemState* item = FindMenuCommand(dialog->State()->menu.get(), id);
  if (!item || (item->flags & (MF_GRAYED | MF_DISABLED))) return FALSE;
  dialog->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(id), 0), 0);
  return TRUE;
}

void UserMouseWheel(CWnd* dialog, UINT flags, int delta, CPoint point) {
  if (!dialog || !dialog->State()) return;
  POINT screen = point;
  dialog->ClientToScreen(&screen);
  // The wheel goes to the dialog whatever holds the focus or capture. The signed delta sits in the
  // high word: -120 is packed as 0xFF88.
  dialog->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(static_cast<WORD>(flags), static_cast<WORD>(static_cast<SHORT>(delta))),
                      MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(screen.x)),
                                 static_cast<WORD>(static_cast<SHORT>(screen.y))));
}

void UserMouseLeave(CWnd* dialog) {
  if (dialog && dialog->State()) dialog->SendMessage(WM_MOUSELEAVE);
}

BOOL UserDropFiles(CWnd* dialog, const std::vector<std::string>& paths, CPoint point) {
  if (!dialog || !dialog->State() || !(dialog->State()->exStyle & WS_EX_ACCEPTFILES) || paths.empty()) return FALSE;
  // The drop lives on this stack frame, so the HDROP is valid just until SendMessage returns; a
  // handler must copy what it wants to keep.
  DropState drop;
  drop.files = paths;
  drop.point = point;
  dialog->SendMessage(WM_DROPFILES, reinterpret_cast<WPARAM>(&drop), 0);
  return TRUE;
}
