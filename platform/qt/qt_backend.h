// The Qt 6 Widgets backend: real windows, menus, controls, timers, modal
// loops (timers keep firing inside nested ones) and the common dialogs.
// Construct it first thing in main, before any window exists, and install it
// with AfxSetBackend. Keys go through the window layer's dialog manager;
// Alt+Space opens the window (system) menu. A modeless dialog with an owner
// is a tool window that stays beside it. Held by tests/platform/qt/qt_backend_test.cpp.
#pragma once

#include <QApplication>
#include <QEventLoop>
#include <QObject>
#include <QTimer>
#include <map>
#include <memory>
#include <vector>

#include "platform/win/window_backend.h"

class QtTopWindow;

class QtBackend : public QObject, public WindowBackend {
 public:
  // Creates the QApplication unless one exists already.
  QtBackend(int& argc, char** argv);
  ~QtBackend() override;

  // The widgets of a window, for tests and screenshots; nullptr when not realised.
  QWidget* TopWidget(CWnd& top) const;
  QWidget* ClientWidget(CWnd& top) const;
  QWidget* ControlWidget(CWnd& top, int id) const;

  void WindowCreated(CWnd& top) override;
  void WindowDestroyed(CWnd& top) override;
  void StateChanged(WindowState& state, WindowChange what) override;
  void ControlAdded(WindowState& control) override;
  void ControlRemoved(WindowState& control) override;
  void MenuChanged(WindowState& top) override;
  void ClientDrawn(WindowState& top, const RECT& rect) override;
  void Invalidate(WindowState& top) override;
  void ShowNow(WindowState& top) override;
  void FocusChanged(WindowState* focus) override;
  void CaptureChanged(WindowState*) override {}
  void TimerChanged(WindowState& top, UINT_PTR id, UINT elapse) override;
  void PostMessage(CWnd& wnd, UINT message, WPARAM wParam, LPARAM lParam) override;
  void RunModalLoop(CDialog& dialog) override;
  void EndModalLoop(CDialog& dialog) override;
  bool RunFileDialog(FileDialogRequest& request) override;
  bool RunColorDialog(COLORREF initial, DWORD flags, COLORREF& chosen) override;
  int RunMessageBox(CWnd* owner, const std::string& text, const std::string& caption, UINT type) override;
  SHORT AsyncKeyState(int vKey) override;
  // The profile lives in QSettings (an INI file under the user's
  // configuration directory, named after the registry key and application).
  bool ReadProfile(const std::string& key, std::string& value) override;
  void WriteProfile(const std::string& key, const std::string& value) override;

  // While an input event is being handed to the window layer, the modifiers
  // it came with (the server's state may have moved on already).
  void BeginInputEvent(Qt::KeyboardModifiers modifiers);
  void EndInputEvent();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QtTopWindow* WindowOf(const WindowState* state) const;
  QtTopWindow* WindowOfWidget(QObject* object) const;
  bool IsLive(CWnd* wnd) const;
  QWidget* ActiveWindow() const;

  std::unique_ptr<QApplication> m_ownedApp;
  std::vector<QtTopWindow*> m_windows;
  std::map<CDialog*, QEventLoop*> m_loops;
  std::map<std::pair<WindowState*, UINT_PTR>, QTimer*> m_timers;
  int m_inputDepth = 0;
  Qt::KeyboardModifiers m_inputModifiers;
};
