// The Qt realisation of a top-level window: a QWidget with the menu bar above
// a client area that shows the window's client pixel target, with one widget
// per control placed at its pixel rectangle on top of it. Client coordinates
// are the client area's widget coordinates. Held by tests/platform/qt/qt_backend_test.cpp.
#pragma once

#include <QMenuBar>
#include <QWidget>
#include <map>

#include "platform/win/window_backend.h"
#include "platform/win/wnd.h"

class QtTopWindow;

class QtClientArea : public QWidget {
 public:
  explicit QtClientArea(QtTopWindow& top);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;

 private:
  void Deliver(QMouseEvent* event, UINT left, UINT right, UINT middle);
  QtTopWindow& m_top;
};

class QtTopWindow : public QWidget {
 public:
  explicit QtTopWindow(CWnd& wnd);

  // nullptr once the window's state has been freed (the widget goes later).
  CWnd* Wnd() const { return m_dead ? nullptr : m_wnd; }
  WindowState* State() const { return m_dead ? nullptr : m_wnd->State(); }
  bool IsDead() const { return m_dead; }
  void MarkDead();
  QtClientArea* Client() const { return m_client; }
  QWidget* ControlWidget(int id) const;

  // Rebuilds the menu bar from the window's menu once the current handler has returned.
  void ScheduleMenuSync();
  void ShowSystemMenu();
  void SyncFromState(WindowChange what);

  std::map<QWidget*, WindowState*> m_controlStates;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  void RebuildMenuBar();
  CWnd* m_wnd;
  QtClientArea* m_client = nullptr;
  QMenuBar* m_menuBar = nullptr;
  bool m_dead = false;
  bool m_menuSyncPending = false;
};

// The Qt picture of an icon resource (transparent where masked).
QPixmap PixmapFromIcon(HICON icon);
