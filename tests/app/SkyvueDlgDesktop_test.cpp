// The desktop parts of the main window through the headless backend: dropped
// files, the close question, the zoom range, the wheel and Home, the status
// bar read-out against the rendered view, Save View As, recent files,
// remembered folders, the caption and hint, the export titles, and idle
// ticks that draw nothing yet show exactly what drawing would.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "app/angle_text.h"
#include "camera/animation_file.h"
#include "image/byte_image.h"
#include "image/cube_cross_layout.h"
#include "tests/app/cube_test_support.h"
#include "tests/app/handler_test_support.h"
#include "tests/support/whole_file.h"

namespace {

constexpr double kPi = 3.141592653589793;

class DesktopTest : public HandlerTest {
 protected:
  // A cross of `face`-texel faces, 0.1 everywhere except one texel of the
  // +x face, (5, 2.5, 1.25) in the file's units.
  std::string WriteMarkedCross(const std::string& name, int face, int markColumn, int markRow) {
    const std::string path = PathIn(name);
    EXPECT_EQ(WriteCross(path, face,
                         [&](int row, int column) -> std::array<float, 3> {
                           if (row == markRow && column == markColumn) return {5.0f, 2.5f, 1.25f};
                           return {0.1f, 0.1f, 0.1f};
                         }),
              1);
    return path;
  }
  void LoadEnvironment(const std::string& path) {
    Backend().QueueFileDialog(path);
    UserMenuCommand(&Dlg(), ID_FILE_LOAD_CUBEMAP);
  }
  std::string Caption() {
    CString text;
    Dlg().GetWindowText(text);
    return text.Str();
  }
  std::string Status(int part) { return Dlg().m_statusBar.GetText(part).Str(); }
  void Drop(const std::vector<std::string>& paths) {
    EXPECT_TRUE(UserDropFiles(&Dlg(), paths, CPoint(300, 200)));
  }
  CMenu* RecentMenu() { return Dlg().GetMenu()->GetSubMenu(0)->GetSubMenu(11); }
};

TEST_F(DesktopTest, DroppedFilesOpenThroughTheMenuCommands) {
  const std::string cross = WriteMarkedCross("drop.hdr", 4, 0, 0);
  ByteImage pano;
  pano.Allocate(8, 4);
  for (int row = 0; row < 4; ++row)
    for (int x = 0; x < 24; ++x) pano.m_rows[row][x] = static_cast<BYTE>(row * 30 + x);
  const std::string bmp = PathIn("drop.bmp");
  ASSERT_EQ(pano.SaveBmp(bmp.c_str()), 1);
  KeyframeArray track;
  track.Add(Keyframe{});
  track.Add(Keyframe{});
  const std::string ani = PathIn("drop.ani");
  ASSERT_TRUE(SaveAnimationFile(ani.c_str(), track, 12));

  EXPECT_TRUE(Dlg().State()->exStyle & WS_EX_ACCEPTFILES);
  Drop({cross});
  EXPECT_NE(g_specularLayers[0], nullptr);
  EXPECT_EQ(g_diffuseLayers[0], nullptr);
  Backend().SetKeyDown(VK_SHIFT, true);  // Shift makes it the diffuse map
  Drop({cross});
  Backend().SetKeyDown(VK_SHIFT, false);
  EXPECT_NE(g_diffuseLayers[0], nullptr);
  Drop({bmp, ani});  // several at once, each by its kind
  EXPECT_EQ(Text(IDC_PANORAMA_FILE), bmp);
  EXPECT_EQ(Text(IDC_ANIMATION_FILE), ani);
  EXPECT_EQ(Dlg().m_keyframes.GetSize(), 2);
  EXPECT_EQ(Dlg().m_animFrames, 12);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Backend().FileDialogs().empty()) << "a drop answers the file dialog itself";

  // Failures give the commands' own messages; other kinds are refused by name.
  const std::string bad = PathIn("bad.hdr");
  ASSERT_TRUE(WriteWholeFile(bad, "not"));
  Drop({bad, PathIn("notes.txt")});
  ASSERT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages()[0], "Cannot Load File\nbad.hdr: no valid resolution line");
  EXPECT_NE(Messages()[1].find("Cannot open notes.txt"), std::string::npos) << Messages()[1];

  Dlg().DragAcceptFiles(FALSE);
  EXPECT_FALSE(UserDropFiles(&Dlg(), {cross}, CPoint(1, 1)));
}

TEST_F(DesktopTest, EndingWithUnsavedKeyframesAsksFirst) {
  struct Case {
    const char* how;
    int answer;
    bool saveDialogOk;
    bool ends;
  };
  const Case cases[] = {
      {"Cancel", IDCANCEL, false, false},
      {"No", IDNO, false, true},
      {"Yes, saved", IDYES, true, true},
      {"Yes, the save dialog cancelled", IDYES, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    Backend().Reset();
    auto dlg = std::make_unique<CSkyvueDlg>();
    ASSERT_TRUE(dlg->Create(IDD_SKYVUE_DIALOG));
    UserClickButton(dlg->GetDlgItem(IDC_KEYFRAME_ADD));
    const std::string saved = PathIn(std::string("track-") + std::to_string(c.answer) + ".ani");
    Backend().QueueMessageBoxAnswer(c.answer);
    if (c.answer == IDYES)
      c.saveDialogOk ? Backend().QueueFileDialog(saved) : Backend().QueueFileDialogCancel();
    UserMenuCommand(dlg.get(), ID_FILE_EXIT);
    ASSERT_EQ(Backend().MessageBoxes().size(), 1u);
    EXPECT_EQ(Backend().MessageBoxes()[0].text, "Save the animation before closing?");
    EXPECT_EQ(Backend().MessageBoxes()[0].type & MB_TYPEMASK, static_cast<UINT>(MB_YESNOCANCEL));
    EXPECT_EQ(dlg->GetSafeHwnd() == nullptr, c.ends);
    if (c.saveDialogOk) {
      KeyframeArray back;
      int frames = 0;
      EXPECT_EQ(LoadAnimationFile(saved.c_str(), &back, &frames).status, AnimationLoadStatus::Loaded);
      EXPECT_EQ(back.GetSize(), 1);
    }
    if (dlg->GetSafeHwnd()) dlg->DestroyWindow();
  }
  // Saved (or never changed) tracks end without a question.
  Backend().Reset();
  UserClickButton(Item(IDC_KEYFRAME_ADD));
  Backend().QueueFileDialog(PathIn("kept.ani"));
  Click(IDC_SAVE_ANIMATION);
  UserCloseBox(&Dlg());
  EXPECT_TRUE(Backend().MessageBoxes().empty());
  EXPECT_TRUE(Dlg().IsModalEnded());
}

// Held for what would be minutes of ticks, the zoom drag stops at 170
// degrees (and at 1 degree the other way); the frame still renders and a
// look drag still turns the view.
TEST_F(DesktopTest, ZoomDragStaysWithinItsRangeAndTheViewKeepsTurning) {
  struct Case {
    int dy;
    double limitDegrees;
  };
  UserClickButton(Item(IDC_MANUAL));  // a still exposure, so that settled ticks draw nothing
  for (const Case c : {Case{-200, 170.0}, Case{200, 1.0}}) {
    SCOPED_TRACE(c.dy);
    UserMouse(&Dlg(), WM_RBUTTONDOWN, MK_RBUTTON, CPoint(300, 300));
    UserMouse(&Dlg(), WM_MOUSEMOVE, MK_RBUTTON, CPoint(300, 300 + c.dy));
    for (int i = 0; i < 2000; ++i) Tick();
    UserMouse(&Dlg(), WM_RBUTTONUP, 0, CPoint(300, 300 + c.dy));
    const double wider = std::max(Dlg().m_fovX, Dlg().m_fovY) * 180.0 / kPi;
    const double narrower = std::min(Dlg().m_fovX, Dlg().m_fovY) * 180.0 / kPi;
    if (c.dy < 0) {
      EXPECT_NEAR(wider, 170.0, 1e-3);
    } else {
      EXPECT_NEAR(narrower, 1.0, 1e-4);
    }
    EXPECT_EQ(Text(IDC_FOVX), AngleText(Dlg().m_fovX).Str());
    for (int i = 0; i < 4; ++i) EXPECT_TRUE(std::isfinite(Dlg().m_projMatrix(i, i)));
    const float theta = Dlg().m_theta;
    UserMouse(&Dlg(), WM_LBUTTONDOWN, MK_LBUTTON, CPoint(300, 300));
    UserMouse(&Dlg(), WM_MOUSEMOVE, MK_LBUTTON, CPoint(330, 300));
    Tick();
    UserMouse(&Dlg(), WM_LBUTTONUP, 0, CPoint(330, 300));
    EXPECT_NE(Dlg().m_theta, theta);
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(DesktopTest, WheelNotchZoomsAsAShortDragAndHomeResets) {
  const float fovX = Dlg().m_fovX, fovY = Dlg().m_fovY;
  // One notch away from the user: tan(fov / 2) of both axes times 0.9997^100.
  UserMouseWheel(&Dlg(), 0, WHEEL_DELTA, CPoint(336, 256));
  const double k = std::pow(0.9997, 100.0);
  EXPECT_FLOAT_EQ(Dlg().m_fovX, static_cast<float>(2.0 * std::atan(std::tan(fovX / 2.0) * k)));
  EXPECT_FLOAT_EQ(Dlg().m_fovY, static_cast<float>(2.0 * std::atan(std::tan(fovY / 2.0) * k)));
  EXPECT_EQ(Text(IDC_FOVY), AngleText(Dlg().m_fovY).Str());
  UserMouseWheel(&Dlg(), 0, -WHEEL_DELTA, CPoint(336, 256));
  EXPECT_NEAR(Dlg().m_fovX, fovX, 1e-6);
  // Off the view the wheel does nothing.
  UserMouseWheel(&Dlg(), 0, WHEEL_DELTA, CPoint(5, 600));
  EXPECT_NEAR(Dlg().m_fovX, fovX, 1e-6);

  Dlg().m_theta = 1.5f;
  Dlg().m_phi = -0.5f;
  UserMouseWheel(&Dlg(), 0, 3 * WHEEL_DELTA, CPoint(336, 256));
  UserMouse(&Dlg(), WM_LBUTTONDOWN, MK_LBUTTON, CPoint(336, 256));  // the view takes the keys
  UserMouse(&Dlg(), WM_LBUTTONUP, 0, CPoint(336, 256));
  UserKeyPress(&Dlg(), VK_HOME);
  EXPECT_EQ(Dlg().m_theta, 0.0f);
  EXPECT_EQ(Dlg().m_phi, 0.0f);
  EXPECT_EQ(Dlg().m_fovX, fovX);
  EXPECT_EQ(Dlg().m_fovY, fovY);
  EXPECT_EQ(Text(IDC_FOVX), "85.71");
  EXPECT_EQ(Text(IDC_THETA), "0.00");
}

// The read-out under the pointer is the texel the view shows there: the
// brightest pixel of the rendered frame reads the one bright texel, in the
// file's units; the centre reads the camera's own angles.
TEST_F(DesktopTest, StatusBarReadsTheTexelTheViewShowsUnderThePointer) {
  EXPECT_EQ(Status(0), "No environment map");
  constexpr int kFace = 16;
  // A texel of the centre cell (world +x), up and to one side of its middle.
  const CrossCell cell = CrossFaceCell(0);
  const int markColumn = cell.column * kFace + 5, markRow = cell.row * kFace + 4;
  LoadEnvironment(WriteMarkedCross("marked.hdr", kFace, markColumn, markRow));
  ASSERT_TRUE(Messages().empty());
  EXPECT_EQ(Status(0), "marked.hdr  48 \u00D7 64  vertical cube cross");
  // Exposure 2^-8 shows the gamma-encoded map as it is: the mark at 255, the rest far below.
  UserClickButton(Item(IDC_MANUAL));
  Dlg().m_exposureSlider.SetPos(0);
  Tick();
  int best = -1;
  for (int y = 16; y < 496; ++y)
    for (int x = 16; x < 656; ++x) best = std::max(best, static_cast<int>((ClientPixel(x, y) >> 16) & 0xFF));
  long sumX = 0, sumY = 0, n = 0;
  for (int y = 16; y < 496; ++y)
    for (int x = 16; x < 656; ++x)
      if (static_cast<int>((ClientPixel(x, y) >> 16) & 0xFF) == best) sumX += x, sumY += y, ++n;
  ASSERT_GT(n, 0);
  const int bestX = static_cast<int>(sumX / n), bestY = static_cast<int>(sumY / n);
  EXPECT_LT(n, 640 * 480 / 20) << "the mark is not the one bright texel";
  UserMouse(&Dlg(), WM_MOUSEMOVE, 0, CPoint(bestX, bestY));
  const std::string readout = Status(0);
  // The file's values as its reader gives them (RGBE keeps about two digits).
  FloatImage file;
  ASSERT_NE(file.LoadHdr(PathIn("marked.hdr").c_str()), 0);
  const float* mark = file.Pixel(markRow, markColumn);
  char value[64];
  std::snprintf(value, sizeof value, "R %.3f G %.3f B %.3f", mark[0], mark[1], mark[2]);
  EXPECT_NE(readout.find(value), std::string::npos)
      << readout << " at " << bestX << "," << bestY << ", not " << value;
  EXPECT_NEAR(mark[0], 5.0f, 0.05f);
  // The direction agrees with the texel's own.
  const Vec3 d = CrossTexelDirection(cell, 5, 4, kFace);
  double az = 0, el = 0;
  ASSERT_EQ(std::sscanf(readout.c_str(), "az %lf\u00B0  el %lf", &az, &el), 2) << readout;
  const double length = std::sqrt(d.Dot(d));
  // A view pixel spans about 0.13 degrees; a texel about 5.6.
  EXPECT_NEAR(az, std::atan2(d.y, d.x) * 180.0 / kPi, 3.0);
  EXPECT_NEAR(el, std::asin(d.z / length) * 180.0 / kPi, 3.0);

  // The camera math: the centre of the view is (theta, phi); the two side
  // edges lie half the field of view either way.
  struct Camera {
    float theta, phi;
  };
  for (const Camera cam : {Camera{0.0f, 0.0f}, Camera{1.0f, 0.3f}, Camera{-2.5f, -0.7f}}) {
    SCOPED_TRACE(cam.theta);
    Dlg().m_theta = cam.theta;
    Dlg().m_phi = cam.phi;
    double a = 0, e = 0, left = 0, right = 0;
    ASSERT_EQ(
        std::sscanf(Dlg().PointerReadout(CPoint(336, 256)).Str().c_str(), "az %lf\u00B0  el %lf", &a, &e), 2);
    // The pixel below and right of the centre is half a pixel off it.
    EXPECT_NEAR(a, cam.theta * 180.0 / kPi, 0.15);
    EXPECT_NEAR(e, cam.phi * 180.0 / kPi, 0.15);
    if (cam.phi == 0.0f) {
      ASSERT_EQ(std::sscanf(Dlg().PointerReadout(CPoint(16, 255)).Str().c_str(), "az %lf", &left), 1);
      ASSERT_EQ(std::sscanf(Dlg().PointerReadout(CPoint(655, 255)).Str().c_str(), "az %lf", &right), 1);
      EXPECT_NEAR(std::fabs(right - left), 85.71, 0.3);
      EXPECT_NEAR((right + left) / 2.0, cam.theta * 180.0 / kPi, 0.2);
    }
  }
  // Off the view, the file; the exposure in stops of the label's multiplier.
  UserMouse(&Dlg(), WM_MOUSEMOVE, 0, CPoint(5, 600));
  EXPECT_EQ(Status(0), "marked.hdr  48 \u00D7 64  vertical cube cross");
  EXPECT_EQ(Status(1), "EV -17.6");  // 2.2 log2(2^-8)
  Dlg().m_exposureSlider.SetPos(65536);
  Tick();
  EXPECT_EQ(Status(1), "EV 0.0");
  Dlg().m_exposureSlider.SetPos(65536 - 8192);
  Tick();
  EXPECT_EQ(Status(1), "EV -2.2");
}

TEST_F(DesktopTest, CaptionHintRecentFilesAndFolders) {
  CString base;
  Dlg().GetWindowText(base);
  EXPECT_TRUE(Item(IDC_NO_MAP_HINT)->IsWindowVisible());
  CString hint;
  Item(IDC_NO_MAP_HINT)->GetWindowText(hint);
  EXPECT_STREQ(
      hint,
      "Open an environment map: File \u25B8 Load Environment Cubemap\u2026 (Ctrl+O), or drop a file here");
  EXPECT_EQ(RecentMenu()->GetMenuItemID(0), static_cast<UINT>(ID_FILE_RECENT_NONE));

  std::vector<std::string> paths;
  for (int i = 0; i < 10; ++i) {
    paths.push_back(WriteMarkedCross("map" + std::to_string(i) + ".hdr", 2, 0, 0));
    LoadEnvironment(paths.back());
  }
  EXPECT_EQ(Caption(), std::string(base) + " - map9.hdr");
  EXPECT_FALSE(Item(IDC_NO_MAP_HINT)->IsWindowVisible());
  // The last eight, newest first.
  ASSERT_EQ(RecentMenu()->GetMenuItemCount(), 8);
  CString first;
  RecentMenu()->GetMenuString(0, first, MF_BYPOSITION);
  EXPECT_EQ(first.Str(), "&1 " + paths[9]);
  EXPECT_EQ(RecentMenu()->GetMenuItemID(7), static_cast<UINT>(ID_FILE_MRU_FILE1 + 7));
  UserMenuCommand(&Dlg(), ID_FILE_MRU_FILE1 + 2);
  EXPECT_EQ(Caption(), std::string(base) + " - map7.hdr");
  // The file dialogs open where the last file of their kind was.
  Backend().QueueFileDialogCancel();
  UserMenuCommand(&Dlg(), ID_FILE_LOAD_DIFFUSEMAP);
  EXPECT_EQ(Backend().FileDialogs().back().initialDir, m_logDir.string());
  // Kept between windows (the profile outlives the window).
  auto next = std::make_unique<CSkyvueDlg>();
  Dlg().DestroyWindow();
  ASSERT_TRUE(next->Create(IDD_SKYVUE_DIALOG));
  CMenu* recent = next->GetMenu()->GetSubMenu(0)->GetSubMenu(11);
  CString top;
  recent->GetMenuString(0, top, MF_BYPOSITION);
  EXPECT_EQ(top.Str(), "&1 " + paths[7]);
  next->DestroyWindow();
}

TEST_F(DesktopTest, ExportDialogsNameTheirLayer) {
  LoadEnvironment(WriteMarkedCross("export.hdr", 4, 0, 0));
  for (int i = 0; i < 3; ++i) Backend().QueueFileDialogCancel();
  UserMenuCommand(&Dlg(), ID_FILE_EXPORT_DDS);
  ASSERT_EQ(Backend().FileDialogs().size(), 4u);  // the load's and the three
  const char* names[3] = {"cubemap1.dds", "cubemap2.dds", "cubemap3.dds"};
  for (int i = 0; i < 3; ++i) {
    const FileDialogRequest& r = Backend().FileDialogs()[static_cast<size_t>(i) + 1];
    EXPECT_EQ(r.title, "Export layer " + std::to_string(i + 1) + " of 3");
    EXPECT_EQ(r.initialName, names[i]);
  }
  // Once a layer is written, the next export opens in its folder.
  const std::filesystem::path out = m_logDir / "layers";
  std::filesystem::create_directories(out);
  Backend().QueueFileDialog((out / "a.dds").string());
  Backend().QueueFileDialogCancel();
  Backend().QueueFileDialogCancel();
  UserMenuCommand(&Dlg(), ID_FILE_EXPORT_DDS);
  ASSERT_TRUE(std::filesystem::is_regular_file(out / "a.dds"));
  Backend().QueueFileDialogCancel();
  Backend().QueueFileDialogCancel();
  Backend().QueueFileDialogCancel();
  UserMenuCommand(&Dlg(), ID_FILE_EXPORT_DDS);
  EXPECT_EQ(Backend().FileDialogs().back().initialDir, out.string());
}

TEST_F(DesktopTest, SaveViewWritesTheShownPictureAsPngOrBmp) {
  CClientDC(&Dlg()).FillSolidRect(RECT{16, 16, 656, 496}, RGB(10, 20, 30));
  CClientDC(&Dlg()).FillSolidRect(RECT{16, 16, 17, 17}, RGB(250, 0, 5));  // the view's top-left pixel
  Dlg().m_useDirect3D = FALSE;  // nothing draws over the picture at the next tick
  const std::string png = PathIn("view.png");
  const std::string bmp = PathIn("view.BMP");
  Backend().QueueFileDialog(png);
  Backend().SetKeyDown(VK_CONTROL, true);
  UserKeyPress(&Dlg(), 'S');
  Backend().SetKeyDown(VK_CONTROL, false);
  Backend().QueueFileDialog(bmp);
  UserMenuCommand(&Dlg(), ID_FILE_SAVE_VIEW);
  EXPECT_TRUE(Messages().empty());
  ByteImage back;
  ASSERT_EQ(back.LoadBmp(bmp.c_str()), 1);
  EXPECT_EQ(back.m_width, 640);
  EXPECT_EQ(back.m_height, 480);
  const BYTE* topLeft = back.m_rows[0] + static_cast<ptrdiff_t>(479) * back.m_stride;  // bottom-up rows
  EXPECT_EQ(topLeft[2], 250);
  EXPECT_EQ(topLeft[0], 5);
  // An independent reader of the PNG.
  if (std::system("command -v convert >/dev/null 2>&1") != 0) GTEST_SKIP() << "ImageMagick is not installed";
  const std::string txt = PathIn("view.txt");
  ASSERT_EQ(std::system(("convert " + png + " -crop 2x1+0+0 txt:" + txt).c_str()), 0);
  const std::string text = ReadWholeFile(txt);
  EXPECT_NE(text.find("(250,0,5)"), std::string::npos) << text;
  EXPECT_NE(text.find("(10,20,30)"), std::string::npos) << text;

  // A folder that does not exist: a message, and nothing left behind.
  Backend().QueueFileDialog(PathIn("missing/view.png"));
  UserMenuCommand(&Dlg(), ID_FILE_SAVE_VIEW);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0].rfind("Cannot save the view as ", 0), 0u) << Messages()[0];
}

// A view that cannot be written (here: over the file-size limit, which is
// also what a full disk gives) says why, and the file it was to replace is
// byte for byte as it was, with no temporary beside it.
TEST_F(DesktopTest, SaveViewThatCannotBeWrittenKeepsThePreviousFile) {
  CClientDC(&Dlg()).FillSolidRect(RECT{16, 16, 656, 496}, RGB(10, 20, 30));
  Dlg().m_useDirect3D = FALSE;
  const std::string bmp = PathIn("kept.bmp");
  const std::string previous("an earlier view\0\x01", 17);
  ASSERT_TRUE(WriteWholeFile(bmp, previous));
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  const rlimit limit{64 * 1024, saved.rlim_max};  // the BMP takes 900 KiB
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limit), 0);
  Backend().QueueFileDialog(bmp);
  UserMenuCommand(&Dlg(), ID_FILE_SAVE_VIEW);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], "Cannot save the view as " + bmp + ": " + std::strerror(EFBIG));
  EXPECT_EQ(ReadWholeFile(bmp), previous);
  for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(bmp).parent_path()))
    EXPECT_NE(entry.path().filename().string().rfind(".skyvue-", 0), 0u) << entry.path();
}

// Idle ticks draw nothing, yet every tick shows exactly what drawing every
// tick would: the same picture and the same exposure, slider, tick mark and
// labels, through the automatic exposure's whole approach.
TEST_F(DesktopTest, IdleTicksShowExactlyWhatDrawingEveryTickShows) {
  const std::string cross = WriteMarkedCross("idle.hdr", 8, 20, 12);
  struct Record {
    float exposure, velocity;
    int slider, tics;
    std::string label, status;
    uint64_t picture;
  };
  auto run = [&](bool drawEveryTick) {
    ResetGlobals();
    m_dlg = std::make_unique<CSkyvueDlg>();
    EXPECT_TRUE(m_dlg->Create(IDD_SKYVUE_DIALOG));
    LoadEnvironment(cross);
    std::vector<Record> records;
    for (int i = 0; i < 400; ++i) {
      if (drawEveryTick) Dlg().InvalidateFrameCache();
      // Changes midway: the camera, the objects' turn, a display switch, a filter.
      if (i == 200) Dlg().m_theta = 0.25f;
      // A still exposure from here, so that the exposure step's results are reused.
      if (i == 230) UserClickButton(Item(IDC_MANUAL));
      if (i == 240) UserMenuCommand(&Dlg(), ID_SPECULAR_OPAQUE);
      if (i == 300) Dlg().SendMessage(WM_CHAR, '1', 1);
      if (i == 330) UserMenuCommand(&Dlg(), ID_DISPLAY_BILINEAR);
      if (i == 360) UserMenuCommand(&Dlg(), ID_DISPLAY_BACKGROUND);
      Tick();
      uint64_t hash = 1469598103934665603ull;
      for (int y = 16; y < 496; y += 3)
        for (int x = 16; x < 656; x += 3) hash = (hash ^ ClientPixel(x, y)) * 1099511628211ull;
      records.push_back({Dlg().m_exposure, g_exposureVelocity, Dlg().m_exposureSlider.GetPos(),
                         Dlg().m_exposureSlider.GetNumTics(), Text(IDC_EXPOSURE_LABEL), Status(1), hash});
    }
    return records;
  };
  const std::vector<Record> every = run(true);
  const std::vector<Record> idle = run(false);
  // The changes show in the picture (so the comparison below sees them).
  EXPECT_NE(every[239].picture, every[241].picture);
  EXPECT_NE(every[299].picture, every[301].picture);
  ASSERT_EQ(every.size(), idle.size());
  for (size_t i = 0; i < every.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::memcmp(&every[i].exposure, &idle[i].exposure, sizeof(float)), 0);
    EXPECT_EQ(std::memcmp(&every[i].velocity, &idle[i].velocity, sizeof(float)), 0);
    EXPECT_EQ(every[i].slider, idle[i].slider);
    EXPECT_EQ(every[i].tics, idle[i].tics);
    EXPECT_EQ(every[i].label, idle[i].label);
    EXPECT_EQ(every[i].status, idle[i].status);
    EXPECT_EQ(every[i].picture, idle[i].picture);
    if (HasFailure()) break;
  }
  // With a still exposure a tick draws nothing: a picture put over the view stays...
  UserClickButton(Item(IDC_MANUAL));
  Tick();
  CClientDC(&Dlg()).FillSolidRect(RECT{16, 16, 656, 496}, RGB(1, 2, 3));
  Tick();
  EXPECT_EQ(ClientPixel(300, 200), 0x010203u);
  // ...until something changes.
  Dlg().m_phi = 0.1f;
  Tick();
  EXPECT_NE(ClientPixel(300, 200), 0x010203u);
}

// The software panorama view (no device, or Direct3D off) is not rendered
// again while nothing it shows has changed.
TEST_F(DesktopTest, AnUnchangedSoftwareViewIsNotRenderedAgain) {
  ByteImage pano;
  pano.Allocate(64, 32);
  for (int row = 0; row < 32; ++row)
    for (int x = 0; x < 3 * 64; ++x) pano.m_rows[row][x] = static_cast<BYTE>(row * 7 + x);
  const std::string bmp = PathIn("soft.bmp");
  ASSERT_EQ(pano.SaveBmp(bmp.c_str()), 1);
  Backend().QueueFileDialog(bmp);
  Click(IDC_LOAD_PANORAMA);
  Dlg().m_useDirect3D = FALSE;
  Tick();
  const DWORD shown = ClientPixel(300, 200);
  CClientDC(&Dlg()).FillSolidRect(RECT{16, 16, 656, 496}, RGB(1, 2, 3));
  Tick();
  EXPECT_EQ(ClientPixel(300, 200), 0x010203u);
  Dlg().m_viewDir = Vec3(0.0f, 1.0f, 0.0f);  // the software view follows the view direction
  Tick();
  EXPECT_NE(ClientPixel(300, 200), 0x010203u);
  // A Direct3D frame drawn over it makes the next software view draw in full.
  Dlg().m_viewDir = Vec3(1.0f, 0.0f, 0.0f);
  Tick();
  EXPECT_EQ(ClientPixel(300, 200), shown);
  Dlg().m_useDirect3D = TRUE;
  Tick();
  Dlg().m_useDirect3D = FALSE;
  Tick();
  EXPECT_EQ(ClientPixel(300, 200), shown);
  EXPECT_TRUE(Messages().empty());
}

}  // namespace
