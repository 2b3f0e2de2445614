// The Qt backend's windows, timers, posted messages, modal loops and keys.
#include "platform/qt/qt_backend.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSettings>
#include <algorithm>

#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_keys.h"
#include "platform/qt/qt_window.h"
#include "platform/win/dialog.h"
#include "platform/win/win_app.h"
#include "platform/win/user_input.h"

// Ties window states to Qt widgets in both directions. Changes to the states arrive through calls
// such as WindowCreated, StateChanged and ControlAdded, which find the widget and update it; keys
// and focus come back through eventFilter, installed on the whole application. Posted messages,
// timer messages and paint requests pass through zero-delay single shots, so their handlers run
// from the event loop and not inside the caller. A window can end while such a shot waits, so each
// one checks what still exists before it acts.
QtBackend::QtBackend(int& argc, char** argv) {
  if (!QApplication::instance()) m_ownedApp = std::make_unique<QApplication>(argc, argv);
  qApp->installEventFilter(this);
}

QtBackend::~QtBackend() {
  // qApp is null once the application object is gone, and then there is no filter left to remove.
  if (qApp) qApp->removeEventFilter(this);
  for (auto& [key, timer] : m_timers) delete timer;
  m_timers.clear();
  for (QtTopWindow* window : m_windows) delete window;
  m_windows.clear();
}

// Accepts the state of a control as well as of a window: it climbs to the topmost parent and looks
// for the window showing that state. The result is null for a null state or when no listed window
// matches.
QtTopWindow* QtBackend::WindowOf(const WindowState* state) const {
  if (!state) return nullptr;
  const WindowState* top = state;
  while (top->parent) top = top->parent;
  for (QtTopWindow* window : m_windows)
    if (window->State() == top) return window;
  return nullptr;
}

QtTopWindow* QtBackend::WindowOfWidget(QObject* object) const {
  auto* widget = qobject_cast<QWidget*>(object);
  if (!widget) return nullptr;
  QWidget* top = widget->window();
  for (QtTopWindow* window : m_windows)
    if (window == top && !window->IsDead()) return window;
  return nullptr;
}

// Compares addresses without touching *wnd, so it can be asked about an object that may already be
// destroyed. It looks at the windows and their direct children.
bool QtBackend::IsLive(CWnd* wnd) const {
  for (QtTopWindow* window : m_windows) {
    WindowState* s = window->State();
    if (!s) continue;
    if (s->owner == wnd) return true;
    for (auto& child : s->children)
      if (child->owner == wnd) return true;
  }
  return false;
}

QWidget* QtBackend::ActiveWindow() const {
  // Walks from the newest window back, so the one opened last wins among those visible.
  for (auto it = m_windows.rbegin(); it != m_windows.rend(); ++it)
    if (!(*it)->IsDead() && (*it)->isVisible()) return *it;
  return nullptr;
}

QWidget* QtBackend::TopWidget(CWnd& top) const { return WindowOf(top.State()); }

QWidget* QtBackend::ClientWidget(CWnd& top) const {
  QtTopWindow* window = WindowOf(top.State());
  return window ? window->Client() : nullptr;
}

QWidget* QtBackend::ControlWidget(CWnd& top, int id) const {
  QtTopWindow* window = WindowOf(top.State());
  return window ? window->ControlWidget(id) : nullptr;
}

void QtBackend::WindowCreated(CWnd& top) {
  // Child windows are not given a top-level widget, and a second call for the same window does
  // nothing.
  if (!top.State() || top.State()->parent || WindowOf(top.State())) return;
  // A modeless dialog stays beside the window that owns it, as a tool window.
  QtTopWindow* owner = nullptr;
  if (!top.State()->modal && top.GetParent()) owner = WindowOf(top.GetParent()->State());
  auto* window = new QtTopWindow(top, owner);
  // Windows opened over another one take the input until they end, like a modal dialog.
  if (top.State()->modal && ActiveWindow()) window->setWindowModality(Qt::ApplicationModal);
  // The new window joins the list after the modality test above, which must not find the window
  // itself. Qt applies a modality set before show(), hence that order too.
  m_windows.push_back(window);
  window->show();
  // The focus may have been set before this window had any widget, so it is applied again now.
  FocusChanged(FocusState());
}

void QtBackend::WindowDestroyed(CWnd& top) {
  QtTopWindow* window = WindowOf(top.State());
  if (!window) return;
  WindowState* s = top.State();
  // Timers are keyed by state address and id, so those of this window must go before the state
  // does. deleteLater is used because a timer may be in the middle of its own timeout signal.
  for (auto it = m_timers.begin(); it != m_timers.end();) {
    if (it->first.first == s) {
      it->second->deleteLater();
      it = m_timers.erase(it);
    } else {
      ++it;
    }
  }
  // Clearing the peers makes later StateChanged calls for this window and its controls return at
  // once instead of reaching widgets about to be deleted.
  s->peer = nullptr;
  for (auto& child : s->children) child->peer = nullptr;
  window->MarkDead();
  window->hide();
  m_windows.erase(std::remove(m_windows.begin(), m_windows.end(), window), m_windows.end());
  // The widget may be inside one of its own signal handlers now.
  window->deleteLater();
}

void QtBackend::StateChanged(WindowState& state, WindowChange what) {
  // No peer means no widget yet, or one that is already gone.
  if (!state.peer) return;
  if (state.parent) {
    SyncControlWidget(state, what);
  } else if (QtTopWindow* window = WindowOf(&state)) {
    window->SyncFromState(what);
  }
}

void QtBackend::ControlAdded(WindowState& control) {
  QtTopWindow* window = WindowOf(&control);
  if (!window || control.peer) return;
  QWidget* widget = CreateControlWidget(control, window->Client(), *window);
  widget->raise();
}

void QtBackend::ControlRemoved(WindowState& control) {
  auto* widget = static_cast<QWidget*>(control.peer);
  if (!widget) return;
  // The map entry has to go with the widget, or a late focus event would find the removed
  // control's state through it.
  for (QtTopWindow* window : m_windows) window->m_controlStates.erase(widget);
  control.peer = nullptr;
  widget->hide();
  // The widget may be inside one of its own signal handlers now.
  widget->deleteLater();
}

void QtBackend::MenuChanged(WindowState& top) {
  if (QtTopWindow* window = WindowOf(&top)) window->ScheduleMenuSync();
}

void QtBackend::ClientDrawn(WindowState& top, const RECT& rect) {
  if (QtTopWindow* window = WindowOf(&top))
    window->Client()->update(QRect(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top));
}

void QtBackend::ShowNow(WindowState& top) {
  // repaint() paints and flushes to the screen at once; no queued event runs.
  if (QtTopWindow* window = WindowOf(&top)) {
    if (!window->IsDead()) window->Client()->repaint();
  }
}

void QtBackend::Invalidate(WindowState& top) {
  QtTopWindow* window = WindowOf(&top);
  if (!window) return;
  // WM_PAINT comes when the queue is idle, as on Windows.
  QTimer::singleShot(0, window, [window]() {
    // The window may have ended since the shot was queued, so state and owner are read now. The
    // update comes after WM_PAINT so that it shows what the handler drew, and IsDead is asked
    // again because the handler can close the window.
    WindowState* s = window->State();
    if (s && s->needsPaint && s->owner) s->owner->SendMessage(WM_PAINT);
    if (!window->IsDead()) window->Client()->update();
  });
}

void QtBackend::FocusChanged(WindowState* focus) {
  QtTopWindow* window = WindowOf(focus);
  if (!window) return;
  QWidget* widget = focus->parent ? static_cast<QWidget*>(focus->peer) : window->Client();
  // Leaves a widget that already has the focus alone, which avoids needless focus changes when the
  // call follows from a Qt focus event.
  if (widget && !widget->hasFocus()) widget->setFocus(Qt::OtherFocusReason);
}

void QtBackend::TimerChanged(WindowState& top, UINT_PTR id, UINT elapse) {
  auto key = std::make_pair(&top, id);
  auto it = m_timers.find(key);
  // An interval of 0 kills the timer, and killing one that does not exist is harmless. Any other
  // value creates the timer or restarts the existing one with the new interval.
  if (elapse == 0) {
    if (it != m_timers.end()) {
      it->second->deleteLater();
      m_timers.erase(it);
    }
    return;
  }
  QTimer* timer = it != m_timers.end() ? it->second : nullptr;
  if (!timer) {
    timer = new QTimer(this);
    WindowState* state = &top;
    connect(timer, &QTimer::timeout, this, [this, state, id, timer]() {
      // As on Windows, at most one WM_TIMER of a timer waits in the queue, and
      // ticks go on arriving while a handler runs a modal loop of its own.
      if (timer->property("pending").toBool()) return;
      timer->setProperty("pending", true);
      QTimer::singleShot(0, this, [this, state, id, timer]() {
        auto found = m_timers.find({state, id});
        // The lookup uses the state's address as a key and does not follow it, so a destroyed
        // window is noticed here first. Comparing the timer also drops a tick whose id was killed
        // and then set again with another timer.
        if (found == m_timers.end() || found->second != timer) return;  // killed meanwhile
        // Cleared before the handler runs, so that a modal loop inside the handler can still
        // receive further ticks.
        timer->setProperty("pending", false);
        if (state->owner) state->owner->SendMessage(WM_TIMER, id, 0);
      });
    });
    m_timers[key] = timer;
  }
  timer->start(static_cast<int>(elapse));
}

void QtBackend::PostMessage(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) {
  CWnd* target = &wnd;
  // The receiver may be destroyed before the shot fires, so the pointer is checked with IsLive
  // before it is used.
  QTimer::singleShot(0, this, [this, target, message, wParam, lParam]() {
    if (IsLive(target)) target->SendMessage(message, wParam, lParam);
  });
}

void QtBackend::RunModalLoop(CDialog& dialog) {
  // A dialog can end before its loop starts. EndModalLoop would then have found no loop to quit,
  // and exec would wait for a quit that had already passed.
  if (dialog.IsModalEnded()) return;
  QEventLoop loop;
  m_loops[&dialog] = &loop;
  loop.exec(QEventLoop::DialogExec);
  // The entry points to a local object, so it must be removed before this function returns.
  m_loops.erase(&dialog);
}

void QtBackend::EndModalLoop(CDialog& dialog) {
  auto it = m_loops.find(&dialog);
  if (it != m_loops.end()) it->second->quit();
  if (QtTopWindow* window = WindowOf(dialog.State())) window->hide();
}

void QtBackend::BeginInputEvent(Qt::KeyboardModifiers modifiers) {
  // Input events can nest; the outermost one sets the modifiers and inner ones leave them as they
  // are.
  if (m_inputDepth++ == 0) m_inputModifiers = modifiers;
}

void QtBackend::EndInputEvent() {
  if (m_inputDepth > 0) --m_inputDepth;
}

namespace {
std::unique_ptr<QSettings> Profile() {
  const char* company = AfxGetApp() && AfxGetApp()->m_pszRegistryKey ? AfxGetApp()->m_pszRegistryKey : "Skyvue";
  const char* app = AfxGetApp() && AfxGetApp()->m_pszAppName ? AfxGetApp()->m_pszAppName : "skyvue";
  return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, company, app);
}
}  // namespace

bool QtBackend::ReadProfile(const std::string& key, std::string& value) {
  const QVariant v = Profile()->value(QString::fromStdString(key));
  // A missing key leaves the caller's value unchanged, so a default placed there survives.
  if (!v.isValid()) return false;
  value = v.toString().toStdString();
  return true;
}

void QtBackend::WriteProfile(const std::string& key, const std::string& value) {
  Profile()->setValue(QString::fromStdString(key), QString::fromStdString(value));
}

SHORT QtBackend::AsyncKeyState(int vKey) {
  // During an input event the modifiers come from that event, so a handler sees the keys as they
  // were when it was sent, not as they are by the time it runs.
  Qt::KeyboardModifiers modifiers =
      m_inputDepth > 0 ? m_inputModifiers : QGuiApplication::queryKeyboardModifiers();
  Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
  bool down = false;
  switch (vKey) {
    case VK_SHIFT:
      down = modifiers & Qt::ShiftModifier;
      break;
    case VK_CONTROL:
      down = modifiers & Qt::ControlModifier;
      break;
    case VK_MENU:
      down = modifiers & Qt::AltModifier;
      break;
    case VK_LBUTTON:
      down = buttons & Qt::LeftButton;
      break;
    case VK_RBUTTON:
      down = buttons & Qt::RightButton;
      break;
    case VK_MBUTTON:
      down = buttons & Qt::MiddleButton;
      break;
    default:
      break;
  }
  // A held key sets the top bit, which makes the SHORT negative. Keys not listed above read as up.
  return down ? static_cast<SHORT>(0x8000) : 0;
}

bool QtBackend::eventFilter(QObject* watched, QEvent* event) {
  QEvent::Type type = event->type();
  if (type != QEvent::KeyPress && type != QEvent::KeyRelease && type != QEvent::FocusIn &&
      type != QEvent::ShortcutOverride)
    return false;
  QtTopWindow* window = WindowOfWidget(watched);
  if (!window || !window->Wnd()) return false;
  CWnd* wnd = window->Wnd();
  // Focus moved by Qt, for example by a click, is copied into the shared focus state. The event is
  // passed on because the widget still needs it.
  if (type == QEvent::FocusIn) {
    auto* widget = static_cast<QWidget*>(watched);
    auto it = window->m_controlStates.find(widget);
    if (it != window->m_controlStates.end()) {
      SetFocusState(it->second);
    } else if (widget == window->Client()) {
      SetFocusState(window->State());
    }
    return false;
  }
  auto* key = static_cast<QKeyEvent*>(event);
  if (type == QEvent::ShortcutOverride) return false;
  // Only the widget the key is delivered to (the focus) translates it, once.
  if (watched != QApplication::focusWidget() && watched != window) return false;
  if (type == QEvent::KeyPress && key->key() == Qt::Key_Space && (key->modifiers() & Qt::AltModifier)) {
    window->ShowSystemMenu();
    return true;
  }
  UINT vKey = VirtualKeyFromQt(key->key());
  WindowState* focus = FocusState();
  bool editFocused = focus && focus->cls == ControlClass::Edit && focus->TopLevel() == window->State();
  // Ends the input event on every return path below, so the depth cannot stay raised after an
  // early return.
  struct InputScope {
    QtBackend& backend;
    InputScope(QtBackend& b, Qt::KeyboardModifiers m) : backend(b) { backend.BeginInputEvent(m); }
    ~InputScope() { backend.EndInputEvent(); }
  } scope(*this, key->modifiers());
  // Return, Escape and Tab go on to the window even from an edit field; other keys stay with the
  // field unless an accelerator takes them.
  if (editFocused && vKey != VK_RETURN && vKey != VK_ESCAPE && vKey != VK_TAB) {
    // Typing, unless a held Control makes it one of the window's accelerators.
    if (type == QEvent::KeyPress && vKey && (key->modifiers() & Qt::ControlModifier) && UserTranslateKey(wnd, vKey))
      return true;
    return false;
  }
  if (type == QEvent::KeyPress) {
    if (vKey) UserKeyDown(wnd, vKey);
    QString text = key->text();
    bool toDialog = !focus || focus == window->State();
    // UserKeyDown may have closed the window, so Wnd() is asked again. Characters are limited to
    // printable ASCII, 0x20 to 0x7E, and go to the window when no control has the focus.
    if (toDialog && text.size() == 1 && text[0].unicode() >= 0x20 && text[0].unicode() < 0x7F && window->Wnd())
      UserChar(wnd, text[0].unicode());
  } else if (vKey && !key->isAutoRepeat()) {
    // Qt sends release events while a key repeats; skipping them reports one key-up, when the key
    // is really let go.
    UserKeyUp(wnd, vKey);
  }
  return true;
}
