/*
 * Builds main windows on the headless backend and checks their start state, log, controls, menus,
 * timer, painting and ways of ending. A test that only needs an initialised window calls Create
 * and destroys it at the end. A test about how the window ends calls DoModal, which blocks, so the
 * action playing the user is queued with QueueDialog first. Results are read from the window's
 * public members, from its State(), and from globals such as g_debugLog, g_updatingFovText and
 * g_specularLayers, which outlive the window.
 */
#include "app/SkyvueDlg.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>

#include "app/resource.h"
#include "image/environment_globals.h"
#include "render/d3d7windowmfc.h"
#include "render/scene_meshes.h"
#include "tests/app/app_test_support.h"

namespace {

// Records what the window layer cannot show from outside: whether OnClose ran,
// and the guard's value while the field-of-view edits change.
class CSpySkyvueDlg : public CSkyvueDlg {
 public:
  bool m_closed = false;
  // Holds one entry per change notice from either edit, in order of arrival.
  std::vector<int> m_guardSeen;

 protected:
  // The base handler still runs, so a spy window closes just as a plain one does. The flag is set
  // first and no longer depends on what the base call does to the window.
  void OnClose() {
    m_closed = true;
    CSkyvueDlg::OnClose();
  }
  // Nothing is forwarded, so a handler the base class maps for these two edits stays silent in a
  // spy window.
  void OnFovChange() { m_guardSeen.push_back(g_updatingFovText); }
  DECLARE_MESSAGE_MAP()
};

// Lookup starts in this map and falls back to the map of CSkyvueDlg, so the spy intercepts these
// three messages and leaves the rest alone.
BEGIN_MESSAGE_MAP(CSpySkyvueDlg, CSkyvueDlg)
  ON_WM_CLOSE()
  ON_EN_CHANGE(IDC_FOVX, &CSpySkyvueDlg::OnFovChange)
  ON_EN_CHANGE(IDC_FOVY, &CSpySkyvueDlg::OnFovChange)
END_MESSAGE_MAP()

class SkyvueDlgTest : public ViewerTest {
 protected:
  std::string Text(CWnd* wnd) {
    CString text;
    wnd->GetWindowText(text);
    return text.Str();
  }
  // The cast is unchecked, so the ID must belong to a button of a window that has already been
  // created.
  int Check(CSkyvueDlg& dlg, int id) { return static_cast<CButton*>(dlg.GetDlgItem(id))->GetCheck(); }
};

// What the start values must agree on, rather than the values themselves
// (the controls' start state is held by InitialisedControlsShowTheStartState):
// the view looks along its angles with z up, its two fields of view fit the
// view area's aspect, the panorama covers the whole sphere, and nothing is
// tinted, scaled or dragging until the user acts.
TEST_F(SkyvueDlgTest, AFreshWindowsStartValuesAgreeWithEachOther) {
  CSkyvueDlg dlg;
  const double theta = dlg.m_theta, phi = dlg.m_phi;
  EXPECT_FLOAT_EQ(dlg.m_viewDir.x, static_cast<float>(std::cos(phi) * std::cos(theta)));
  EXPECT_FLOAT_EQ(dlg.m_viewDir.y, static_cast<float>(std::cos(phi) * std::sin(theta)));
  EXPECT_FLOAT_EQ(dlg.m_viewDir.z, static_cast<float>(std::sin(phi)));
  EXPECT_EQ(dlg.m_viewDir.Dot(dlg.m_viewUp), 0.0);
  EXPECT_DOUBLE_EQ(dlg.m_viewUp.LengthSquared(), 1.0);
  EXPECT_GT(dlg.m_viewUp.z, 0.0f);
  // The tangents of the half angles, not the angles, follow the aspect. For 640 x 480, 85.71
  // degrees across gives tan(42.86) = 0.928, times 0.75 is 0.696, and twice its arctangent is
  // 69.67 degrees.
  EXPECT_NEAR(std::tan(dlg.m_fovY / 2.0),
              std::tan(dlg.m_fovX / 2.0) * dlg.m_viewHeight / static_cast<double>(dlg.m_viewWidth), 1e-6);
  EXPECT_FLOAT_EQ(dlg.m_panoFovX, 2.0f * static_cast<float>(M_PI));
  EXPECT_FLOAT_EQ(dlg.m_panoFovY, static_cast<float>(M_PI));
  EXPECT_EQ(dlg.m_diffuseColor.x * dlg.m_diffuseColor.y * dlg.m_diffuseColor.z, 1.0f);
  EXPECT_EQ(dlg.m_envScale, 1.0f);
  EXPECT_FALSE(dlg.m_leftDragging || dlg.m_rightDragging);
  EXPECT_EQ(dlg.m_hIcon, theApp.LoadIcon(IDR_MAINFRAME));
  // Needed beside the line above, which would also pass if both handles were null.
  EXPECT_NE(dlg.m_hIcon, nullptr);
  EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);  // constructing makes no window
}

TEST_F(SkyvueDlgTest, EachConstructionTruncatesTheLogToItsTwoLines) {
  // The seed is longer than one line, so appending or a partial overwrite would show. The
  // temporary stream closes at the end of this statement, before the constructor opens the file.
  std::ofstream(m_logDir / "debug.txt") << "old contents\nmore\nand more\n";
  CSkyvueDlg dlg;
  ASSERT_NE(g_debugLog, nullptr);
  // The log is still open and its text may sit in the stdio buffer; without the flush the reader
  // below could find an empty file.
  std::fflush(g_debugLog);
  std::ifstream in(m_logDir / "debug.txt");
  std::stringstream all;
  all << in.rdbuf();
  EXPECT_EQ(all.str(), "Skyvue HDR debug text\nConstructor finished\n");
}

TEST_F(SkyvueDlgTest, WithoutAWritableLogDirectoryStartUpGoesOn) {
  // Replaces the temporary folder chosen by SetUp, so opening the log fails. TearDown clears the
  // pointer again.
  g_debugLogDirectory = "/nonexistent/skyvue/log/dir";
  CSkyvueDlg dlg;
  EXPECT_EQ(g_debugLog, nullptr);
  EXPECT_EQ(dlg.m_animFrames, 30);
  ASSERT_TRUE(dlg.Create(IDD_SKYVUE_DIALOG));
  EXPECT_EQ(Text(&dlg.m_fovXEdit), "85.71");
  dlg.DestroyWindow();
}

TEST_F(SkyvueDlgTest, InitialisedControlsShowTheStartState) {
  CSkyvueDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SKYVUE_DIALOG));
  EXPECT_EQ(Text(&dlg.m_fovXEdit), "85.71");
  EXPECT_EQ(Text(&dlg.m_fovYEdit), "69.67");
  // Both texts agree with (position / 65536) to the power 2.2: position 4096 gives 0.0625 and then
  // 0.0022, position 32768 gives 0.5 and then 0.2176.
  EXPECT_EQ(Text(&dlg.m_specReflLabel), "0.0022");
  EXPECT_EQ(Text(&dlg.m_diffReflLabel), "0.2176");
  // Two spaces and five decimals set this start text apart from the one a rendered frame writes,
  // such as "Exposure: 1.000000".
  EXPECT_EQ(Text(&dlg.m_exposureLabel), "Exposure:  0.00000");
  EXPECT_EQ(Text(&dlg.m_keyframeCountLabel), "/ 0");

  const int checked[] = {IDC_AUTO, IDC_SQUARE_ASPECT, IDC_DISPLAY_BACKGROUND};
  const int unchecked[] = {IDC_MANUAL, IDC_SINE_WAVE, IDC_TRANSPARENT, IDC_DISPLAY_SPEC_TEAPOT,
                           IDC_DISPLAY_MONOLITH, IDC_NO_MIPMAP, IDC_BILINEAR, IDC_DISPLAY_DIFFUSE_TEAPOT};
  for (int id : checked) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Check(dlg, id), BST_CHECKED);
  }
  for (int id : unchecked) {
    SCOPED_TRACE(id);
    EXPECT_EQ(Check(dlg, id), BST_UNCHECKED);
  }

  struct SliderCase {
    CSliderCtrl* slider;
    int pos;
  };
  const SliderCase sliders[] = {{&dlg.m_exposureSlider, 0},
                                {&dlg.m_specReflSlider, 4096},
                                {&dlg.m_diffReflSlider, 32768},
                                {&dlg.m_rotationSlider, 32767}};
  for (const SliderCase& s : sliders) {
    SCOPED_TRACE(s.slider->GetDlgCtrlID());
    EXPECT_EQ(s.slider->GetRangeMin(), 0);
    EXPECT_EQ(s.slider->GetRangeMax(), 65536);
    EXPECT_EQ(s.slider->GetPos(), s.pos);
  }
  // Ticks every 16384 over 0 to 65536 fall on 0, 16384, 32768, 49152 and 65536, hence five with
  // both ends counted.
  EXPECT_EQ(dlg.m_rotationSlider.State()->ticFreq, 16384);
  EXPECT_EQ(dlg.m_rotationSlider.GetNumTics(), 5);

  // A period of 16 ms asks for about 62 ticks a second. at() throws if timer 1 was not started,
  // which fails the test.
  EXPECT_EQ(dlg.State()->timers.at(1), 16u);
  EXPECT_EQ(dlg.GetIcon(TRUE), dlg.m_hIcon);
  EXPECT_EQ(dlg.GetIcon(FALSE), dlg.m_hIcon);
  dlg.DestroyWindow();
}

TEST_F(SkyvueDlgTest, FovEditsAreWrittenWhileTheGuardIsSet) {
  CSpySkyvueDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SKYVUE_DIALOG));
  // Each write reached its change handler at once, with the guard raised.
  EXPECT_EQ(dlg.m_guardSeen, (std::vector<int>{1, 1}));
  // The guard is a global, so a value left at 1 would outlast this window.
  EXPECT_EQ(g_updatingFovText, 0);
  dlg.DestroyWindow();
}

TEST_F(SkyvueDlgTest, DataExchangeBindsTheControlMembersInTableOrder) {
  CSkyvueDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SKYVUE_DIALOG));
  // The IDs are written as plain numbers, so a constant changed in the resource header shows up
  // here.
  const std::pair<CWnd*, int> members[] = {
      {&dlg.m_specReflLabel, 1058},      {&dlg.m_diffReflLabel, 1059},     {&dlg.m_diffReflSlider, 1057},
      {&dlg.m_diffuseTeapotCheck, 1055}, {&dlg.m_rotationSlider, 1050},    {&dlg.m_monolithCheck, 1049},
      {&dlg.m_sineWaveRadio, 1048},      {&dlg.m_manualRadio, 1047},       {&dlg.m_autoRadio, 1046},
      {&dlg.m_exposureLabel, 1045},      {&dlg.m_specTeapotCheck, 1044},   {&dlg.m_backgroundCheck, 1043},
      {&dlg.m_transparentCheck, 1042},   {&dlg.m_specReflSlider, 1041},    {&dlg.m_exposureSlider, 1040},
      {&dlg.m_sphereButton, 1034},       {&dlg.m_keyframeCountLabel, 1029}, {&dlg.m_keyframeEdit, 1020},
      {&dlg.m_squareAspectCheck, 1017},  {&dlg.m_fovYEdit, 1016},          {&dlg.m_fovXEdit, 1015},
      {&dlg.m_phiEdit, 1014},            {&dlg.m_thetaEdit, 1012},         {&dlg.m_aniFileEdit, 1003},
      {&dlg.m_panoramaFileEdit, 1001},
  };
  // A row dropped from the table fails here instead of quietly shortening the checks below.
  ASSERT_EQ(std::size(members), 25u);
  // Declaration order is address order.
  for (size_t i = 1; i < std::size(members); ++i) EXPECT_LT(members[i - 1].first, members[i].first);
  // The binding is checked both ways: the member reports its ID, and looking the ID up yields that
  // same member object, not some other wrapper for the control.
  for (const auto& [member, id] : members) {
    SCOPED_TRACE(id);
    EXPECT_EQ(member->GetDlgCtrlID(), id);
    EXPECT_EQ(dlg.GetDlgItem(id), member);
  }
  dlg.DestroyWindow();
}

TEST_F(SkyvueDlgTest, OnlyTheDesignedControlsAreVisibleAndTheDisplayEditsAreDisabled) {
  CSkyvueDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SKYVUE_DIALOG));
  // The template's nine, and the status bar and no-map hint made at run time.
  const int visible[] = {1045, 1046, 1047, 1040, 1058, 1041, 1050, 1059, 1057, IDC_STATUS_BAR, IDC_NO_MAP_HINT};
  int visibleCount = 0;
  for (auto& child : dlg.State()->children) {
    if (!child->visible) continue;
    ++visibleCount;
    // Controls with ID -1 share it, so they cannot be looked up one by one; they only enter the
    // total.
    if (child->id != -1) {
      EXPECT_NE(std::find(std::begin(visible), std::end(visible), child->id), std::end(visible));
    }
  }
  EXPECT_EQ(visibleCount, 15);  // eleven with IDs, the view frame and three labels
  EXPECT_FALSE(dlg.m_aniFileEdit.IsWindowEnabled());
  EXPECT_FALSE(dlg.m_panoramaFileEdit.IsWindowEnabled());
  EXPECT_TRUE(dlg.m_thetaEdit.IsWindowEnabled());
  EXPECT_EQ(CWnd::GetFocus(), &dlg.m_exposureSlider);
  dlg.DestroyWindow();
}

TEST_F(SkyvueDlgTest, SystemMenuEndsWithASeparatorAndTheAboutItem) {
  CSkyvueDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SKYVUE_DIALOG));
  // FALSE asks for the window's own copy of the menu. TRUE would reset it to the standard one and
  // lose the added items.
  CMenu* menu = dlg.GetSystemMenu(FALSE);
  ASSERT_NE(menu, nullptr);
  int n = menu->GetMenuItemCount();
  // Stops the test before n - 2 can become a negative position.
  ASSERT_GE(n, 2);
  // A separator has no command to be found by, so it is addressed by position; the mask drops its
  // other state bits.
  EXPECT_EQ(menu->GetMenuState(n - 2, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  EXPECT_EQ(menu->GetMenuItemID(n - 1), static_cast<UINT>(IDM_ABOUTBOX));
  CString text;
  menu->GetMenuString(n - 1, text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&About Skyvue...");
  dlg.DestroyWindow();
}

TEST_F(SkyvueDlgTest, AboutOpensFromTheSystemMenuAndFromHelp) {
  CSkyvueDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SKYVUE_DIALOG));
  std::vector<std::string> captions;
  // Runs inside the About box. The caption is read before Return closes the box, as its text is
  // gone afterwards.
  auto pressOk = [&](CDialog& about) {
    CString caption;
    about.GetWindowText(caption);
    captions.push_back(caption.Str());
    UserKeyPress(&about, VK_RETURN);  // OK is the default button
  };
  // One action is queued for each opening, since each About box holds up its caller until it is
  // closed.
  Backend().QueueDialog(pressOk);
  Backend().QueueDialog(pressOk);
  UserSystemMenu(&dlg, IDM_ABOUTBOX);
  EXPECT_TRUE(UserMenuCommand(&dlg, ID_HELP_ABOUT));
  EXPECT_EQ(Backend().DialogsRun(), (std::vector<UINT>{IDD_ABOUTBOX, IDD_ABOUTBOX}));
  EXPECT_EQ(captions, (std::vector<std::string>{"About Skyvue", "About Skyvue"}));
  EXPECT_TRUE(Backend().ScriptErrors().empty());
  // Closing the About box must not end the main window behind it.
  EXPECT_FALSE(dlg.IsModalEnded());
  dlg.DestroyWindow();
}

// Escape no longer ends the program: a stray key press would lose the
// keyframe track. The close box, Exit and Ctrl+Q do.
TEST_F(SkyvueDlgTest, OnlyTheCloseBoxRunsOnClose) {
  struct Case {
    const char* how;
    // A plain function pointer, so the lambdas capture nothing and reach the backend through
    // AfxHeadlessBackend() instead of the fixture.
    void (*act)(CDialog&);
    // What DoModal returns. Exit and Ctrl+Q give -1, the same value as when the window is
    // destroyed directly in TimerTicksArriveWhileTheModalLoopRuns.
    INT_PTR result;
    bool closed;
  };
  const Case cases[] = {
      {"close box", [](CDialog& d) { UserCloseBox(&d); }, IDCANCEL, true},
      {"Exit", [](CDialog& d) { UserMenuCommand(&d, ID_FILE_EXIT); }, -1, false},
      {"Ctrl+Q",
       [](CDialog& d) {
         AfxHeadlessBackend().SetKeyDown(VK_CONTROL, true);
         UserKeyPress(&d, 'Q');
         // The key state belongs to the shared backend, so Ctrl is let go again before the next
         // case runs.
         AfxHeadlessBackend().SetKeyDown(VK_CONTROL, false);
       },
       -1, false},
      {"Esc, then the close box",
       [](CDialog& d) {
         UserKeyPress(&d, VK_ESCAPE);
         EXPECT_FALSE(d.IsModalEnded()) << "Esc ended the program";
         EXPECT_NE(d.GetSafeHwnd(), nullptr);
         UserCloseBox(&d);
       },
       IDCANCEL, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // A new window for each case, so m_closed starts out false.
    CSpySkyvueDlg dlg;
    Backend().QueueDialog(c.act);
    EXPECT_EQ(dlg.DoModal(), c.result);
    EXPECT_EQ(dlg.m_closed, c.closed);
    EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
  }
  EXPECT_TRUE(Backend().ScriptErrors().empty());
}

TEST_F(SkyvueDlgTest, TimerTicksArriveWhileTheModalLoopRuns) {
  CSkyvueDlg dlg;
  Backend().QueueDialog([&](CDialog& live) {
    // FireTimer reports whether the window has a timer with that ID: 1 was started by
    // initialisation, 2 was not.
    EXPECT_TRUE(Backend().FireTimer(live, 1));
    EXPECT_FALSE(Backend().FireTimer(live, 2));
    live.DestroyWindow();
  });
  EXPECT_EQ(dlg.DoModal(), -1);
}

TEST_F(SkyvueDlgTest, WhileMinimisedPaintDrawsTheIconInTheMiddle) {
  CSkyvueDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SKYVUE_DIALOG));
  const PixelTarget& t = dlg.State()->client;
  auto pixel = [&](int x, int y) {
    // Pixels are four bytes with blue first; they are packed as 0x00RRGGBB to compare with the
    // icon's own values.
    const BYTE* p = t.bits + y * t.pitch + x * 4;
    return static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
  };
  {
    CClientDC dc(&dlg);
    // A near-black fill over the whole client area makes an untouched pixel (0x090909) distinct
    // from an erased one (0xF0F0F0).
    dc.FillSolidRect(RECT{0, 0, 672, 652}, RGB(9, 9, 9));
  }
  dlg.SendMessage(WM_PAINT);
  EXPECT_EQ(pixel(336, 316), 0x090909u);  // not minimised: the picture stays
  dlg.ShowWindow(SW_MINIMIZE);
  ASSERT_TRUE(dlg.IsIconic());
  dlg.SendMessage(WM_PAINT);
  // The client area is the template's 672 × 632 and the status bar's 20 rows.
  const int x0 = (672 - 32 + 1) / 2, y0 = (652 - 32 + 1) / 2;  // 320, 310
  // The icon is stored in rows of 32, so client pixel (336, 326) must equal element 16 * 32 + 16 =
  // 528, and (322, 312) element 66.
  EXPECT_EQ(pixel(x0 + 16, y0 + 16), kMainIcon.pixels[16 * 32 + 16]);
  EXPECT_EQ(pixel(x0 + 2, y0 + 2), kMainIcon.pixels[2 * 32 + 2]);
  EXPECT_EQ(pixel(x0, y0), 0xF0F0F0u);  // a transparent corner shows the erased background
  EXPECT_EQ(pixel(10, 10), 0xF0F0F0u);
  EXPECT_EQ(dlg.SendMessage(WM_QUERYDRAGICON), reinterpret_cast<LRESULT>(dlg.m_hIcon));
  dlg.DestroyWindow();
}

TEST_F(SkyvueDlgTest, OnAReadyDeviceInitialisationCreatesTheSceneResources) {
  // Without a render device no meshes can be expected, so the test is skipped, not failed.
  if (!g_renderWindow.m_ready) GTEST_SKIP() << "no render device";
  CSkyvueDlg dlg;
  ASSERT_TRUE(dlg.Create(IDD_SKYVUE_DIALOG));
  EXPECT_NE(g_specularTeapot, nullptr);
  EXPECT_NE(g_diffuseTeapot, nullptr);
  dlg.DestroyWindow();
}

TEST_F(SkyvueDlgTest, OnlyTheCloseBoxReleasesTheLayerTextures) {
  if (!g_renderWindow.m_ready) GTEST_SKIP() << "no render device";
  struct Case {
    const char* how;
    void (*act)(CDialog&);
    ULONG referencesLeft;  // ours plus the layer slot's, when it was not released
  };
  const Case cases[] = {
      {"close box", [](CDialog& d) { UserCloseBox(&d); }, 1},
      {"Exit", [](CDialog& d) { UserMenuCommand(&d, ID_FILE_EXIT); }, 2},
      {"Esc", [](CDialog& d) { UserKeyPress(&d, VK_ESCAPE); }, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    // These are passed by address and the call may adjust them, so they are set afresh for each
    // case.
    DWORD flags = 0, w = 8, h = 8, levels = 1;
    D3DX_SURFACEFORMAT format = D3DX_SF_X8R8G8B8;
    IDirectDrawSurface7* texture = nullptr;
    ASSERT_EQ(D3DXCreateCubeMapTexture(g_renderWindow.m_device, &flags, DDSCAPS2_CUBEMAP_ALLFACES, 0, &w, &h,
                                       &format, nullptr, &texture, &levels),
              S_OK);
    EXPECT_EQ(texture->AddRef(), 2u);  // one for the slot, one for this test
    // The slot takes over the reference from creation; the one added above keeps the texture alive
    // for counting after the window has gone.
    g_specularLayers[0] = texture;
    CSkyvueDlg dlg;
    Backend().QueueDialog(c.act);
    dlg.DoModal();
    // Plain assignment releases nothing. It keeps the slot from pointing at a texture that the
    // loop below destroys.
    g_specularLayers[0] = nullptr;
    // AddRef returns the count after its own increase. After the close box it goes from 1 to 2 and
    // Release brings back 1; after Exit it goes from 2 to 3 and back to 2.
    EXPECT_EQ(texture->AddRef(), c.referencesLeft + 1);
    EXPECT_EQ(texture->Release(), c.referencesLeft);
    // Drops whatever is left, one reference or two, so that the texture is gone before the next
    // case.
    while (texture->Release() > 0) {
    }
  }
}

}  // namespace
