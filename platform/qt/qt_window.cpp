// Top-level windows: client picture, mouse, close box, menus and the window menu.
#include "platform/qt/qt_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMoveEvent>
#include <QWheelEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "platform/qt/qt_backend.h"
#include "platform/qt/qt_controls.h"
#include "platform/qt/qt_keys.h"
#include "platform/win/accelerators.h"
#include "platform/win/menu.h"
#include "platform/win/user_input.h"

// Builds the picture pixel by pixel: a set mask entry gives a fully transparent pixel, the others
// get full alpha, so 0x00336699 becomes 0xFF336699. Mask and pixels are stored row by row: in an
// icon 32 wide, x 5 and y 2 is entry 69. A null icon gives an empty pixmap.
QPixmap PixmapFromIcon(HICON icon) {
  if (!icon) return QPixmap();
  QImage image(icon->width, icon->height, QImage::Format_ARGB32);
  for (int y = 0; y < icon->height; ++y)
    for (int x = 0; x < icon->width; ++x) {
      size_t i = static_cast<size_t>(y) * static_cast<size_t>(icon->width) + static_cast<size_t>(x);
      image.setPixel(x, y, icon->mask[i] ? 0u : (0xFF000000u | icon->pixels[i]));
    }
  return QPixmap::fromImage(image);
}

// Holds the event's modifiers in the backend for as long as the object lives. The destructor ends
// the scope on every way out, so each begin has its end. With another kind of backend installed
// the cast fails and both do nothing.
QtInputScope::QtInputScope(Qt::KeyboardModifiers modifiers) {
  if (auto* backend = dynamic_cast<QtBackend*>(&AfxGetBackend())) backend->BeginInputEvent(modifiers);
}

QtInputScope::~QtInputScope() {
  if (auto* backend = dynamic_cast<QtBackend*>(&AfxGetBackend())) backend->EndInputEvent();
}

QtClientArea::QtClientArea(QtTopWindow& top) : QWidget(&top), m_top(top) {
  // Without tracking Qt reports moves only while a button is held, and WM_MOUSEMOVE would be
  // missing in between.
  setMouseTracking(true);
  setFocusPolicy(Qt::ClickFocus);
  // Keeps Qt from erasing the background first, since paintEvent supplies the pixels itself.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void QtClientArea::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  WindowState* s = m_top.State();
  // Before there is a client picture the area is plain light grey.
  if (!s || !s->client.bits) {
    painter.fillRect(event->rect(), QColor(240, 240, 240));
    return;
  }
  // The target's unused byte may be anything; the picture is shown opaque.
  QRect r = event->rect().intersected(QRect(0, 0, s->client.width, s->client.height));
  // Only the part to be repainted is copied, so small updates stay cheap.
  QImage image(r.width(), r.height(), QImage::Format_RGB32);
  for (int y = 0; y < r.height(); ++y) {
    // The pitch counts bytes per row and each pixel takes 4: with a pitch of 400, row 3 and column
    // 10 start at byte 1240. The bytes lie in the order blue, green, red, unused.
    const BYTE* src = s->client.bits + static_cast<ptrdiff_t>(r.top() + y) * s->client.pitch + r.left() * 4;
    auto* dst = reinterpret_cast<uint32_t*>(image.scanLine(y));
    for (int x = 0; x < r.width(); ++x, src += 4)
      dst[x] = 0xFF000000u | (static_cast<uint32_t>(src[2]) << 16) | (static_cast<uint32_t>(src[1]) << 8) | src[0];
  }
  painter.drawImage(r.topLeft(), image);
}

// Shared by press, release and double click: the caller names the message for each button and the
// event picks one. Other buttons match none and are dropped. The position is relative to this
// widget and so already in client coordinates.
void QtClientArea::Deliver(QMouseEvent* event, UINT left, UINT right, UINT middle) {
  CWnd* wnd = m_top.Wnd();
  if (!wnd) return;
  UINT message = event->button() == Qt::LeftButton    ? left
                 : event->button() == Qt::RightButton ? right
                 : event->button() == Qt::MiddleButton ? middle
                                                       : 0;
  if (!message) return;
  QPoint p = event->position().toPoint();
  // Must live until UserMouse returns, so that handlers asking for the key state see the modifiers
  // of this event.
  QtInputScope scope(event->modifiers());
  UserMouse(wnd, message, MouseFlagsFromQt(event->buttons(), event->modifiers()), CPoint(p.x(), p.y()));
}

void QtClientArea::mousePressEvent(QMouseEvent* event) {
  Deliver(event, WM_LBUTTONDOWN, WM_RBUTTONDOWN, WM_MBUTTONDOWN);
}

void QtClientArea::mouseReleaseEvent(QMouseEvent* event) { Deliver(event, WM_LBUTTONUP, WM_RBUTTONUP, WM_MBUTTONUP); }

// Overridden because Qt's default passes a double click on to mousePressEvent, which would send a
// button-down message instead.
void QtClientArea::mouseDoubleClickEvent(QMouseEvent* event) {
  Deliver(event, WM_LBUTTONDBLCLK, WM_RBUTTONDBLCLK, WM_MBUTTONDBLCLK);
}

void QtClientArea::mouseMoveEvent(QMouseEvent* event) {
  CWnd* wnd = m_top.Wnd();
  if (!wnd) return;
  QPoint p = event->position().toPoint();
  UserMouse(wnd, WM_MOUSEMOVE, MouseFlagsFromQt(event->buttons(), event->modifiers()), CPoint(p.x(), p.y()));
}

void QtClientArea::wheelEvent(QWheelEvent* event) {
  CWnd* wnd = m_top.Wnd();
  event->accept();
  // Purely horizontal scrolling is swallowed. The vertical angle is handed on unscaled: one
  // ordinary wheel notch is 120 in Qt, the same as WHEEL_DELTA.
  if (!wnd || event->angleDelta().y() == 0) return;
  QPoint p = event->position().toPoint();
  QtInputScope scope(event->modifiers());
  UserMouseWheel(wnd, MouseFlagsFromQt(event->buttons(), event->modifiers()), event->angleDelta().y(),
                 CPoint(p.x(), p.y()));
}

void QtClientArea::leaveEvent(QEvent* event) {
  QWidget::leaveEvent(event);
  if (CWnd* wnd = m_top.Wnd()) UserMouseLeave(wnd);
}

// Expects the CWnd to have its WindowState already, with size, children and menu filled in, since
// all of it is read here.
QtTopWindow::QtTopWindow(CWnd& wnd, QtTopWindow* owner)
    : QWidget(owner, owner ? Qt::Tool : Qt::Window), m_wnd(&wnd) {
  WindowState* s = wnd.State();
  setAttribute(Qt::WA_DeleteOnClose, false);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The window always takes the size of its contents, so the client's fixed size governs it and
  // the user cannot resize it.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  m_client = new QtClientArea(*this);
  m_client->setFixedSize(s->rect.Width(), s->rect.Height());
  layout->addWidget(m_client);
  // The template's 8-point MS Sans Serif is narrow: a condensed sans of the
  // same height keeps every template text inside its control.
  QFont font("DejaVu Sans Condensed");
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  setFont(font);
  s->peer = this;
  // Comes after setFont, because labels are fitted on creation, starting from the font they
  // inherit from this window.
  for (auto& child : s->children) CreateControlWidget(*child, m_client, *this);
  RebuildMenuBar();
  SyncFromState(WindowChange::Text);
  SyncFromState(WindowChange::Icon);
  SyncFromState(WindowChange::AcceptFiles);
  // Without a position set by the program, placement is left to the window system.
  if (s->positioned) move(s->windowPos.x, s->windowPos.y);
}

void QtTopWindow::UpdateScreenPos() {
  WindowState* s = State();
  if (!s) return;
  // screenPos is the corner of the client area, below title bar and menu, whereas windowPos is
  // that of the whole frame.
  const QPoint origin = m_client->mapToGlobal(QPoint(0, 0));
  s->screenPos = CPoint(origin.x(), origin.y());
}

void QtTopWindow::moveEvent(QMoveEvent* event) {
  QWidget::moveEvent(event);
  UpdateScreenPos();
  WindowState* s = State();
  // Moves before the window is shown are not recorded, so they cannot overwrite the position the
  // window layer asked for.
  if (!s || !isVisible()) return;
  s->windowPos = CPoint(pos().x(), pos().y());
  // The new position is stored before the message goes out, so a handler reads current values. The
  // casts keep negative coordinates, as on a monitor left of the main one: -5 travels as 0xFFFB.
  if (CWnd* wnd = Wnd())
    wnd->SendMessage(WM_MOVE, 0, MAKELPARAM(static_cast<WORD>(static_cast<SHORT>(pos().x())),
                                           static_cast<WORD>(static_cast<SHORT>(pos().y()))));
}

void QtTopWindow::dragEnterEvent(QDragEnterEvent* event) {
  WindowState* s = State();
  if (!s || !(s->exStyle & WS_EX_ACCEPTFILES) || !event->mimeData()->hasUrls()) return;
  // One local file is enough to accept the drag; dropEvent leaves out the URLs that are not local.
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) {
      event->acceptProposedAction();
      return;
    }
}

void QtTopWindow::dropEvent(QDropEvent* event) {
  CWnd* wnd = Wnd();
  if (!wnd) return;
  std::vector<std::string> paths;
  for (const QUrl& url : event->mimeData()->urls())
    if (url.isLocalFile()) paths.push_back(url.toLocalFile().toStdString());
  if (paths.empty()) return;
  event->acceptProposedAction();
  // The drop is reported relative to the whole window; mapping it to the client takes off the
  // height of the menu bar.
  const QPoint p = m_client->mapFrom(this, event->position().toPoint());
  QtInputScope scope(event->modifiers());
  UserDropFiles(wnd, paths, CPoint(p.x(), p.y()));
}

void QtTopWindow::MarkDead() {
  m_dead = true;
  // The map holds plain pointers to control states, so it is emptied here and ControlWidget finds
  // nothing from now on.
  m_controlStates.clear();
}

// A linear search. Should several controls share an id, the first in map order is returned.
QWidget* QtTopWindow::ControlWidget(int id) const {
  for (const auto& [widget, state] : m_controlStates)
    if (state->id == id) return widget;
  return nullptr;
}

void QtTopWindow::SyncFromState(WindowChange what) {
  WindowState* s = State();
  if (!s) return;
  switch (what) {
    case WindowChange::Text:
      setWindowTitle(QString::fromStdString(s->text));
      break;
    case WindowChange::Icon:
      if (s->bigIcon || s->smallIcon) setWindowIcon(QIcon(PixmapFromIcon(s->bigIcon ? s->bigIcon : s->smallIcon)));
      break;
    case WindowChange::Iconic:
      // Acts only on a difference. The resulting changeEvent then finds state and window in
      // agreement and sends no system command back.
      if (s->iconic != isMinimized()) s->iconic ? showMinimized() : showNormal();
      break;
    case WindowChange::Visible:
      setVisible(s->visible);
      break;
    case WindowChange::Geometry:
      m_client->setFixedSize(s->rect.Width(), s->rect.Height());
      // An unchanged position is skipped, so a mere resize does not move the window.
      if (s->positioned && pos() != QPoint(s->windowPos.x, s->windowPos.y)) move(s->windowPos.x, s->windowPos.y);
      UpdateScreenPos();
      break;
    case WindowChange::AcceptFiles:
      setAcceptDrops((s->exStyle & WS_EX_ACCEPTFILES) != 0);
      break;
    default:
      break;
  }
}

void QtTopWindow::closeEvent(QCloseEvent* event) {
  // The window layer decides: WM_CLOSE may end the dialog or be refused.
  event->ignore();
  if (CWnd* wnd = Wnd()) UserCloseBox(wnd);
}

void QtTopWindow::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  WindowState* s = State();
  // Equal values mean that the window layer started the change itself. Only a minimise or restore
  // from the desktop goes on as WM_SYSCOMMAND.
  if (!s || s->iconic == isMinimized()) return;
  if (CWnd* wnd = Wnd()) wnd->SendMessage(WM_SYSCOMMAND, isMinimized() ? SC_MINIMIZE : SC_RESTORE, 0);
}

namespace {
// Submenus are filled by recursion with the same system flag, which picks the handler for a chosen
// item and leaves out accelerator texts.
void FillMenu(QMenu* menu, MenuState* state, QtTopWindow& top, bool system) {
  for (MenuItemState& item : state->items) {
    if (item.flags & MF_SEPARATOR) {
      menu->addSeparator();
    } else if (item.popup) {
      FillMenu(menu->addMenu(QString::fromStdString(item.text)), item.popup.get(), top, system);
    } else {
      // Qt shows the part after a tab as the item's key, as Windows menus do.
      const std::string key = system ? std::string() : AcceleratorText(item.id);
      QAction* action = menu->addAction(QString::fromStdString(key.empty() ? item.text : item.text + "\t" + key));
      bool checked = (item.flags & MF_CHECKED) != 0;
      // Only items with MF_CHECKED are checkable, so Qt cannot tick an unchecked item by itself
      // when it is clicked.
      action->setCheckable(checked);
      action->setChecked(checked);
      action->setEnabled(!(item.flags & (MF_GRAYED | MF_DISABLED)));
      // The id is copied for the handler, because the item itself may be gone by the time it is
      // chosen.
      UINT id = item.id;
      QObject::connect(action, &QAction::triggered, &top, [&top, id, system]() {
        CWnd* wnd = top.Wnd();
        if (!wnd) return;
        if (system) {
          UserSystemMenu(wnd, id);
        } else {
          UserMenuCommand(wnd, id);
        }
      });
    }
  }
}
}  // namespace

void QtTopWindow::RebuildMenuBar() {
  WindowState* s = State();
  if (!s || !s->menu) return;
  auto* bar = new QMenuBar(this);
  for (MenuItemState& item : s->menu->items) {
    if (item.popup) {
      FillMenu(bar->addMenu(QString::fromStdString(item.text)), item.popup.get(), *this, false);
    } else if (!(item.flags & MF_SEPARATOR)) {
      // An entry without a popup acts as a command directly on the bar.
      QAction* action = bar->addAction(QString::fromStdString(item.text));
      UINT id = item.id;
      connect(action, &QAction::triggered, this, [this, id]() {
        if (CWnd* wnd = Wnd()) UserMenuCommand(wnd, id);
      });
    }
  }
  layout()->setMenuBar(bar);
  // The layout already holds the new bar, and the old one is freed later from the event loop, not
  // in the midst of this call.
  if (m_menuBar) m_menuBar->deleteLater();
  m_menuBar = bar;
}

// Gathers changes: ten items altered in one handler cause a single rebuild once control is back in
// the event loop. The flag is cleared before the rebuild, so a change made during it schedules
// another. With this window as its context, the timer is dropped if the window is destroyed first.
void QtTopWindow::ScheduleMenuSync() {
  if (m_menuSyncPending) return;
  m_menuSyncPending = true;
  QTimer::singleShot(0, this, [this]() {
    m_menuSyncPending = false;
    RebuildMenuBar();
  });
}

void QtTopWindow::ShowSystemMenu() {
  WindowState* s = State();
  if (!s || !s->systemMenu) return;
  QMenu menu(this);
  FillMenu(&menu, s->systemMenu.get(), *this, true);
  // Opens at the top left corner below the title bar and blocks until a choice is made or the menu
  // is dismissed, so the menu can live on the stack.
  menu.exec(mapToGlobal(QPoint(0, 0)));
}
