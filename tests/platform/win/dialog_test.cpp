/*
 * Runs dialogs modally and modelessly without a user. For a modal run the test queues a callback,
 * and DoModal creates the window, hands the live dialog to the callback and destroys the window
 * before it returns. The callback has to end the dialog itself; otherwise the result is IDCANCEL
 * and a script error. Tests of Create skip the script and destroy the window on their own.
 */
#include "platform/win/dialog.h"

#include <gtest/gtest.h>

#include "platform/win/user_input.h"
#include "tests/platform/win/test_dialog.h"

namespace {

using DialogTest = TestResourcesTest;

TEST_F(DialogTest, ScriptedActionWorksTheLiveDialogAndPressesOk) {
  CTestDlg dlg;
  bool bound = false;
  Backend().QueueDialog([&](CDialog& live) {
    // The cast holds because the dialog opened by this action is the CTestDlg above.
    auto& d = static_cast<CTestDlg&>(live);
    // Checked here and kept in a flag, because the bindings no longer exist once DoModal has
    // returned.
    bound = d.GetDlgItem(kTextEdit) == &d.m_textEdit && d.m_initialised;
    UserTypeText(&d.m_textEdit, "42");
    UserClickButton(d.GetDlgItem(kGoButton));
    live.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  });
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_TRUE(bound);
  EXPECT_EQ(dlg.m_log, (std::vector<std::string>{"change 42", "go"}));
  EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);  // the window is gone once DoModal returns
  EXPECT_EQ(dlg.m_textEdit.GetSafeHwnd(), nullptr);
  EXPECT_EQ(Backend().DialogsRun(), std::vector<UINT>{kTestDialogId});
  EXPECT_TRUE(Backend().ScriptErrors().empty());
}

TEST_F(DialogTest, UnscriptedOrUnfinishedDialogsEndWithCancelAndAreReported) {
  CTestDlg first;
  EXPECT_EQ(first.DoModal(), IDCANCEL);
  CTestDlg second;
  // The action runs but does not end the dialog, which is reported differently from having no
  // action at all.
  Backend().QueueDialog([](CDialog&) {});
  EXPECT_EQ(second.DoModal(), IDCANCEL);
  ASSERT_EQ(Backend().ScriptErrors().size(), 2u);
  EXPECT_EQ(Backend().ScriptErrors()[0], "dialog 500 opened, but the script had nothing next");
  EXPECT_EQ(Backend().ScriptErrors()[1], "dialog 500 was left open by its script action");
}

TEST_F(DialogTest, DestroyWindowEndsTheModalLoopWithMinusOne) {
  CTestDlg dlg;
  // Destroying the window counts as an ending, so there is no script error, but the result is -1
  // rather than IDCANCEL.
  Backend().QueueDialog([](CDialog& live) { live.DestroyWindow(); });
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_TRUE(Backend().ScriptErrors().empty());
}

TEST_F(DialogTest, MissingTemplateFailsWithoutAWindow) {
  CDialog dlg(9999);
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_FALSE(dlg.Create(9999));
  EXPECT_EQ(dlg.GetSafeHwnd(), nullptr);
}

TEST_F(DialogTest, NestedModalDialogsKeepTheOuterTimersTicking) {
  CTestDlg outer;
  CTestDlg inner;
  Backend().QueueDialog([&](CDialog& live) {
    live.SetTimer(1, 16, nullptr);
    // Runs inside the outer dialog's action and takes the second queued action, so the order of
    // the two QueueDialog calls matters.
    EXPECT_EQ(inner.DoModal(), IDCANCEL);
    UserKeyPress(&live, VK_ESCAPE);
  });
  Backend().QueueDialog([&](CDialog& live) {
    // Names the outer dialog although the inner one is live, so the tick lands in the outer log.
    EXPECT_TRUE(Backend().FireTimer(outer, 1));  // a tick while the inner dialog is open
    UserKeyPress(&live, VK_ESCAPE);
  });
  EXPECT_EQ(outer.DoModal(), IDCANCEL);
  EXPECT_EQ(outer.m_log, std::vector<std::string>{"timer 1"});
  EXPECT_EQ(Backend().PendingActions(), 0u);
}

TEST_F(DialogTest, DataExchangeBindsOnceAndDefaultOwnersReturnAfterwards) {
  CTestDlg dlg;
  ASSERT_TRUE(dlg.Create(kTestDialogId));
  EXPECT_EQ(dlg.GetDlgItem(kSlider), &dlg.m_slider);
  EXPECT_TRUE(dlg.UpdateData(TRUE));  // a second exchange keeps the same binding
  EXPECT_EQ(dlg.GetDlgItem(kSlider), &dlg.m_slider);
  {
    CSliderCtrl other;
    // The control is bound even when the exchange direction is FALSE.
    CDataExchange dx(&dlg, FALSE);
    DDX_Control(&dx, kVertSlider, other);
    EXPECT_EQ(dlg.GetDlgItem(kVertSlider), &other);
  }
  // The member went first; the control is reachable through its default object again.
  CWnd* vert = dlg.GetDlgItem(kVertSlider);
  ASSERT_NE(vert, nullptr);
  EXPECT_NE(dynamic_cast<CSliderCtrl*>(vert), nullptr);
  dlg.DestroyWindow();
}

TEST_F(DialogTest, DefaultIdIsTheTemplatesDefaultPushButton) {
  CTestDlg dlg;
  ASSERT_TRUE(dlg.Create(kTestDialogId));
  // The id comes from the template's default button, not from IDOK.
  EXPECT_EQ(dlg.GetDefID(), static_cast<UINT>(kGoButton));
  dlg.DestroyWindow();
}

}  // namespace
