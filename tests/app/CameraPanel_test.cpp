// The Camera and Keyframes panel shows the main window's own controls: the
// same objects with the same IDs and state, their commands handled by the
// main window; closing gives them back where the template has them.
#include "app/CameraPanel.h"

#include <gtest/gtest.h>

#include "tests/app/handler_test_support.h"

namespace {

class CameraPanelTest : public HandlerTest {
 protected:
  void CtrlKey(CWnd* wnd, UINT key) {
    Backend().SetKeyDown(VK_CONTROL, true);
    UserKeyPress(wnd, key);
    Backend().SetKeyDown(VK_CONTROL, false);
  }
  CCameraPanel& Panel() { return Dlg().m_cameraPanel; }
};

TEST_F(CameraPanelTest, CtrlKOpensThePanelWithTheWindowsOwnControls) {
  EXPECT_FALSE(Panel().IsOpen());
  CtrlKey(&Dlg(), 'K');
  ASSERT_TRUE(Panel().IsOpen());
  CString caption;
  Panel().GetWindowText(caption);
  EXPECT_STREQ(caption, "Camera and Keyframes");
  EXPECT_FALSE(Panel().State()->modal);
  for (const CCameraPanel::Place& place : CCameraPanel::Places()) {
    SCOPED_TRACE(place.id);
    CWnd* control = Panel().GetDlgItem(place.id);
    ASSERT_NE(control, nullptr);
    EXPECT_TRUE(control->IsWindowVisible());
    EXPECT_EQ(control->State()->parent, Panel().State());
  }
  // The very members of the main window.
  EXPECT_EQ(Panel().GetDlgItem(IDC_THETA), &Dlg().m_thetaEdit);
  EXPECT_EQ(Panel().GetDlgItem(IDC_KEYFRAME_COUNT), &Dlg().m_keyframeCountLabel);

  // Typing in its Theta edit is typing in edit 1012; its Add button is 1025.
  UserTypeText(Panel().GetDlgItem(IDC_THETA), "45");
  EXPECT_EQ(Dlg().m_thetaEdit.GetWindowTextLength(), 2);
  UserClickButton(Panel().GetDlgItem(IDC_KEYFRAME_ADD));
  EXPECT_EQ(Dlg().m_keyframes.GetSize(), 1);
  CString count;
  Panel().GetDlgItem(IDC_KEYFRAME_COUNT)->GetWindowText(count);
  EXPECT_STREQ(count, "/ 1");
  // The field-of-view edits keep their pair, and what handlers write shows there.
  UserTypeText(Panel().GetDlgItem(IDC_FOVX), "90");
  CString fovY;
  Panel().GetDlgItem(IDC_FOVY)->GetWindowText(fovY);
  EXPECT_STREQ(fovY, "73.74");
  Dlg().m_theta = 0.5f;
  Tick();
  CString theta;
  Panel().GetDlgItem(IDC_THETA)->GetWindowText(theta);
  EXPECT_STREQ(theta, "28.65");
  // Enter in the panel clicks the default button, Redraw, of the main window.
  UserKeyPress(&Panel(), VK_RETURN);
  EXPECT_TRUE(Messages().empty());

  // Escape closes the panel (not the program) and gives the controls back.
  UserKeyPress(&Panel(), VK_ESCAPE);
  EXPECT_FALSE(Panel().IsOpen());
  EXPECT_NE(Dlg().GetSafeHwnd(), nullptr);
  for (const CCameraPanel::Place& place : CCameraPanel::Places()) {
    SCOPED_TRACE(place.id);
    CWnd* control = Dlg().GetDlgItem(place.id);
    ASSERT_NE(control, nullptr);
    EXPECT_FALSE(control->IsWindowVisible());
    const ControlTemplate* t = nullptr;
    for (size_t i = 0; i < kMainDialogTemplate.controlCount; ++i)
      if (kMainDialogTemplate.controls[i].id == place.id) t = &kMainDialogTemplate.controls[i];
    ASSERT_NE(t, nullptr);
    CRect rect;
    control->GetWindowRect(&rect);
    EXPECT_EQ(rect.left, DialogUnitsToPixelsX(t->x));
    EXPECT_EQ(rect.top, DialogUnitsToPixelsY(t->y));
  }
  EXPECT_EQ(theApp.GetProfileInt(kCameraPanelSection, "Open", 1), 0u);
}

TEST_F(CameraPanelTest, ShortcutsWorkInThePanelAndItsPlaceIsKept) {
  UserMenuCommand(&Dlg(), ID_ANIMATION_CAMERA_PANEL);
  ASSERT_TRUE(Panel().IsOpen());
  Panel().SetWindowPos(nullptr, 700, 40, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  // Ending the program with the panel open keeps it open for the next run.
  CtrlKey(&Panel(), 'Q');
  EXPECT_EQ(Dlg().GetSafeHwnd(), nullptr);
  EXPECT_EQ(theApp.GetProfileInt(kCameraPanelSection, "Open", 0), 1u);

  auto next = std::make_unique<CSkyvueDlg>();
  ASSERT_TRUE(next->Create(IDD_SKYVUE_DIALOG));
  EXPECT_FALSE(next->m_cameraPanel.IsOpen()) << "the panel waits for its window to be up";
  Backend().DispatchPosted();
  ASSERT_TRUE(next->m_cameraPanel.IsOpen());
  EXPECT_EQ(next->m_cameraPanel.State()->windowPos.x, 700);
  EXPECT_EQ(next->m_cameraPanel.State()->windowPos.y, 40);
  next->DestroyWindow();
  EXPECT_FALSE(next->m_cameraPanel.IsOpen());
}

}  // namespace
