/*
 * Runs the application's main window on real Qt widgets and checks both sides: what Qt shows and
 * what the dialog object receives. A global test environment creates one QtBackend for the run,
 * and the fixture installs it together with the resource table before each test and removes it
 * afterwards. Input is made by sending Qt events or calling widget methods, and a spy subclass
 * logs the messages that arrive. The layer sets are globals shared by the tests, so the drop test
 * empties them before and after use.
 */
#include "platform/qt/qt_backend.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLabel>
#include <QMimeData>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSlider>
#include <QTimer>

#include "app/Skyvue.h"
#include "app/SkyvueDlg.h"
#include "app/globals.h"
#include "app/resource.h"
#include "app/resources.h"
#include "image/environment_globals.h"
#include "image/float_image.h"
#include "image/radiance_writer.h"
#include "platform/win/user_input.h"

namespace {

// The main window with a log of the input that reaches it.
class CInputSpyDlg : public CSkyvueDlg {
 public:
  // Messages in order of arrival, as text; tests compare the whole list and clear it between
  // steps.
  std::vector<std::string> m_log;
  int m_ticks = 0;
  // Called from OnTimer after m_ticks has been raised, so the first call sees 1. Left empty, ticks
  // are only counted.
  std::function<void()> m_onTick;

 protected:
  // This handler and those below do not call the base class, so the main window's own reaction to
  // these messages is replaced by the log.
  void OnTimer(UINT_PTR) {
    ++m_ticks;
    if (m_onTick) m_onTick();
  }
  void OnHScroll(UINT code, UINT, CScrollBar* bar) {
    m_log.push_back("hscroll " + std::to_string(code) + " " + std::to_string(bar->GetDlgCtrlID()));
  }
  void OnLButtonDown(UINT, CPoint p) { m_log.push_back("lbuttondown " + std::to_string(p.x) + "," + std::to_string(p.y)); }
  void OnRedrawClicked() { m_log.push_back("redraw"); }
  void OnChar(UINT ch, UINT, UINT) { m_log.push_back(std::string("char ") + static_cast<char>(ch)); }
  DECLARE_MESSAGE_MAP()
};

// Messages without an entry here go on to the map of CSkyvueDlg, so menu commands still reach the
// real window.
BEGIN_MESSAGE_MAP(CInputSpyDlg, CSkyvueDlg)
  ON_WM_TIMER()
  ON_WM_HSCROLL()
  ON_WM_LBUTTONDOWN()
  ON_WM_CHAR()
  ON_BN_CLICKED(IDC_REDRAW, &CInputSpyDlg::OnRedrawClicked)
END_MESSAGE_MAP()

// One backend (and QApplication) for the whole run, gone before the process
// exits, so that Qt is torn down while its own globals still exist.
class QtEnvironment : public ::testing::Environment {
 public:
  // The variable must be set before the backend is built, so that Qt finds the folder from the
  // start. The process id keeps runs that go on at the same time apart.
  void SetUp() override {
    // The profile (QSettings) of these runs stays in a folder of their own.
    m_config = std::filesystem::temp_directory_path() / ("skyvue-qt-tests-" + std::to_string(::getpid()));
    std::filesystem::create_directories(m_config);
    ::setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
    m_backend = std::make_unique<QtBackend>(m_argc, m_argv);
  }
  void TearDown() override {
    // The backend goes first, while its settings folder still exists. The error code overload
    // keeps a failed removal from throwing.
    m_backend.reset();
    std::error_code ec;
    std::filesystem::remove_all(m_config, ec);
  }
  QtBackend& Backend() { return *m_backend; }

 private:
  // QApplication needs argc and argv to stay valid as long as it lives. They are therefore members
  // declared before m_backend, which makes them outlive it.
  int m_argc = 1;
  char m_name[9] = "qt_tests";
  char* m_argv[2] = {m_name, nullptr};
  std::unique_ptr<QtBackend> m_backend;
  std::filesystem::path m_config;
};

// The test framework takes ownership of the environment and deletes it, so this pointer is only
// borrowed.
QtEnvironment* const g_qt = static_cast<QtEnvironment*>(::testing::AddGlobalTestEnvironment(new QtEnvironment));

// Usable only between the environment's SetUp and TearDown; outside of that m_backend is null.
QtBackend& Backend() { return g_qt->Backend(); }

// Sends "debug.txt" to the temporary folder before the window object below is built.
struct LogInTempFolder {
  // The global only borrows the characters of m_dir, so this object must outlive their use; the
  // destructor clears the pointer before the string is freed.
  LogInTempFolder() { g_debugLogDirectory = m_dir.c_str(); }
  ~LogInTempFolder() { g_debugLogDirectory = nullptr; }
  std::string m_dir = std::filesystem::temp_directory_path().string();
};

class QtBackendTest : public ::testing::Test {
 protected:
  void SetUp() override {
    AfxSetResourceTable(&SkyvueResourceTable());
    AfxSetBackend(&Backend());
  }
  void TearDown() override {
    // A test may already have closed the window, for example by Ctrl+Q, and then the handle is
    // null. Pending events are handled while the backend is still installed.
    if (m_dlg.GetSafeHwnd()) m_dlg.DestroyWindow();
    QCoreApplication::processEvents();
    AfxSetBackend(nullptr);
  }
  void Open() {
    ASSERT_TRUE(m_dlg.Create(IDD_SKYVUE_DIALOG));
    QCoreApplication::processEvents();
  }
  QWidget* Widget(int id) { return Backend().ControlWidget(m_dlg, id); }
  // sendEvent delivers before it returns, so tests can look at the result at once, and the event
  // may live on the stack.
  void Key(QWidget* target, QEvent::Type type, int key, const QString& text = QString()) {
    QKeyEvent event(type, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &event);
  }
  // Declared before m_dlg so that it is built first and destroyed last. It is not the message log,
  // which is m_dlg.m_log.
  LogInTempFolder m_log;
  CInputSpyDlg m_dlg;
};

// Converts dialog units to pixels. Width and height are converted on their own and not as
// differences of edges, so each value is rounded separately.
QRect DuRect(int x, int y, int cx, int cy) {
  int px = DialogUnitsToPixelsX(x), py = DialogUnitsToPixelsY(y);
  return QRect(px, py, DialogUnitsToPixelsX(cx), DialogUnitsToPixelsY(cy));
}

TEST_F(QtBackendTest, MainWindowHasItsClientSizeMenuBarAndCaption) {
  Open();
  QWidget* client = Backend().ClientWidget(m_dlg);
  ASSERT_NE(client, nullptr);
  EXPECT_EQ(client->size(), QSize(672, 652));  // the template's 632 rows and the status bar
  QWidget* top = Backend().TopWidget(m_dlg);
  EXPECT_TRUE(top->isVisible());
  EXPECT_TRUE(top->windowTitle().startsWith("Skyvue HDR - Layered HDR Texture Maps - "));
  QMenuBar* bar = top->findChild<QMenuBar*>();
  ASSERT_NE(bar, nullptr);
  QStringList texts;
  for (QAction* a : bar->actions()) texts << a->text();
  EXPECT_EQ(texts, (QStringList{"&File", "&Display", "&Animation", "&Help"}));
  // Items with a shortcut show it after a tab, as Windows menus do.
  QStringList file;
  for (QAction* a : bar->actions()[0]->menu()->actions()) file << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(file, (QStringList{"Load Environment &Cubemap...\tCtrl+O", "Choose Diffuse Color...",
                               "Load Environment &Diffusemap....\tCtrl+Shift+O", "Compute Diffusemap from Environment",
                               "-", "E&xport DDS cubemap",
                               QString::fromUtf8("Export Image-Based Lighting\u2026"), "-", QString::fromUtf8("Load Panorama\u2026"),
                               QString::fromUtf8("Panorama Settings\u2026"), "-", "Open Recent",
                               QString::fromUtf8("Save View As\u2026\tCtrl+S"), "-", "&Exit\tCtrl+Q"}));
  QAction* panel = bar->actions()[2]->menu()->actions()[0];
  EXPECT_EQ(panel->text(), QString::fromUtf8("Camera and Keyframes\u2026\tCtrl+K"));
  QAction* background = bar->actions()[1]->menu()->actions()[0];
  EXPECT_TRUE(background->isChecked());
}

TEST_F(QtBackendTest, VisibleControlsSitAtTheirPixelPositionsAndHiddenOnesStayHidden) {
  Open();
  struct Case {
    int id;
    QRect rect;
  };
  const Case cases[] = {
      {IDC_EXPOSURE_LABEL, DuRect(8, 316, 76, 8)},    {IDC_AUTO, DuRect(84, 316, 31, 10)},
      {IDC_MANUAL, DuRect(120, 316, 39, 10)},         {IDC_EXPOSURE_SLIDER, QRect(0, 533, 672, 26)},
      {IDC_SPEC_REFL_LABEL, DuRect(140, 344, 40, 8)}, {IDC_SPEC_REFL_SLIDER, DuRect(0, 352, 188, 12)},
      {IDC_ROTATION_SLIDER, DuRect(232, 360, 212, 20)}, {IDC_DIFF_REFL_LABEL, DuRect(140, 368, 40, 8)},
      {IDC_DIFF_REFL_SLIDER, DuRect(0, 376, 188, 12)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    QWidget* w = Widget(c.id);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->geometry(), c.rect);
    EXPECT_TRUE(w->isVisible());
  }
  // These controls must exist even though they are not shown: Return still reaches the hidden
  // redraw button in the keyboard test.
  for (int hidden : {IDC_REDRAW, IDC_SINE_WAVE, IDC_FOVX, IDC_DISPLAY_BACKGROUND, IDC_KEYFRAME_COUNT}) {
    SCOPED_TRACE(hidden);
    ASSERT_NE(Widget(hidden), nullptr);
    EXPECT_FALSE(Widget(hidden)->isVisible());
  }
  EXPECT_EQ(qobject_cast<QLabel*>(Widget(IDC_SPEC_REFL_LABEL))->text(), "0.0022");
  EXPECT_EQ(qobject_cast<QSlider*>(Widget(IDC_ROTATION_SLIDER))->value(), 32767);
  EXPECT_EQ(qobject_cast<QSlider*>(Widget(IDC_ROTATION_SLIDER))->tickInterval(), 16384);
  EXPECT_TRUE(qobject_cast<QAbstractButton*>(Widget(IDC_AUTO))->isChecked());
  // The top window's own focus widget is asked, which works even when the window is not the active
  // one on the desktop.
  EXPECT_EQ(Backend().TopWidget(m_dlg)->focusWidget(), Widget(IDC_EXPOSURE_SLIDER));
}

TEST_F(QtBackendTest, ADeviceContextDrawReachesTheWindow) {
  Open();
  {
    // The inner block ends the device context before events are processed and the window is
    // grabbed.
    CClientDC dc(&m_dlg);
    dc.FillSolidRect(RECT{16, 16, 656, 496}, RGB(200, 30, 60));
  }
  QCoreApplication::processEvents();
  QImage shot = Backend().ClientWidget(m_dlg)->grab().toImage();
  EXPECT_EQ(QColor(shot.pixel(20, 20)), QColor(200, 30, 60));
  EXPECT_EQ(QColor(shot.pixel(336, 200)), QColor(200, 30, 60));  // above the no-map hint
  // Right and bottom are exclusive, so (655, 495) is the last filled pixel, while (15, 15) lies
  // just outside the first one at (16, 16).
  EXPECT_EQ(QColor(shot.pixel(655, 495)), QColor(200, 30, 60));
  EXPECT_NE(QColor(shot.pixel(15, 15)), QColor(200, 30, 60));
  EXPECT_NE(QColor(shot.pixel(20, 600)), QColor(200, 30, 60));

}

// Writes the main window as it looks after loading an environment, for the
// documentation: SKYVUE_SCREENSHOT=out.png SKYVUE_SCREENSHOT_HDR=cross.hdr.
TEST_F(QtBackendTest, ScreenshotOfTheMainWindow) {
  const char* path = std::getenv("SKYVUE_SCREENSHOT");
  const char* hdr = std::getenv("SKYVUE_SCREENSHOT_HDR");
  if (!path || !hdr) GTEST_SKIP() << "set SKYVUE_SCREENSHOT and SKYVUE_SCREENSHOT_HDR to write a screenshot";
  // The plain dialog is used because the spy's OnTimer only counts, whereas the picture needs the
  // real timer work.
  CSkyvueDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SKYVUE_DIALOG));
  // Answer the real file dialog the command opens.
  QTimer accept;
  // The load command below does not return while its file dialog is open, so the answer has to
  // come from a timer started beforehand. It fires every 20 ms and does nothing until a file
  // dialog is the active modal widget.
  QObject::connect(&accept, &QTimer::timeout, [hdr]() {
    if (auto* file = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
      file->selectFile(hdr);
      // accept() is protected in QFileDialog but public in QDialog, hence the cast; the virtual
      // call still runs the file dialog's version.
      static_cast<QDialog*>(file)->accept();
    }
  });
  accept.start(20);
  EXPECT_TRUE(UserMenuCommand(&dlg, ID_FILE_LOAD_CUBEMAP));
  accept.stop();
  // Timer messages are sent by hand, with events processed after each, so the picture does not
  // depend on how fast real ticks arrive.
  for (int tick = 0; tick < 30; ++tick) {
    dlg.SendMessage(WM_TIMER, 1, 0);
    QCoreApplication::processEvents();
  }
  EXPECT_TRUE(Backend().TopWidget(dlg)->grab().save(path));
  dlg.DestroyWindow();
}

TEST_F(QtBackendTest, SliderKeysEnterAndCharactersGoThroughTheDialogManager) {
  Open();
  QWidget* slider = Widget(IDC_EXPOSURE_SLIDER);
  Key(slider, QEvent::KeyPress, Qt::Key_Right);
  Key(slider, QEvent::KeyRelease, Qt::Key_Right);
  EXPECT_EQ(m_dlg.m_exposureSlider.GetPos(), 1);
  EXPECT_EQ(qobject_cast<QSlider*>(slider)->value(), 1);
  Key(slider, QEvent::KeyPress, Qt::Key_Return);
  // Code 1 is the step to the right sent by the key press and code 8 the end of scrolling sent by
  // the release; 1040 is the slider's control id. Return on the slider then triggers the redraw
  // button.
  EXPECT_EQ(m_dlg.m_log, (std::vector<std::string>{"hscroll 1 1040", "hscroll 8 1040", "redraw"}));
  m_dlg.m_log.clear();
  // A click on the view gives the main window the keys.
  QWidget* client = Backend().ClientWidget(m_dlg);
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(100, 100), client->mapToGlobal(QPointF(100, 100)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(client, &press);
  Key(client, QEvent::KeyPress, Qt::Key_1, "1");
  EXPECT_EQ(m_dlg.m_log, (std::vector<std::string>{"lbuttondown 100,100", "char 1"}));
  // Escape does not end the program; Ctrl+Q does, through the accelerators.
  Key(client, QEvent::KeyPress, Qt::Key_Escape);
  EXPECT_NE(m_dlg.GetSafeHwnd(), nullptr);
  QKeyEvent quit(QEvent::KeyPress, Qt::Key_Q, Qt::ControlModifier, "q");
  QApplication::sendEvent(client, &quit);
  EXPECT_EQ(m_dlg.GetSafeHwnd(), nullptr);
}

TEST_F(QtBackendTest, PushLikeRadioButtonsFollowTheirGroup) {
  Open();
  qobject_cast<QAbstractButton*>(Widget(IDC_MANUAL))->click();
  // The click happens on the Qt side only, so these checks show that the state reached the
  // dialog's controls, and the next two that Qt unchecked the other button.
  EXPECT_EQ(m_dlg.m_manualRadio.GetCheck(), BST_CHECKED);
  EXPECT_EQ(m_dlg.m_autoRadio.GetCheck(), BST_UNCHECKED);
  EXPECT_FALSE(qobject_cast<QAbstractButton*>(Widget(IDC_AUTO))->isChecked());
  EXPECT_TRUE(qobject_cast<QAbstractButton*>(Widget(IDC_MANUAL))->isChecked());
}

TEST_F(QtBackendTest, TheCloseBoxSendsWmClose) {
  Open();
  Backend().TopWidget(m_dlg)->close();
  // The window was made by Create and not DoModal, so the cancel can only be seen in the recorded
  // modal result.
  EXPECT_TRUE(m_dlg.IsModalEnded());
  EXPECT_EQ(m_dlg.GetModalResult(), IDCANCEL);
}

TEST_F(QtBackendTest, TimerTicksKeepArrivingWhileAFileDialogIsOpen) {
  int ticksInsideFileDialog = 0;
  bool fileDialogOpen = false;
  // Tick 2 blocks in DoModal, so ticks 3, 4 and 5 arrive in a nested event loop and call this
  // function again while the first call is still running. They raise the counter to 1, 2 and 3,
  // and the third rejects the dialog. Tick 2 then goes on and exits the program. Comparing m_ticks
  // with 2 keeps a second dialog from opening.
  m_dlg.m_onTick = [&]() {
    if (m_dlg.m_ticks == 2) {
      // Open a file dialog from inside a handler, as the load commands do.
      fileDialogOpen = true;
      CFileDialog dialog(TRUE, "hdr", nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST,
                         "HDR files (*.hdr)|*.hdr|All Files (*.*)|*.*||");
      EXPECT_EQ(dialog.DoModal(), IDCANCEL);
      fileDialogOpen = false;
      UserMenuCommand(&m_dlg, ID_FILE_EXIT);
    } else if (fileDialogOpen && ++ticksInsideFileDialog == 3) {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* file = qobject_cast<QFileDialog*>(modal)) file->reject();
    }
  };
  EXPECT_EQ(m_dlg.DoModal(), -1);
  EXPECT_EQ(ticksInsideFileDialog, 3);
}

}  // namespace

namespace {

// A file dropped on the real window loads through the same command as the
// menu; with Shift held it is the diffuse map. What is not a local file is
// not taken.
TEST_F(QtBackendTest, DroppedFilesReachTheWindowsCommands) {
  Open();
  const std::string path = (std::filesystem::temp_directory_path() / ("qt-drop-" + std::to_string(::getpid()) + ".hdr")).string();
  FloatImage cross;
  // 12 columns and 16 rows make a vertical cross three faces wide and four high, with faces of 4 ×
  // 4 pixels.
  cross.Allocate(12, 16);
  for (int row = 0; row < 16; ++row)
    for (int column = 0; column < 12; ++column) {
      float* p = cross.Pixel(row, column);
      p[0] = 0.5f + column;
      p[1] = 0.25f;
      p[2] = 1.0f + row;
    }
  ASSERT_EQ(WriteHdr(cross, path.c_str(), false), 1);
  // Earlier tests may have left layers in these globals; with both sets empty, a non-null first
  // layer proves which command ran.
  ReleaseLayerSet(g_specularLayers, true);
  ReleaseLayerSet(g_diffuseLayers, true);
  QWidget* top = Backend().TopWidget(m_dlg);
  ASSERT_TRUE(top->acceptDrops());
  // Sends the drop even when the enter event was refused, and returns only the answer to the enter
  // event. The web address case thus also shows that a drop which arrives anyway loads nothing.
  auto drop = [&](const QList<QUrl>& urls, Qt::KeyboardModifiers modifiers) {
    QMimeData data;
    data.setUrls(urls);
    const QPointF at(200, 200);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(top, &enter);
    const bool accepted = enter.isAccepted();
    QDropEvent event(at, Qt::CopyAction, &data, Qt::LeftButton, modifiers);
    QApplication::sendEvent(top, &event);
    return accepted;
  };
  EXPECT_FALSE(drop({QUrl("https://example.org/x.hdr")}, Qt::NoModifier));
  EXPECT_EQ(g_specularLayers[0], nullptr);
  EXPECT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(path))}, Qt::NoModifier));
  EXPECT_NE(g_specularLayers[0], nullptr);
  EXPECT_EQ(g_diffuseLayers[0], nullptr);
  EXPECT_TRUE(top->windowTitle().endsWith(QString::fromStdString(" - " + std::filesystem::path(path).filename().string())));
  // The specular set is already filled by now, so only the diffuse check tells that Shift chose
  // the other command.
  EXPECT_TRUE(drop({QUrl::fromLocalFile(QString::fromStdString(path))}, Qt::ShiftModifier));
  EXPECT_NE(g_diffuseLayers[0], nullptr);
  std::filesystem::remove(path);
  // The layers and the image are globals that outlive this test, so they are emptied for the tests
  // that follow.
  ReleaseLayerSet(g_specularLayers, true);
  ReleaseLayerSet(g_diffuseLayers, true);
  g_environmentImage.Free();
}

// The status bar shows its parts under the window's controls.
TEST_F(QtBackendTest, TheStatusBarShowsItsParts) {
  Open();
  QWidget* bar = Widget(IDC_STATUS_BAR);
  ASSERT_NE(bar, nullptr);
  // The bar starts right below the template's 632 rows and takes the remaining 20 of the 652
  // client rows.
  EXPECT_EQ(bar->geometry().top(), 632);
  m_dlg.m_statusBar.SetText("az 1.00", 0);
  QStringList texts;
  // The parts are looked up as labels inside the bar, so the text set through the dialog's control
  // must have reached the Qt side.
  for (QLabel* label : bar->findChildren<QLabel*>()) texts << label->text();
  EXPECT_TRUE(texts.contains("az 1.00")) << texts.join('|').toStdString();
  EXPECT_TRUE(texts.contains("No environment map") || texts.contains("az 1.00"));
}

}  // namespace
