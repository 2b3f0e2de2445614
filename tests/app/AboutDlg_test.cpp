/*
 * Runs the about box modally under a queued script that plays the user, then creates it modeless
 * to measure its client area.
 */
#include "app/AboutDlg.h"

#include <gtest/gtest.h>

#include "app/resource.h"
#include "tests/app/app_test_support.h"

namespace {

class AboutDlgTest : public ViewerTest {};

TEST_F(AboutDlgTest, ShowsTheIconAndClosesOnlyWithOk) {
  CAboutDlg about;
  // Queued before DoModal, which blocks until the script's click on OK ends the dialog.
  Backend().QueueDialog([](CDialog& live) {
    CWnd* icon = live.ChildWindowFromPoint(CPoint(10, 10));
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(static_cast<CStatic*>(icon)->GetIcon(), theApp.LoadIcon(IDR_MAINFRAME));
    UserClickButton(live.GetDlgItem(IDC_WEB_ADDRESS));  // the web address does nothing
    EXPECT_FALSE(static_cast<CDialog&>(live).IsModalEnded());
    UserClickButton(live.GetDlgItem(IDOK));
  });
  EXPECT_EQ(about.DoModal(), IDOK);
  EXPECT_TRUE(Backend().ScriptErrors().empty());
}

TEST_F(AboutDlgTest, IsAHalfThreeHundredThirtyPixelWideWindow) {
  CAboutDlg about;
  ASSERT_TRUE(about.Create(IDD_ABOUTBOX));
  CRect client;
  about.GetClientRect(&client);
  // A horizontal dialog unit is 1.5 pixels here: 220 · 1.5 = 330.
  EXPECT_EQ(client.Width(), 330);   // 220 du
  EXPECT_EQ(client.Height(), 197);  // 121 du × 13 / 8 = 196.6
  about.DestroyWindow();
}

}  // namespace
