// The main window's input handlers driven through its messages: look
// commands and keys, drags as rates, the rotation dead band, sliders, the
// display toggles and their menu marks, the field-of-view edits and the
// diffuse colour.
#include <cmath>

#include "tests/app/handler_test_support.h"

namespace {

// Kept as double so that expected angles are worked out in double and rounded to float once, as in
// 90 * kPi / 180, where a test asks for an exact match with a float member.
constexpr double kPi = 3.141592653589793;

// Adds two shorthands for raw input to the shared fixture. The tests send a message or click, let
// Tick() apply whatever runs per tick, then read the window's members, box texts and menu marks.
class InputTest : public HandlerTest {
 protected:
  // The code goes in the low word and pos in the high word, so pos has 16 bits: 40000 fits, 65536
  // would arrive as 0. The message goes straight to the window and not through the slider, so a
  // test that needs a certain slider position sets it with SetPos first.
  void Scroll(UINT message, CSliderCtrl& slider, UINT code, int pos = 0) {
    Dlg().SendMessage(message, MAKEWPARAM(code, pos), reinterpret_cast<LPARAM>(slider.GetSafeHwnd()));
  }
  void Mouse(UINT message, int x, int y) { UserMouse(&Dlg(), message, 0, CPoint(x, y)); }
};

// The expected angle is built by the same ten float additions the clicks cause, which is what
// allows the exact comparison. Rounding may set the sum slightly apart from fovX itself, hence the
// tolerance on the second check.
TEST_F(InputTest, TenRightClicksTurnThetaByTheHorizontalFieldOfView) {
  const float fovX = Dlg().m_fovX;
  float expected = 0.0f;
  for (int i = 0; i < 10; ++i) {
    Click(IDC_LOOK_RIGHT);
    expected += fovX / 10.0f;
  }
  EXPECT_EQ(Dlg().m_theta, expected);
  EXPECT_NEAR(Dlg().m_theta, fovX, 1e-6);
  EXPECT_EQ(Dlg().m_phi, 0.0f);
  // The direction follows the angles and Redraw rewrote the Theta box.
  EXPECT_NEAR(Dlg().m_viewDir.x, std::cos(fovX), 1e-6);
  EXPECT_NEAR(Dlg().m_viewDir.y, std::sin(fovX), 1e-6);
  // Ten tenths make one whole field of view, so this is also the starting m_fovX in degrees, about
  // 1.496 radians.
  EXPECT_EQ(Text(IDC_THETA), "85.71");
  EXPECT_EQ(Text(IDC_PHI), "0.00");
}

// Both angles start away from zero, so a command that resets or disturbs the other axis is
// noticed. 0.25 and -0.125 are exact in binary and add no rounding of their own.
TEST_F(InputTest, EachLookCommandStepsATenthAndWithShiftAHundredth) {
  struct Case {
    int id;
    bool shift;
    float dTheta;  // in units of fovX
    float dPhi;    // in units of fovY
  };
  const Case cases[] = {
      {IDC_LOOK_RIGHT, false, 0.1f, 0},  {IDC_LOOK_RIGHT, true, 0.01f, 0}, {IDC_LOOK_LEFT, false, -0.1f, 0},
      {IDC_LOOK_LEFT, true, -0.01f, 0},  {IDC_LOOK_UP, false, 0, 0.1f},    {IDC_LOOK_UP, true, 0, 0.01f},
      {IDC_LOOK_DOWN, false, 0, -0.1f},  {IDC_LOOK_DOWN, true, 0, -0.01f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.id << (c.shift ? " with Shift" : ""));
    Dlg().m_theta = 0.25f;
    Dlg().m_phi = -0.125f;
    Backend().SetKeyDown(VK_SHIFT, c.shift);
    Click(c.id);
    const float d = c.shift ? 100.0f : 10.0f;
    // Only the sign of dTheta and dPhi picks the branch; the step size comes from d. The step is
    // written as a division because multiplying by 0.1f can round differently and miss the exact
    // match.
    const float theta = c.dTheta > 0 ? 0.25f + Dlg().m_fovX / d : c.dTheta < 0 ? 0.25f - Dlg().m_fovX / d : 0.25f;
    const float phi = c.dPhi > 0 ? -0.125f + Dlg().m_fovY / d : c.dPhi < 0 ? -0.125f - Dlg().m_fovY / d : -0.125f;
    EXPECT_EQ(Dlg().m_theta, theta);
    EXPECT_EQ(Dlg().m_phi, phi);
    EXPECT_NEAR(Dlg().m_viewDir.z, std::sin(phi), 1e-6);
  }
  // The last case leaves Shift held down in the backend, so it is released here.
  Backend().SetKeyDown(VK_SHIFT, false);
}

TEST_F(InputTest, ArrowKeysRunTheLookCommandsWhenTheWindowHasTheFocus) {
  struct Case {
    UINT key;
    float theta;
    float phi;
  };
  const float fx = Dlg().m_fovX / 10.0f, fy = Dlg().m_fovY / 10.0f;
  const Case cases[] = {{VK_RIGHT, fx, 0}, {VK_LEFT, -fx, 0}, {VK_UP, 0, fy}, {VK_DOWN, 0, -fy}};
  // A click on the picture area gives the window the focus (and ends its own drag).
  Mouse(WM_LBUTTONDOWN, 300, 200);
  // No Tick() runs between press and release and the point is the same, so the click moves the
  // focus without turning the view.
  Mouse(WM_LBUTTONUP, 300, 200);
  // Keys go to the focused window. Without this focus the arrows would drive the exposure slider,
  // as the next test shows, and the angle checks below would mean nothing.
  ASSERT_EQ(CWnd::GetFocus(), &Dlg());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    Dlg().m_theta = 0.0f;
    Dlg().m_phi = 0.0f;
    UserKeyDown(&Dlg(), c.key);
    EXPECT_EQ(Dlg().m_theta, c.theta);
    EXPECT_EQ(Dlg().m_phi, c.phi);
  }
  // The keys never reached the exposure slider: the mode is still Auto.
  EXPECT_EQ(Check(IDC_AUTO), BST_CHECKED);
  EXPECT_EQ(Check(IDC_MANUAL), BST_UNCHECKED);
}

// The counterpart of the test above: the slider holds the focus at start, takes the key itself,
// and its movement is what switches the mode. The view angle must stay at zero.
TEST_F(InputTest, AtStartTheArrowKeysMoveTheExposureSliderAndSwitchToManual) {
  ASSERT_EQ(CWnd::GetFocus(), &Dlg().m_exposureSlider);
  UserKeyDown(&Dlg(), VK_RIGHT);
  EXPECT_EQ(Dlg().m_theta, 0.0f);
  EXPECT_GT(Dlg().m_exposureSlider.GetPos(), 0);
  EXPECT_EQ(Check(IDC_MANUAL), BST_CHECKED);
  EXPECT_EQ(Check(IDC_AUTO), BST_UNCHECKED);
}

// The characters act as the message arrives, with no Tick() needed: '1' adds 5, '2' takes 5 away
// and '3' stands for a character without a meaning.
TEST_F(InputTest, CharactersOneAndTwoTurnTheObjectsByFiveAtOnce) {
  Dlg().SendMessage(WM_CHAR, '1', 0);
  EXPECT_EQ(Dlg().m_rotation, 5.0f);
  Dlg().SendMessage(WM_CHAR, '1', 0);
  EXPECT_EQ(Dlg().m_rotation, 10.0f);
  Dlg().SendMessage(WM_CHAR, '2', 0);
  EXPECT_EQ(Dlg().m_rotation, 5.0f);
  Dlg().SendMessage(WM_CHAR, '3', 0);
  EXPECT_EQ(Dlg().m_rotation, 5.0f);
}

// The zoom multiplies tan(fov / 2) by 0.9997 to the power of the vertical offset in pixels, once
// per tick. Both axes share the factor, so the ratio of the two tangents, and with it the
// picture's proportions, stays the same; scaling the angles themselves would change it.
TEST_F(InputTest, ZoomDragScalesBothHalfAngleTangentsEveryTick) {
  Dlg().m_useDirect3D = FALSE;  // nothing to draw: only the state is under test
  const float fovX0 = Dlg().m_fovX, fovY0 = Dlg().m_fovY;
  Mouse(WM_RBUTTONDOWN, 200, 100);
  EXPECT_TRUE(Dlg().m_rightDragging);
  EXPECT_EQ(CWnd::GetCapture(), &Dlg());
  Mouse(WM_MOUSEMOVE, 200, 100);  // at the anchor's height: no zoom
  Tick();
  EXPECT_EQ(Dlg().m_fovX, fovX0);
  EXPECT_EQ(Dlg().m_fovY, fovY0);

  // The 50 px sideways play no part. The mouse then rests while the ticks repeat the factor:
  // 0.9704 per tick, so about 0.914 of the starting tangent is left after three.
  Mouse(WM_MOUSEMOVE, 250, 200);  // 100 px below: zoom in at a constant rate
  const double k = std::pow(0.9997, 100);
  EXPECT_NEAR(k, 0.9704, 1e-4);
  double tx = std::tan(fovX0 / 2.0), ty = std::tan(fovY0 / 2.0);
  for (int tick = 1; tick <= 3; ++tick) {
    SCOPED_TRACE(tick);
    Tick();
    tx *= k;
    ty *= k;
    // Each tick rounds the angle to float; three roundings stay within 1e-6.
    EXPECT_NEAR(std::tan(Dlg().m_fovX / 2.0), tx, 1e-6);
    EXPECT_NEAR(std::tan(Dlg().m_fovY / 2.0), ty, 1e-6);
  }
  CString text;
  text.Format("%0.2f", Dlg().m_fovX * 180.0 / kPi);
  EXPECT_EQ(Text(IDC_FOVX), text.Str());
  text.Format("%0.2f", Dlg().m_fovY * 180.0 / kPi);
  EXPECT_EQ(Text(IDC_FOVY), text.Str());
  EXPECT_EQ(g_updatingFovText, 0);

  Mouse(WM_RBUTTONUP, 250, 200);
  EXPECT_FALSE(Dlg().m_rightDragging);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // Taken after the release, so the next tick shows that the zoom has really stopped.
  const float after = Dlg().m_fovX;
  Tick();
  EXPECT_EQ(Dlg().m_fovX, after);
}

// Each tick adds 0.0003 radians per pixel of offset from the press point. Screen y grows
// downwards, so phi takes the negated offset: 10 px right and 5 px up give 0.003 and 0.0015 per
// tick, or 0.006 and 0.003 after two.
TEST_F(InputTest, LookDragTurnsByTheOffsetFromTheAnchorEveryTick) {
  Dlg().m_useDirect3D = FALSE;
  Mouse(WM_LBUTTONDOWN, 100, 100);
  EXPECT_TRUE(Dlg().m_leftDragging);
  EXPECT_EQ(CWnd::GetCapture(), &Dlg());
  Mouse(WM_MOUSEMOVE, 110, 95);  // 10 right, 5 up
  EXPECT_EQ(Dlg().m_mousePos, CPoint(110, 95));
  float theta = 0.0f, phi = 0.0f;
  for (int tick = 0; tick < 2; ++tick) {
    Tick();
    // The sum is formed in double and rounded to float on every tick. Rounding only once at the
    // end could differ in the last bit and fail the exact comparison.
    theta = static_cast<float>(theta + 10 * 0.0003);
    phi = static_cast<float>(phi - (-5) * 0.0003);
  }
  EXPECT_EQ(Dlg().m_theta, theta);
  EXPECT_EQ(Dlg().m_phi, phi);
  EXPECT_NEAR(Dlg().m_theta, 0.006, 1e-7);
  EXPECT_NEAR(Dlg().m_phi, 0.003, 1e-7);
  Mouse(WM_LBUTTONUP, 110, 95);
  EXPECT_FALSE(Dlg().m_leftDragging);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  Tick();
  EXPECT_EQ(Dlg().m_theta, theta);
}

// A release outside the client area also ends the look drag: otherwise the
// view would keep turning with no button held.
TEST_F(InputTest, ReleaseOutsideTheClientAreaEndsTheLookDrag) {
  Dlg().m_useDirect3D = FALSE;
  Mouse(WM_LBUTTONDOWN, 100, 100);
  Mouse(WM_MOUSEMOVE, 130, 100);
  Mouse(WM_LBUTTONUP, -40, 5000);  // captured, so it arrives although outside
  EXPECT_FALSE(Dlg().m_leftDragging);
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  // No tick ran during the drag, so theta is still zero; a drag left alive would add 30 * 0.0003 =
  // 0.009 here.
  Tick();
  EXPECT_EQ(Dlg().m_theta, 0.0f);
}

// Outside the band the rate is (pos - 32767) * 0.000002 per tick: 33300 gives 533 * 0.000002 =
// 0.001066. Positions 32001 to 33299 give nothing, while 32000 and 33300 already turn. The band is
// not centred on 32767, so both edges are tested on either side.
TEST_F(InputTest, RotationSliderTurnsOutsideTheDeadBandOnly) {
  Dlg().m_useDirect3D = FALSE;
  struct Case {
    int pos;
    double perTick;
  };
  const Case cases[] = {{32000, -0.001534}, {33300, 0.001066}, {32001, 0.0},    {33299, 0.0},
                        {32767, 0.0},       {0, -0.065534},    {65536, 0.065538}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    Dlg().m_rotation = 0.0f;
    Dlg().m_rotationSlider.SetPos(c.pos);
    Tick();
    // The tolerance is a quarter of what one slider step contributes, so a centre that is off by
    // one would fail.
    EXPECT_NEAR(Dlg().m_rotation, c.perTick, 5e-7);
    Tick();
    EXPECT_NEAR(Dlg().m_rotation, 2 * c.perTick, 1e-6);
  }
}

// Every round starts again from Auto with a stale label, so each code is judged alone. The label
// serves as the sign that a frame was drawn, and codes 6 to 8 must leave both radios and label
// untouched.
TEST_F(InputTest, ExposureSliderCodesZeroToFiveSwitchToManualAndDraw) {
  for (UINT code = 0; code <= 8; ++code) {
    SCOPED_TRACE(code);
    Dlg().m_autoRadio.SetCheck(BST_CHECKED);
    Dlg().m_manualRadio.SetCheck(BST_UNCHECKED);
    Dlg().m_sineWaveRadio.SetCheck(BST_CHECKED);  // to see it cleared
    Dlg().m_exposureLabel.SetWindowText("stale");
    Scroll(WM_HSCROLL, Dlg().m_exposureSlider, code, 40000);
    const bool acts = code <= 5;
    EXPECT_EQ(Check(IDC_MANUAL), acts ? BST_CHECKED : BST_UNCHECKED);
    EXPECT_EQ(Check(IDC_AUTO), acts ? BST_UNCHECKED : BST_CHECKED);
    EXPECT_EQ(Check(IDC_SINE_WAVE), acts ? BST_UNCHECKED : BST_CHECKED);
    // One frame drawn: the frame renderer rewrote the label.
    EXPECT_EQ(Text(IDC_EXPOSURE_LABEL) != "stale", acts);
  }
  EXPECT_TRUE(Messages().empty());
}

// The label shows (pos / 65536) to the power 2.2: full scale gives 1.0000 and 16384, a quarter,
// gives 0.0474. Horizontal and vertical scroll messages must behave alike.
TEST_F(InputTest, ReflectanceLabelsFollowCodesZeroToFiveOnly) {
  for (UINT message : {WM_HSCROLL, WM_VSCROLL}) {
    for (UINT code = 0; code <= 8; ++code) {
      SCOPED_TRACE(testing::Message() << (message == WM_HSCROLL ? "H " : "V ") << code);
      Dlg().m_specReflLabel.SetWindowText("stale");
      Dlg().m_diffReflLabel.SetWindowText("stale");
      Dlg().m_specReflSlider.SetPos(65536);
      Dlg().m_diffReflSlider.SetPos(16384);
      // Either slider rewrites both labels.
      Scroll(message, code % 2 ? Dlg().m_specReflSlider : Dlg().m_diffReflSlider, code);
      const bool acts = code <= 5;
      EXPECT_EQ(Text(IDC_SPEC_REFL_LABEL), acts ? "1.0000" : "stale");
      EXPECT_EQ(Text(IDC_DIFF_REFL_LABEL), acts ? "0.0474" : "stale");  // 0.25^2.2
    }
  }
}

// Two check boxes hold three states: no teapot, an opaque one, a transparent one. The last step
// goes from transparent back to opaque, which must also clear the transparent box.
TEST_F(InputTest, SpecularTeapotCommandsFormARadioGroup) {
  struct Step {
    UINT command;
    int teapot;
    int transparent;
    UINT checkedItem;
  };
  const Step steps[] = {{ID_SPECULAR_OPAQUE, BST_CHECKED, BST_UNCHECKED, 1},
                        {ID_SPECULAR_INVISIBLE, BST_UNCHECKED, BST_UNCHECKED, 0},
                        {ID_SPECULAR_TRANSPARENT, BST_CHECKED, BST_CHECKED, 2},
                        {ID_SPECULAR_OPAQUE, BST_CHECKED, BST_UNCHECKED, 1}};
  CMenu* popup = DisplayMenu()->GetSubMenu(1);
  ASSERT_NE(popup, nullptr);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.command);
    ASSERT_TRUE(UserMenuCommand(&Dlg(), s.command));
    EXPECT_EQ(Check(IDC_DISPLAY_SPEC_TEAPOT), s.teapot);
    EXPECT_EQ(Check(IDC_TRANSPARENT), s.transparent);
    // Checking all three items, not just the chosen one, catches an old mark that was left behind.
    for (UINT item = 0; item < 3; ++item) EXPECT_EQ(MenuChecked(popup, item), item == s.checkedItem) << item;
  }
}

// Each command flips its filter between 1 and 2, and the mark is shown for 2. The first two
// assertions fix the starting marks, since the later results are relative to them.
TEST_F(InputTest, MipMapAndBilinearMenuItemsToggleTheFiltersAndTheirMarks) {
  ASSERT_TRUE(MenuChecked(DisplayMenu(), 5));
  ASSERT_FALSE(MenuChecked(DisplayMenu(), 6));
  ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_DISPLAY_MIPMAP));
  EXPECT_EQ(g_mipFilter, 1);
  EXPECT_FALSE(MenuChecked(DisplayMenu(), 5));
  ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_DISPLAY_MIPMAP));
  EXPECT_EQ(g_mipFilter, 2);
  EXPECT_TRUE(MenuChecked(DisplayMenu(), 5));

  ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_DISPLAY_BILINEAR));
  EXPECT_EQ(g_texFilter, 2);
  EXPECT_TRUE(MenuChecked(DisplayMenu(), 6));
  ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_DISPLAY_BILINEAR));
  EXPECT_EQ(g_texFilter, 1);
  EXPECT_FALSE(MenuChecked(DisplayMenu(), 6));
  // The menu leaves the hidden check boxes alone.
  EXPECT_EQ(Check(IDC_NO_MIPMAP), BST_UNCHECKED);
  EXPECT_EQ(Check(IDC_BILINEAR), BST_UNCHECKED);
}

// The boxes change the same two globals as the menu commands, yet the menu marks keep their
// starting state throughout.
TEST_F(InputTest, FilterCheckBoxesToggleTheFiltersWithoutTheMenu) {
  Click(IDC_NO_MIPMAP);
  EXPECT_EQ(g_mipFilter, 1);
  Click(IDC_BILINEAR);
  EXPECT_EQ(g_texFilter, 2);
  EXPECT_TRUE(MenuChecked(DisplayMenu(), 5));
  EXPECT_FALSE(MenuChecked(DisplayMenu(), 6));
  Click(IDC_NO_MIPMAP);
  Click(IDC_BILINEAR);
  EXPECT_EQ(g_mipFilter, 2);
  EXPECT_EQ(g_texFilter, 1);
  g_mipFilter = 7;  // anything but 1 becomes 1
  Click(IDC_NO_MIPMAP);
  EXPECT_EQ(g_mipFilter, 1);
}

// Two rounds per command try both directions and bring the box back to where it began. The
// positions skip 1 because the specular submenu sits there.
TEST_F(InputTest, DisplayTogglesFlipTheirCheckBoxAndTheMarkAtTheirPosition) {
  struct Case {
    UINT command;
    int checkId;
    UINT position;
  };
  const Case cases[] = {{ID_DISPLAY_BACKGROUND, IDC_DISPLAY_BACKGROUND, 0},
                        {ID_DISPLAY_DIFFUSE_TEAPOT, IDC_DISPLAY_DIFFUSE_TEAPOT, 2},
                        {ID_DISPLAY_MONOLITH, IDC_DISPLAY_MONOLITH, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    const int before = Check(c.checkId);
    for (int round = 0; round < 2; ++round) {
      const int was = Check(c.checkId);
      ASSERT_TRUE(UserMenuCommand(&Dlg(), c.command));
      EXPECT_EQ(Check(c.checkId), was ? BST_UNCHECKED : BST_CHECKED);
      EXPECT_EQ(MenuChecked(DisplayMenu(), c.position), was == BST_UNCHECKED);
    }
    EXPECT_EQ(Check(c.checkId), before);
  }
  // The mark follows the old state of the box, not the old mark.
  Dlg().m_monolithCheck.SetCheck(BST_CHECKED);
  ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_DISPLAY_MONOLITH));
  EXPECT_EQ(Check(IDC_DISPLAY_MONOLITH), BST_UNCHECKED);
  EXPECT_FALSE(MenuChecked(DisplayMenu(), 3));
}

TEST_F(InputTest, DisplayCheckBoxesToggleAndDrawOneFrame) {
  for (int id : {IDC_TRANSPARENT, IDC_DISPLAY_BACKGROUND, IDC_DISPLAY_SPEC_TEAPOT, IDC_DISPLAY_DIFFUSE_TEAPOT,
                 IDC_SPHERE_SHAPE}) {
    SCOPED_TRACE(id);
    const int before = Check(id);
    Dlg().m_exposureLabel.SetWindowText("stale");
    Click(id);
    // For the sphere box only the drawn frame is checked, not a change of its state.
    if (id != IDC_SPHERE_SHAPE) {
      EXPECT_NE(Check(id), before);
    }
    EXPECT_NE(Text(IDC_EXPOSURE_LABEL), "stale");
  }
  Dlg().m_exposureLabel.SetWindowText("stale");
  // The popup box is the contrast: clicking it draws no frame at once, so the label stays stale.
  Click(IDC_WINDOW_POPUP);
  EXPECT_EQ(Text(IDC_EXPOSURE_LABEL), "stale");
}

// With square pixels the other axis follows tan(fov / 2) scaled by the 320 x 240 proportions: 90
// degrees gives 2 atan(1 * 240 / 320) = 73.74. The box being typed in must keep the user's own
// text.
TEST_F(InputTest, TypingNinetyIntoTheXEditSetsTheYEditWithoutEcho) {
  UserTypeText(Item(IDC_FOVX), "90");
  EXPECT_EQ(Dlg().m_fovX, static_cast<float>(90 * kPi / 180.0));
  EXPECT_EQ(Text(IDC_FOVY), "73.74");
  EXPECT_NEAR(Dlg().m_fovY, 2 * std::atan(240.0 / 320.0), 1e-6);
  EXPECT_EQ(Text(IDC_FOVX), "90");  // not rewritten as "90.00"
  EXPECT_EQ(g_updatingFovText, 0);

  UserTypeText(Item(IDC_FOVY), "60");
  EXPECT_EQ(Dlg().m_fovY, static_cast<float>(60 * kPi / 180.0));
  EXPECT_EQ(Text(IDC_FOVX), "75.18");  // 2 atan(tan 30° · 320/240)
  EXPECT_EQ(Text(IDC_FOVY), "60");

  // Text that is not a number counts as 0, and the other axis follows it to 0. The
  // unchecked-aspect step below relies on that zero to show that m_fovY no longer moves.
  UserTypeText(Item(IDC_FOVX), "abc");
  EXPECT_EQ(Dlg().m_fovX, 0.0f);
  EXPECT_EQ(Text(IDC_FOVY), "0.00");
  EXPECT_TRUE(Messages().empty());

  Click(IDC_SQUARE_ASPECT);  // unchecked: the other axis stays
  ASSERT_EQ(Check(IDC_SQUARE_ASPECT), BST_UNCHECKED);
  UserTypeText(Item(IDC_FOVX), "45");
  EXPECT_EQ(Dlg().m_fovY, 0.0f);
  EXPECT_EQ(Text(IDC_FOVY), "0.00");
}

// OK without a change keeps the colour: the dialog opens on what was chosen
// before, for every 8-bit value of a channel.
TEST_F(InputTest, DiffuseColourDialogOpensOnTheCurrentColour) {
  // The channels take different values so that a swap shows: v = 50 gives red 50, green 205, blue
  // 25.
  for (int v = 0; v < 256; v += 5) {
    SCOPED_TRACE(v);
    const COLORREF chosen = RGB(static_cast<BYTE>(v), static_cast<BYTE>(255 - v), static_cast<BYTE>(v / 2));
    Backend().QueueColor(chosen);
    Notify(IDC_DIFFUSE_COLOR);
    const Vec3 before = Dlg().m_diffuseColor;
    // The first dialog has been recorded by now, so the same colour is queued again, which plays
    // the part of pressing OK without a change.
    Backend().QueueColor(Backend().ColorDialogs().size() ? chosen : 0);
    Notify(IDC_DIFFUSE_COLOR);
    // The stored linear value must convert back to exactly the same 8-bit channels, or the colour
    // would drift each time the dialog is opened.
    EXPECT_EQ(Backend().ColorDialogs().back().initial, chosen);
    EXPECT_EQ(Dlg().m_diffuseColor.x, before.x);
    EXPECT_EQ(Dlg().m_diffuseColor.y, before.y);
    EXPECT_EQ(Dlg().m_diffuseColor.z, before.z);
  }
}

TEST_F(InputTest, DiffuseColourIsLinearisedAndCancelKeepsIt) {
  Backend().QueueColor(RGB(255, 128, 0));
  Notify(IDC_DIFFUSE_COLOR);
  ASSERT_EQ(Backend().ColorDialogs().size(), 1u);
  // It opens on the current colour, white at start.
  EXPECT_EQ(Backend().ColorDialogs()[0].initial, RGB(255, 255, 255));
  EXPECT_EQ(Backend().ColorDialogs()[0].flags, static_cast<DWORD>(CC_RGBINIT));
  EXPECT_EQ(Dlg().m_diffuseColor.x, 1.0f);
  // The expected value repeats the float division and the exponent 2.2f widened to double; a plain
  // 2.2 is a slightly different number and could break the exact match.
  EXPECT_EQ(Dlg().m_diffuseColor.y, static_cast<float>(std::pow(128 / 255.0f, static_cast<double>(2.2f))));
  EXPECT_NEAR(Dlg().m_diffuseColor.y, 0.2195197, 1e-6);
  EXPECT_EQ(Dlg().m_diffuseColor.z, 0.0f);

  Backend().QueueColor(RGB(0, 0, 51));  // blue sits in the third byte
  ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_FILE_DIFFUSE_COLOR));
  EXPECT_EQ(Dlg().m_diffuseColor.x, 0.0f);
  // 51 / 255 is 0.2, which makes the expected power easy to state.
  EXPECT_NEAR(Dlg().m_diffuseColor.z, std::pow(0.2, 2.2), 1e-6);

  const Vec3 kept = Dlg().m_diffuseColor;
  Backend().QueueColorCancel();
  ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_FILE_DIFFUSE_COLOR));
  EXPECT_EQ(Dlg().m_diffuseColor.x, kept.x);
  EXPECT_EQ(Dlg().m_diffuseColor.y, kept.y);
  EXPECT_EQ(Dlg().m_diffuseColor.z, kept.z);
  EXPECT_TRUE(Backend().ScriptErrors().empty());
}

TEST_F(InputTest, ExitDestroysTheWindowAndAboutRunsTheAboutDialog) {
  // The reply is queued before the command because the dialog is modal: it closes itself from
  // inside the callback.
  Backend().QueueDialog([](CDialog& about) { about.EndDialog(IDOK); });
  ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_HELP_ABOUT));
  EXPECT_EQ(Backend().DialogsRun(), (std::vector<UINT>{IDD_ABOUTBOX}));
  EXPECT_NE(Dlg().GetSafeHwnd(), nullptr);
  // Exit comes last because it destroys the window that the other steps need.
  ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_FILE_EXIT));
  EXPECT_EQ(Dlg().GetSafeHwnd(), nullptr);
}

}  // namespace
