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
  void wheelEvent(QWheelEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void Deliver(QMouseEvent* event, UINT left, UINT right, UINT middle);
  QtTopWindow& m_top;
};

class QtTopWindow : public QWidget {
 public:
  // `owner`: the window a tool window stays beside (nullptr for none).
  QtTopWindow(CWnd& wnd, QtTopWindow* owner);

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
  void moveEvent(QMoveEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  void RebuildMenuBar();
  void UpdateScreenPos();
  CWnd* m_wnd;
  QtClientArea* m_client = nullptr;
  QMenuBar* m_menuBar = nullptr;
  bool m_dead = false;
  bool m_menuSyncPending = false;
};

// Hands an input event to the window layer with the event's own modifiers
// as the key state (see QtBackend::BeginInputEvent).
class QtInputScope {
 public:
  explicit QtInputScope(Qt::KeyboardModifiers modifiers);
  ~QtInputScope();
  QtInputScope(const QtInputScope&) = delete;
  QtInputScope& operator=(const QtInputScope&) = delete;
};

// The Qt picture of an icon resource (transparent where masked).
QPixmap PixmapFromIcon(HICON icon);
