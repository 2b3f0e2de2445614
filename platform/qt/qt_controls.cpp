// Control widgets and their two directions: state to widget, input to user actions.
#include "platform/qt/qt_controls.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <QWheelEvent>

#include "platform/qt/qt_window.h"
#include "platform/win/user_input.h"

namespace {

// A trackbar: the window layer moves it; Qt only reports what the mouse does.
class QtSlider : public QSlider {
 public:
  // Keeps references to the control's state and its window, not copies. The handlers therefore
  // test IsDead before they touch the state.
  QtSlider(WindowState& state, QtTopWindow& top, QWidget* parent)
      : QSlider((state.style & TBS_VERT) ? Qt::Vertical : Qt::Horizontal, parent), m_state(state), m_top(top) {
    setTracking(true);
    connect(this, &QSlider::sliderMoved, this, [this](int pos) {
      if (!m_top.IsDead()) UserSliderTrack(m_state.owner, pos);
    });
    // Clicks in the groove arrive here. The new position is worked out from the window layer's pos
    // and page size, not from Qt's value: pos 50 with a page of 10 asks for 60 or 40. Other
    // actions, such as the moves of a drag, leave without setting m_paged.
    connect(this, &QSlider::actionTriggered, this, [this](int action) {
      if (m_top.IsDead()) return;
      if (action == SliderPageStepAdd) {
        UserSliderPage(m_state.owner, m_state.pos + m_state.pageSize);
      } else if (action == SliderPageStepSub) {
        UserSliderPage(m_state.owner, m_state.pos - m_state.pageSize);
      } else {
        return;
      }
      m_paged = true;
    });
  }
  void Sync() {
    // Setting the slider position while the handle is held emits sliderMoved, and any change of it
    // can emit actionTriggered. Without the blocker an update from the window layer would come
    // back as user input.
    QSignalBlocker block(this);
    // An inverted range collapses to its lower end: 10 to 5 becomes 10 to 10.
    setRange(m_state.rangeMin, std::max(m_state.rangeMin, m_state.rangeMax));
    setSingleStep(std::max(1, m_state.lineSize));
    setPageStep(std::max(1, m_state.pageSize));
    if (!isSliderDown()) setValue(m_state.pos);
    setSliderPosition(m_state.pos);
    TickPosition ticks = TicksBelow;
    if (m_state.style & TBS_NOTICKS) {
      ticks = NoTicks;
    } else if (m_state.style & TBS_BOTH) {
      ticks = TicksBothSides;
    } else if (m_state.style & TBS_TOP) {
      ticks = TicksAbove;
    }
    // Qt repaints on every tick setting, changed or not: an idle window must not.
    if (tickPosition() != ticks) setTickPosition(ticks);
    // Without automatic ticks a trackbar marks its two ends only.
    int span = std::max(1, m_state.rangeMax - m_state.rangeMin);
    // For a range of 0 to 100 with a ticFreq of 10, automatic ticks stand every 10 units; without
    // them the interval is 100, which leaves the two ends. The span is kept at 1 or more because
    // an interval of 0 makes Qt choose its own spacing.
    const int interval = (m_state.style & TBS_AUTOTICKS) ? m_state.ticFreq : span;
    if (tickInterval() != interval) setTickInterval(interval);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    // Read before the base class handles the release, since that clears the slider-down state.
    bool dragging = isSliderDown();
    QSlider::mouseReleaseEvent(event);
    if (m_top.IsDead()) return;
    // A release is reported after a drag or a page click only; the second argument tells the two
    // apart. A press that did neither stays silent.
    if (dragging || m_paged) UserSliderRelease(m_state.owner, dragging);
    m_paged = false;
    // Qt has moved the handle by its own reckoning, so it is put back to the position the window
    // layer holds.
    Sync();
  }
  void wheelEvent(QWheelEvent* event) override {
    // Accepted first, so that the wheel does not travel on to the client area, which would report
    // it a second time as a mouse wheel message.
    event->accept();
    if (m_top.IsDead() || !m_state.enabled) return;
    SetFocusState(&m_state);
    // The wheel is turned into an arrow key on the focused trackbar, so the window layer's key
    // handling decides the step, and Qt's own wheel scrolling is bypassed.
    UserKeyPress(m_top.Wnd(), event->angleDelta().y() > 0 ? VK_UP : VK_DOWN);
  }

 private:
  WindowState& m_state;
  QtTopWindow& m_top;
  // True from a page click until the next mouse release.
  bool m_paged = false;
};

// A group box as the classic one: an etched frame and a title, no fill, so that
// a picture drawn under it by a device context shows through unchanged.
class QtGroupFrame : public QWidget {
 public:
  QtGroupFrame(const QString& title, QWidget* parent) : QWidget(parent), m_title(title) {
    // Clicks pass through the frame to whatever lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  void SetTitle(const QString& title) {
    m_title = title;
    update();
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    // The frame starts at half the font height, so its top line runs through the middle of the
    // title: a height of 14 puts it at 7.
    int top = m_title.isEmpty() ? 0 : fontMetrics().height() / 2;
    QRect frame = rect().adjusted(0, top, -1, -1);
    painter.setPen(palette().color(QPalette::Mid));
    // Two rectangles one pixel apart, dark then light, give the etched look. In a box 100 pixels
    // wide the dark one covers columns 0 to 98 and the light one 1 to 99, so both stay inside the
    // widget.
    painter.drawRect(frame.adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(frame.adjusted(1, 1, 0, 0));
    if (m_title.isEmpty()) return;
    // boundingRect is measured from the baseline, so its top is negative; adding the ascent brings
    // the title down to the top of the widget, 8 pixels in. The rectangle, widened by 2 pixels
    // each side, is then filled to interrupt the frame line behind the text.
    QRect text = fontMetrics().boundingRect(m_title).translated(8, fontMetrics().ascent());
    text.adjust(-2, 0, 2, 0);
    painter.fillRect(text, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(text, Qt::AlignCenter, m_title);
  }

 private:
  QString m_title;
};

// A status bar: one sunken label per part, each ending at its right edge.
class QtStatusBar : public QWidget {
 public:
  QtStatusBar(WindowState& state, QWidget* parent) : QWidget(parent), m_state(state) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAutoFillBackground(true);
  }
  void Sync() {
    const size_t parts = m_state.partEdges.size();
    while (m_labels.size() > parts) {
      // Deleting a child widget also takes it off its parent, so only the vector needs tidying.
      delete m_labels.back();
      m_labels.pop_back();
    }
    while (m_labels.size() < parts) {
      auto* label = new QLabel(this);
      label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
      label->setContentsMargins(3, 0, 3, 0);
      // A child added to a parent that is already on screen stays hidden until it is shown
      // explicitly.
      label->show();
      m_labels.push_back(label);
    }
    int left = 0;
    for (size_t i = 0; i < parts; ++i) {
      const int edge = m_state.partEdges[i];
      // A negative edge means "up to the right end". With edges 100 and -1 in a bar 300 wide, the
      // first label gets x 0 and width 98, the second x 100 and width 198; the missing 2 pixels
      // are the gap between parts.
      const int right = edge < 0 ? width() : std::min(edge, width());
      m_labels[i]->setGeometry(left, 1, std::max(0, right - left - 2), height() - 2);
      m_labels[i]->setText(QString::fromStdString(i < m_state.partTexts.size() ? m_state.partTexts[i] : ""));
      left = right;
    }
  }

 protected:
  // Open-ended and clamped edges depend on the width, so the parts are laid out again on each
  // resize.
  void resizeEvent(QResizeEvent*) override { Sync(); }

 private:
  WindowState& m_state;
  std::vector<QLabel*> m_labels;
};

// Our fonts run wider than the template's: a text that would not fit its
// static is drawn a pixel or two smaller instead of being cut or wrapped.
void FitLabelFont(QLabel* label) {
  // Starts from the parent's font, not the label's own, which an earlier call may have shrunk; a
  // shorter text thus returns to full size.
  QFont font = label->parentWidget() ? label->parentWidget()->font() : label->font();
  int size = font.pixelSize() > 0 ? font.pixelSize() : 11;
  // From 11 pixels the sizes 11, 10 and 9 are measured; 8 is the floor and is taken unmeasured,
  // even if the text is still too wide.
  for (; size > 8; --size) {
    font.setPixelSize(size);
    QFontMetrics metrics(font);
    int widest = 0;
    for (const QString& line : label->text().split('\n')) widest = std::max(widest, metrics.horizontalAdvance(line));
    if (widest <= label->width()) break;
  }
  font.setPixelSize(size);
  label->setFont(font);
}

QAbstractButton* MakeButton(WindowState& s, QWidget* parent) {
  if (s.IsCheckBox()) return new QCheckBox(QString::fromStdString(s.text), parent);
  // A push-like radio button falls through to the push button below and becomes checkable there.
  if (s.IsRadio() && !(s.style & BS_PUSHLIKE)) {
    auto* radio = new QRadioButton(QString::fromStdString(s.text), parent);
    radio->setAutoExclusive(false);  // the window layer runs the groups
    return radio;
  }
  auto* push = new QPushButton(QString::fromStdString(s.text), parent);
  push->setAutoDefault(false);
  push->setCheckable(s.IsRadio());
  if (s.style & BS_FLAT) push->setFlat(true);
  return push;
}

}  // namespace

QWidget* CreateControlWidget(WindowState& s, QWidget* parent, QtTopWindow& top) {
  QWidget* widget = nullptr;
  switch (s.cls) {
    case ControlClass::Button:
      if (s.IsGroupBox()) {
        widget = new QtGroupFrame(QString::fromStdString(s.text), parent);
      } else {
        QAbstractButton* button = MakeButton(s, parent);
        button->setFocusPolicy(Qt::StrongFocus);
        // Qt has already flipped a checkable button's own mark when this runs. The window layer
        // then handles the click and decides the real check state, which the Check sync copies
        // back. IsDead is asked again because the click may have closed the window.
        QObject::connect(button, &QAbstractButton::clicked, button, [&s, &top](bool) {
          if (top.IsDead()) return;
          UserClickButton(s.owner);
          if (!top.IsDead()) SyncControlWidget(s, WindowChange::Check);
        });
        widget = button;
      }
      break;
    case ControlClass::Edit: {
      auto* edit = new QLineEdit(QString::fromStdString(s.text), parent);
      if (s.style & ES_NUMBER)
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression("[0-9]*"), edit));
      // textEdited reports typing only. textChanged would also fire for setText, and updates from
      // the window layer would return as user input.
      QObject::connect(edit, &QLineEdit::textEdited, edit, [&s, &top](const QString& text) {
        if (!top.IsDead()) UserTypeText(s.owner, text.toStdString().c_str());
      });
      widget = edit;
      break;
    }
    case ControlClass::Static: {
      auto* label = new QLabel(parent);
      label->setAttribute(Qt::WA_TransparentForMouseEvents);
      if (s.style & WS_BORDER) {
        // A bordered static is drawn on its own face, so it reads over a picture too.
        label->setFrameStyle(QFrame::Box | QFrame::Plain);
        label->setAutoFillBackground(true);
        label->setMargin(4);
      }
      widget = label;
      break;
    }
    case ControlClass::StatusBar:
      widget = new QtStatusBar(s, parent);
      break;
    case ControlClass::Trackbar:
      widget = new QtSlider(s, top, parent);
      widget->setFocusPolicy(Qt::StrongFocus);
      break;
    case ControlClass::Dialog:
      widget = new QWidget(parent);
      break;
  }
  // Size comes before the first sync: FitLabelFont measures against the label's width, and the
  // status bar lays out its parts by its own.
  widget->setGeometry(s.rect.left, s.rect.top, s.rect.Width(), s.rect.Height());
  // SyncControlWidget does nothing while peer is null, so this must precede the loop below.
  s.peer = widget;
  top.m_controlStates[widget] = &s;
  // Visible comes last, so the widget is filled in before it can appear.
  for (WindowChange what : {WindowChange::Text, WindowChange::Check, WindowChange::Enabled, WindowChange::Slider,
                            WindowChange::Icon, WindowChange::Visible})
    SyncControlWidget(s, what);
  return widget;
}

void SyncControlWidget(WindowState& s, WindowChange what) {
  auto* widget = static_cast<QWidget*>(s.peer);
  if (!widget) return;
  QString text = QString::fromStdString(s.text);
  switch (what) {
    case WindowChange::Text:
      // The classes defined above have no Q_OBJECT macro, so they need dynamic_cast; qobject_cast
      // works for Qt's own.
      if (auto* bar = dynamic_cast<QtStatusBar*>(widget)) {
        bar->Sync();
      } else if (auto* edit = qobject_cast<QLineEdit*>(widget)) {
        // setText moves the cursor to the end, so an unchanged text is left alone; otherwise an
        // update caused by typing could throw the caret out of the middle of a word.
        if (edit->text() != text) edit->setText(text);
      } else if (auto* label = qobject_cast<QLabel*>(widget)) {
        // An icon static keeps its pixmap: setText on a QLabel would replace it.
        if ((s.style & SS_TYPEMASK) != SS_ICON) {
          label->setText(text);
          if (!(s.style & WS_BORDER)) FitLabelFont(label);
        }
        Qt::Alignment h = (s.style & SS_TYPEMASK) == SS_RIGHT    ? Qt::AlignRight
                          : (s.style & SS_TYPEMASK) == SS_CENTER ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft;
        label->setAlignment(h | Qt::AlignTop);
      } else if (auto* box = dynamic_cast<QtGroupFrame*>(widget)) {
        box->SetTitle(text);
      } else if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        button->setText(text);
      }
      break;
    case WindowChange::Check:
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        QSignalBlocker block(button);
        if (button->isCheckable()) button->setChecked(s.check == BST_CHECKED);
      }
      break;
    case WindowChange::Enabled:
      widget->setEnabled(s.enabled);
      // Read-only is apart from disabled: such an edit still takes the focus and lets its text be
      // selected.
      if (auto* edit = qobject_cast<QLineEdit*>(widget)) edit->setReadOnly((s.style & ES_READONLY) != 0);
      break;
    case WindowChange::Visible:
      widget->setVisible(s.visible);
      break;
    case WindowChange::Slider:
      if (auto* slider = dynamic_cast<QtSlider*>(widget)) slider->Sync();
      break;
    case WindowChange::Icon:
      if (auto* label = qobject_cast<QLabel*>(widget)) {
        if ((s.style & SS_TYPEMASK) == SS_ICON && s.icon) label->setPixmap(PixmapFromIcon(s.icon));
      }
      break;
    case WindowChange::Geometry:
      widget->setGeometry(s.rect.left, s.rect.top, s.rect.Width(), s.rect.Height());
      break;
    // These two concern top-level windows and are handled in QtTopWindow::SyncFromState.
    case WindowChange::Iconic:
    case WindowChange::AcceptFiles:
      break;
  }
}
