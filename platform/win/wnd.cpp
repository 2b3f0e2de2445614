// CWnd: attachment, window state access and message dispatch.
#include "platform/win/wnd.h"

#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>
#include <system_error>

#include "platform/win/controls.h"
#include "platform/win/menu.h"
#include "platform/win/win_app.h"
#include "platform/win/window_backend.h"

// Connects C++ window objects to WindowState trees and routes messages to their handlers. A
// message goes from SendMessage through AfxCallWindowProc and WindowProc to the message map, and
// to DefWindowProc when no entry takes it; a base handler gets there too, through Default. Most
// setters change the state first and then tell the backend, so the backend reads the new values. A
// window made from a template owns its whole tree through m_ownedState, whereas a control's state
// belongs to its parent's state and the CWnd is merely attached to it.
CWnd::CWnd() = default;

CWnd::~CWnd() {
  // A window that owns its tree takes the tree down with it. A control's state outlives its CWnd:
  // it stays in the parent's tree and passes back to its default object, or to no owner if there
  // is none.
  if (m_ownedState) {
    FreeOwnedState();
  } else if (m_state && m_state->owner == this) {
    m_state->owner = m_state->defaultOwner.get() != this ? m_state->defaultOwner.get() : nullptr;
  }
}

void CWnd::Attach(WindowState* state) {
  // The displaced owner keeps its own m_state, so two objects may point at one state. Messages and
  // lookups that go through the state reach only the owner set here.
  if (state) state->owner = this;
  m_state = state;
  m_hWnd = state ? this : nullptr;
}

// As MFC's AfxCallWndProc does, no exception leaves a handler: it ends the
// command with a message box, and the message loop goes on. While that box
// is up, timer ticks failing alike do not stack more boxes on it.
LRESULT AfxCallWindowProc(CWnd* wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  static bool s_reporting = false;
  std::string text;
  try {
    return wnd->WindowProc(message, wParam, lParam);
  } catch (const std::bad_alloc&) {
    // The two specific handlers must come before std::exception, their base class, which would
    // otherwise catch these errors first.
    text = "Not enough memory for this command.";
  } catch (const std::system_error& e) {
    text = "This command failed: " + e.code().message();
  } catch (const std::exception& e) {
    text = std::string("This command failed: ") + e.what();
  }
  // The message box may run handlers that fail in turn. Those nested failures find the flag set
  // and just return 0.
  if (!s_reporting) {
    s_reporting = true;
    AfxMessageBox(text.c_str());
    s_reporting = false;
  }
  return 0;
}

LRESULT CWnd::SendMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  return AfxCallWindowProc(this, message, wParam, lParam);
}

BOOL CWnd::PostMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (!m_state) return FALSE;
  AfxGetBackend().PostMessage(*this, message, wParam, lParam);
  return TRUE;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam) {
  CurrentMessage current{message, wParam, lParam};
  // Restored on every way out, an exception's too.
  struct Restore {
    const CurrentMessage*& slot;
    const CurrentMessage* saved;
    ~Restore() { slot = saved; }
  } restore{m_currentMessage, m_currentMessage};
  m_currentMessage = &current;
  LRESULT result = 0;
  if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
  return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  // Commands skip the lookup by message and are routed by control id and notification code
  // instead.
  if (message == WM_COMMAND) return OnCommand(wParam, lParam, result);
  const AFX_MSGMAP_ENTRY* entry = AfxFindMessageEntry(GetMessageMap(), message, wParam);
  if (!entry) return FALSE;
  *result = entry->pfn(this, wParam, lParam);
  return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM, LRESULT* result) {
  // The id is in the low word and the notification code in the high word. For example, 0x030003E8
  // is id 1000 with EN_CHANGE (0x0300). The sender in lParam is not passed on.
  return OnCmdMsg(LOWORD(wParam), HIWORD(wParam), result);
}

LRESULT CWnd::Default() {
  // Outside a message there is nothing to repeat, so the result is 0. Within one, the original
  // parameters are used, whatever arguments the handler passed to its base.
  if (!m_currentMessage) return 0;
  return DefWindowProc(m_currentMessage->message, m_currentMessage->wParam, m_currentMessage->lParam);
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM) {
  switch (message) {
    case WM_CLOSE:
      DestroyWindow();
      return 0;
    case WM_SYSCOMMAND:
      // The low four bits are masked off before comparing, so 0xF062 still counts as SC_CLOSE
      // (0xF060).
      switch (wParam & 0xFFF0) {
        case SC_CLOSE:
          // Goes through WM_CLOSE rather than straight to DestroyWindow, so that a window's own
          // close handler can decide.
          SendMessage(WM_CLOSE);
          break;
        case SC_MINIMIZE:
          ShowWindow(SW_MINIMIZE);
          break;
        case SC_RESTORE:
          ShowWindow(SW_RESTORE);
          break;
        default:
          break;
      }
      return 0;
    case WM_PAINT:
      // Marks the paint request as served. Without this, UpdateWindow would send WM_PAINT again on
      // its next call.
      if (m_state) m_state->needsPaint = false;
      return 0;
    case WM_ICONERASEBKGND: {
      HDC hdc = reinterpret_cast<HDC>(wParam);
      if (hdc) FillTargetRect(hdc, RECT{0, 0, hdc->target.width, hdc->target.height}, kDialogFaceColor);
      // Non-zero tells the sender that the background has been erased.
      return 1;
    }
    default:
      return 0;
  }
}

// The base handlers ignore their arguments and hand the current message to DefWindowProc. An
// override that calls its base thus gets the default action for the message as it was sent.
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnPaint() { Default(); }
HCURSOR CWnd::OnQueryDragIcon() { return reinterpret_cast<HCURSOR>(Default()); }
void CWnd::OnClose() { Default(); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnMButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnMButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnIconEraseBkgnd(CDC*) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnMouseLeave() { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnMove(int, int) { Default(); }

// FALSE means the message was not consumed here and should be dispatched as usual.
BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

void CWnd::ClientToScreen(LPPOINT point) const {
  if (!point || !m_state) return;
  for (WindowState* s = m_state; s; s = s->parent) {
    // A child adds its offset within its parent; the top-level window, whose rect starts at 0,0,
    // adds its client origin on the screen. Point (3,4) in a control at (10,20) of a window at
    // (100,50) becomes (113,74).
    const CPoint origin = s->parent ? s->rect.TopLeft() : s->screenPos;
    point->x += origin.x;
    point->y += origin.y;
  }
}

void CWnd::ScreenToClient(LPPOINT point) const {
  if (!point || !m_state) return;
  POINT origin{0, 0};
  // Mapping 0,0 yields this window's client origin on the screen, so both directions share one
  // walk up the parents.
  ClientToScreen(&origin);
  point->x -= origin.x;
  point->y -= origin.y;
}

namespace {
// A top-level window's client target follows its size; the old picture stays
// in the part both sizes share.
void ResizeClientTarget(WindowState& s, int width, int height) {
  std::vector<BYTE> bits(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  for (size_t i = 0; i + 3 < bits.size(); i += 4) {
    bits[i] = GetBValue(kDialogFaceColor);
    bits[i + 1] = GetGValue(kDialogFaceColor);
    bits[i + 2] = GetRValue(kDialogFaceColor);
  }
  // Only the overlap is copied. Going from 100x50 to 80x60 copies 50 rows of 320 bytes and leaves
  // the last 10 rows in the face colour.
  const int rows = std::min(height, s.client.height);
  const int rowBytes = std::min(width, s.client.width) * 4;
  // The rowBytes test keeps a zero width from indexing an empty buffer. Source rows step by the
  // old pitch and destination rows by the new width, as the two differ.
  for (int y = 0; y < rows && rowBytes > 0; ++y)
    std::memcpy(&bits[static_cast<size_t>(y) * width * 4], s.client.bits + static_cast<ptrdiff_t>(y) * s.client.pitch,
                static_cast<size_t>(rowBytes));
  // This frees the old pixels, so it must follow the copy, and s.client must be pointed at the new
  // buffer straight after.
  s.clientBits = std::move(bits);
  s.client = PixelTarget{s.clientBits.data(), width, height, width * 4};
  s.rect = CRect(0, 0, width, height);
}
}  // namespace

void CWnd::MoveWindow(int x, int y, int width, int height, BOOL) {
  SetWindowPos(nullptr, x, y, width, height, SWP_NOZORDER);
}

BOOL CWnd::SetWindowPos(const CWnd*, int x, int y, int cx, int cy, UINT flags) {
  if (!m_state) return FALSE;
  WindowState& s = *m_state;
  const bool move = !(flags & SWP_NOMOVE);
  // A negative width or height counts as SWP_NOSIZE: the old size stays.
  const bool size = !(flags & SWP_NOSIZE) && cx >= 0 && cy >= 0;
  if (s.parent) {
    const int left = move ? x : s.rect.left;
    const int top = move ? y : s.rect.top;
    const int width = size ? cx : s.rect.Width();
    const int height = size ? cy : s.rect.Height();
    // A control's rect holds edges, not a size, so a pure move has to carry the old width and
    // height along to the new corner.
    s.rect = CRect(left, top, left + width, top + height);
  } else {
    if (move) {
      s.windowPos = s.screenPos = CPoint(x, y);
      s.positioned = true;
    }
    // An unchanged size keeps the present pixel buffer, and with it any pointer into that buffer.
    if (size && (cx != s.rect.Width() || cy != s.rect.Height())) ResizeClientTarget(s, cx, cy);
  }
  AfxGetBackend().StateChanged(s, WindowChange::Geometry);
  // Sent once the state and the backend are up to date, and for top-level windows only. The casts
  // keep the low 16 bits, so x = -5 travels as 0xFFFB and GET_X_LPARAM reads it back as -5.
  if (!s.parent && move) SendMessage(WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(x), static_cast<WORD>(y)));
  return TRUE;
}

CWnd* CWnd::SetParent(CWnd* newParent) {
  if (!m_state || !m_state->parent || !newParent || !newParent->State() || newParent->State() == m_state)
    return nullptr;
  WindowState* oldParent = m_state->parent;
  CWnd* previous = oldParent->owner;
  if (oldParent == newParent->State()) return previous;
  // The backend is told, and focus and capture are dropped, while the control still hangs under
  // its old parent.
  AfxGetBackend().ControlRemoved(*m_state);
  ForgetStatesOf(m_state);
  auto& siblings = oldParent->children;
  auto it = std::find_if(siblings.begin(), siblings.end(),
                         [this](const std::unique_ptr<WindowState>& c) { return c.get() == m_state; });
  // Moving the unique_ptr leaves the WindowState at its address, so m_state and the children's
  // parent pointers stay valid. The control goes to the end of the new parent's list.
  std::unique_ptr<WindowState> moved = std::move(*it);
  siblings.erase(it);
  moved->parent = newParent->State();
  newParent->State()->children.push_back(std::move(moved));
  AfxGetBackend().ControlAdded(*m_state);
  return previous;
}

void CWnd::DragAcceptFiles(BOOL accept) {
  if (!m_state) return;
  m_state->exStyle = accept ? (m_state->exStyle | WS_EX_ACCEPTFILES) : (m_state->exStyle & ~WS_EX_ACCEPTFILES);
  AfxGetBackend().StateChanged(*m_state, WindowChange::AcceptFiles);
}

BOOL CWnd::CreateControl(ControlClass cls, LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id) {
  // One CWnd serves one state at a time, and the parent must already have a state to own the new
  // one.
  if (m_state || !parent || !parent->State()) return FALSE;
  auto child = std::make_unique<WindowState>();
  child->parent = parent->State();
  child->cls = cls;
  child->id = static_cast<int>(id);
  child->style = style | WS_CHILD;
  child->text = text ? text : "";
  child->rect = CRect(rect);
  // The style bits only give the starting values. Later changes by ShowWindow and EnableWindow are
  // kept in these two flags and not in style.
  child->visible = (style & WS_VISIBLE) != 0;
  child->enabled = (style & WS_DISABLED) == 0;
  WindowState* state = child.get();
  parent->State()->children.push_back(std::move(child));
  // No default object is made here, so the caller is the control's only owner. The backend hears
  // of the control once it is in the tree and attached.
  Attach(state);
  AfxGetBackend().ControlAdded(*state);
  return TRUE;
}

CWnd* CWnd::GetDlgItem(int id) const {
  if (!m_state) return nullptr;
  WindowState* child = m_state->FindChild(id);
  // Gives whichever object is attached now: a member that took the control over, or else the
  // default one made with it.
  return child ? child->owner : nullptr;
}

int CWnd::GetDlgCtrlID() const { return m_state ? m_state->id : 0; }

CWnd* CWnd::GetParent() const {
  if (!m_state) return nullptr;
  // A top-level state has no parent state; its parent is the window that was passed to
  // CreateFromTemplate.
  return m_state->parent ? m_state->parent->owner : m_pParentWnd;
}

DWORD CWnd::GetStyle() const { return m_state ? m_state->style : 0; }

void CWnd::SetWindowText(LPCTSTR text) {
  if (!m_state) return;
  m_state->text = text ? text : "";
  AfxGetBackend().StateChanged(*m_state, WindowChange::Text);
  // An edit control reports the change to its parent as if the user had typed, even when the new
  // text equals the old. The text is stored first, so the handler reads the new value.
  if (m_state->cls == ControlClass::Edit && m_state->parent && m_state->parent->owner) {
    m_state->parent->owner->SendMessage(WM_COMMAND, MAKEWPARAM(static_cast<WORD>(m_state->id), EN_CHANGE),
                                        reinterpret_cast<LPARAM>(this));
  }
}

int CWnd::GetWindowText(LPTSTR buffer, int maxCount) const {
  if (!buffer || maxCount <= 0) return 0;
  const std::string empty;
  const std::string& text = m_state ? m_state->text : empty;
  // One place is kept for the terminator. With maxCount 4, "Hello" is stored as "Hel" and 3 is
  // returned.
  size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
  std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
  return static_cast<int>(n);
}

void CWnd::GetWindowText(CString& text) const { text = m_state ? m_state->text.c_str() : ""; }

int CWnd::GetWindowTextLength() const { return m_state ? static_cast<int>(m_state->text.size()) : 0; }

BOOL CWnd::EnableWindow(BOOL enable) {
  if (!m_state) return FALSE;
  BOOL wasDisabled = !m_state->enabled;
  m_state->enabled = enable != FALSE;
  // A disabled control must not keep the keyboard, so the focus falls back to its top-level
  // window. Only this very state is checked: focus on one of its children stays.
  if (!m_state->enabled && FocusState() == m_state) SetFocusState(m_state->TopLevel());
  AfxGetBackend().StateChanged(*m_state, WindowChange::Enabled);
  return wasDisabled;
}

BOOL CWnd::IsWindowEnabled() const { return m_state && m_state->enabled; }

BOOL CWnd::ShowWindow(int cmdShow) {
  if (!m_state) return FALSE;
  BOOL wasVisible = m_state->visible;
  bool iconic = m_state->iconic;
  switch (cmdShow) {
    case SW_HIDE:
      m_state->visible = false;
      break;
    case SW_MINIMIZE:
    case SW_SHOWMINIMIZED:
      m_state->visible = true;
      // Only a top-level window can become iconic; for a control, minimizing just makes it
      // visible.
      iconic = !m_state->parent;
      break;
    case SW_RESTORE:
    case SW_SHOWNORMAL:
      m_state->visible = true;
      iconic = false;
      break;
    default:
      // SW_SHOW and the rest leave the iconic state alone, so a minimized window stays minimized.
      m_state->visible = true;
      break;
  }
  AfxGetBackend().StateChanged(*m_state, WindowChange::Visible);
  // Visibility is reported on every call, but the iconic state only when it changes. The repaint
  // follows so that a paint handler can draw for the new state.
  if (iconic != m_state->iconic) {
    m_state->iconic = iconic;
    AfxGetBackend().StateChanged(*m_state, WindowChange::Iconic);
    Invalidate();
  }
  return wasVisible;
}

BOOL CWnd::IsWindowVisible() const { return m_state && m_state->visible; }
BOOL CWnd::IsIconic() const { return m_state && m_state->iconic; }

void CWnd::GetClientRect(LPRECT rect) const {
  if (!rect) return;
  *rect = m_state ? RECT{0, 0, m_state->rect.Width(), m_state->rect.Height()} : RECT{0, 0, 0, 0};
}

void CWnd::GetWindowRect(LPRECT rect) const {
  if (rect) *rect = m_state ? RECT(m_state->rect) : RECT{0, 0, 0, 0};
}

CWnd* CWnd::ChildWindowFromPoint(POINT point) const {
  if (!m_state) return nullptr;
  CRect client(0, 0, m_state->rect.Width(), m_state->rect.Height());
  if (!client.PtInRect(point)) return nullptr;
  // Hidden and disabled children count too, as with CWP_ALL.
  for (auto& child : m_state->children)
    if (child->rect.PtInRect(point) && child->owner) return child->owner;
  return const_cast<CWnd*>(this);
}

CDC* CWnd::GetDC() {
  HDC hdc = ::GetDC(this);
  if (!hdc) return nullptr;
  // The caller holds this object until ReleaseDC, which gives back the handle and deletes the CDC.
  // The pointer must not be used after that.
  CDC* dc = new CDC;
  dc->m_hDC = hdc;
  return dc;
}

int CWnd::ReleaseDC(CDC* dc) {
  if (!dc) return 0;
  int released = ::ReleaseDC(this, dc->m_hDC);
  dc->m_hDC = nullptr;
  delete dc;
  return released;
}

void CWnd::Invalidate(BOOL) {
  if (!m_state) return;
  // Controls have no pixel target of their own, so the request is recorded on the top-level
  // window, where UpdateWindow looks for it.
  WindowState* top = m_state->TopLevel();
  top->needsPaint = true;
  AfxGetBackend().Invalidate(*top);
}

void CWnd::UpdateWindow() {
  if (!m_state) return;
  // Painting happens within this call, and only if something was invalidated; the picture is then
  // shown either way.
  if (m_state->TopLevel()->needsPaint && m_state->TopLevel()->owner) m_state->TopLevel()->owner->SendMessage(WM_PAINT);
  AfxGetBackend().ShowNow(*m_state->TopLevel());
}

CWnd* CWnd::SetCapture() {
  // Must be read before the change, or the call would return this window instead of the previous
  // holder.
  CWnd* previous = GetCapture();
  SetCaptureState(m_state);
  return previous;
}

CWnd* CWnd::GetCapture() { return CaptureState() ? CaptureState()->owner : nullptr; }

BOOL ReleaseCapture() {
  SetCaptureState(nullptr);
  return TRUE;
}

CWnd* CWnd::SetFocus() {
  CWnd* previous = GetFocus();
  // Without a state the focus stays where it is.
  if (m_state) SetFocusState(m_state);
  return previous;
}

CWnd* CWnd::GetFocus() { return FocusState() ? FocusState()->owner : nullptr; }

UINT_PTR CWnd::SetTimer(UINT_PTR id, UINT elapse, void (*)(HWND, UINT, UINT_PTR, DWORD)) {
  if (!m_state || id == 0) return 0;
  // Shorter periods are raised, so 1 becomes 10. Setting an id that already exists replaces its
  // period.
  elapse = std::max<UINT>(elapse, 10);  // USER_TIMER_MINIMUM
  m_state->timers[id] = elapse;
  AfxGetBackend().TimerChanged(*m_state, id, elapse);
  return id;
}

BOOL CWnd::KillTimer(UINT_PTR id) {
  if (!m_state || !m_state->timers.erase(id)) return FALSE;
  // Period 0 tells the backend that the timer is gone. SetTimer never passes less than 10, so the
  // two cannot be confused.
  AfxGetBackend().TimerChanged(*m_state, id, 0);
  return TRUE;
}

HICON CWnd::SetIcon(HICON icon, BOOL bigIcon) {
  if (!m_state) return nullptr;
  HICON& slot = bigIcon ? m_state->bigIcon : m_state->smallIcon;
  HICON previous = slot;
  slot = icon;
  AfxGetBackend().StateChanged(*m_state, WindowChange::Icon);
  return previous;
}

HICON CWnd::GetIcon(BOOL bigIcon) const {
  if (!m_state) return nullptr;
  return bigIcon ? m_state->bigIcon : m_state->smallIcon;
}

CMenu* CWnd::GetMenu() const { return m_state ? MenuWrapper(m_state->menu.get()) : nullptr; }

namespace {
std::unique_ptr<MenuState> DefaultSystemMenu(WindowState* window) {
  auto menu = std::make_unique<MenuState>();
  menu->window = window;
  MenuItemState move;
  // The items carry system command codes as ids, which DefWindowProc understands as the wParam of
  // WM_SYSCOMMAND.
  move.id = SC_MOVE;
  move.text = "&Move";
  menu->items.push_back(std::move(move));
  MenuItemState close;
  close.id = SC_CLOSE;
  close.text = "&Close\tAlt+F4";
  menu->items.push_back(std::move(close));
  return menu;
}
}  // namespace

CMenu* CWnd::GetSystemMenu(BOOL revert) {
  if (!m_state || m_state->parent || !(m_state->style & WS_SYSMENU)) return nullptr;
  if (revert || !m_state->systemMenu) {
    // Replacing the menu also frees the CMenu wrapper it owns, so pointers from earlier calls die
    // when revert is set. That call itself returns null.
    m_state->systemMenu = DefaultSystemMenu(m_state);
    AfxGetBackend().MenuChanged(*m_state);
  }
  return revert ? nullptr : MenuWrapper(m_state->systemMenu.get());
}

int CWnd::MessageBox(LPCTSTR text, LPCTSTR caption, UINT type) {
  return AfxGetBackend().RunMessageBox(this, text ? text : "", caption ? caption : "Error", type);
}

BOOL CWnd::DestroyWindow() {
  if (!m_state) return FALSE;
  // Sent while the state and its children still exist, so the handler can still reach its
  // controls.
  SendMessage(WM_DESTROY);
  if (m_ownedState) {
    FreeOwnedState();
    return TRUE;
  }
  // The erase below must compare against this copy. Freeing the state clears m_state, and if this
  // object is the state's default owner it is deleted as well, so no member may be touched after
  // the erase.
  WindowState* state = m_state;
  WindowState* parent = state->parent;
  if (!parent) return FALSE;
  AfxGetBackend().ControlRemoved(*state);
  ForgetStatesOf(state);
  auto& siblings = parent->children;
  siblings.erase(std::remove_if(siblings.begin(), siblings.end(),
                                [state](const std::unique_ptr<WindowState>& s) { return s.get() == state; }),
                 siblings.end());
  return TRUE;
}

void CWnd::FreeOwnedState() {
  if (!m_ownedState) return;
  // The backend and the focus and capture pointers need the tree intact, so both steps come before
  // it is freed.
  AfxGetBackend().WindowDestroyed(*this);
  ForgetStatesOf(m_ownedState.get());
  // With m_ownedState emptied first, a second call made during the teardown returns at once.
  std::unique_ptr<WindowState> tree = std::move(m_ownedState);
  tree.reset();
  // The tree's destructor detaches only its current owner, which may be another object, so the
  // pointers here are cleared as well.
  m_state = nullptr;
  m_hWnd = nullptr;
}

BOOL CWnd::CreateFromTemplate(const DialogTemplate& dialog, CWnd* parent) {
  if (m_state) return FALSE;
  // The tree is built in a local and attached at the end. If something throws on the way, the
  // partial tree is freed and this object stays unattached.
  auto top = std::make_unique<WindowState>();
  top->cls = ControlClass::Dialog;
  top->style = dialog.style;
  top->text = dialog.caption ? dialog.caption : "";
  // Only the address is kept, so the template must outlive the window.
  top->dialogTemplate = &dialog;
  int width = DialogUnitsToPixelsX(dialog.cx);
  int height = DialogUnitsToPixelsY(dialog.cy);
  top->rect = CRect(0, 0, width, height);
  top->clientBits.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
  top->client = PixelTarget{top->clientBits.data(), width, height, width * 4};
  for (size_t i = 0; i + 3 < top->clientBits.size(); i += 4) {
    top->clientBits[i] = GetBValue(kDialogFaceColor);
    top->clientBits[i + 1] = GetGValue(kDialogFaceColor);
    top->clientBits[i + 2] = GetRValue(kDialogFaceColor);
  }
  if (dialog.menuId) {
    // An unknown or malformed menu leaves top->menu null, and the dialog is still created, without
    // a menu bar.
    if (const MenuTemplate* menu = FindMenuTemplate(dialog.menuId)) top->menu = BuildMenuFromTemplate(*menu);
    if (top->menu) top->menu->window = top.get();
  }
  if (dialog.style & WS_SYSMENU) top->systemMenu = DefaultSystemMenu(top.get());
  for (size_t i = 0; i < dialog.controlCount; ++i) {
    const ControlTemplate& t = dialog.controls[i];
    auto child = std::make_unique<WindowState>();
    child->parent = top.get();
    child->cls = t.cls;
    child->id = t.id;
    child->style = t.style | WS_CHILD;
    child->text = t.text ? t.text : "";
    int x = DialogUnitsToPixelsX(t.x);
    int y = DialogUnitsToPixelsY(t.y);
    // Position and size are converted separately, so controls with equal template sizes get equal
    // pixel sizes wherever they stand.
    child->rect = CRect(x, y, x + DialogUnitsToPixelsX(t.cx), y + DialogUnitsToPixelsY(t.cy));
    child->visible = (t.style & WS_VISIBLE) != 0;
    child->enabled = (t.style & WS_DISABLED) == 0;
    // The default object gives GetDlgItem something to return for controls that no member has been
    // attached to.
    switch (t.cls) {
      case ControlClass::Button:
        child->defaultOwner = std::make_unique<CButton>();
        break;
      case ControlClass::Edit:
        child->defaultOwner = std::make_unique<CEdit>();
        break;
      case ControlClass::Static:
        child->defaultOwner = std::make_unique<CStatic>();
        if ((t.style & SS_TYPEMASK) == SS_ICON) child->icon = LoadIconResource(static_cast<UINT>(t.iconId));
        break;
      case ControlClass::Trackbar:
        child->defaultOwner = std::make_unique<CSliderCtrl>();
        break;
      case ControlClass::StatusBar:
        child->defaultOwner = std::make_unique<CStatusBarCtrl>();
        break;
      case ControlClass::Dialog:
        child->defaultOwner = std::make_unique<CWnd>();
        break;
    }
    child->defaultOwner->Attach(child.get());
    top->children.push_back(std::move(child));
  }
  m_ownedState = std::move(top);
  // The parent is only remembered for GetParent: the state itself has no parent and is not owned
  // by it. No backend call is made here, and the window starts hidden whatever its style says.
  m_pParentWnd = parent;
  Attach(m_ownedState.get());
  return TRUE;
}
