/*
 * Drives the application object through InitInstance, the framework entry and the help command.
 * The first two block in the main window, so the action that ends it is queued beforehand.
 */
#include "app/Skyvue.h"

#include <gtest/gtest.h>

#include "app/resource.h"
#include "tests/app/app_test_support.h"

namespace {

class SkyvueAppTest : public ViewerTest {};

TEST_F(SkyvueAppTest, InitInstanceRunsTheMainWindowAndReturnsFalse) {
  bool mainIsTheLiveWindow = false;
  UINT templateId = 0;
  Backend().QueueDialog([&](CDialog& live) {
    // Checked while the window is live and kept in locals, because the window no longer exists
    // once InitInstance returns.
    mainIsTheLiveWindow = AfxGetMainWnd() == &live && dynamic_cast<CSkyvueDlg*>(&live) != nullptr;
    templateId = live.GetTemplateId();
    UserMenuCommand(&live, ID_FILE_EXIT);
  });
  // FALSE tells the framework not to start its own message loop afterwards.
  EXPECT_EQ(theApp.InitInstance(), FALSE);
  EXPECT_EQ(templateId, static_cast<UINT>(IDD_SKYVUE_DIALOG));
  EXPECT_TRUE(mainIsTheLiveWindow);
  EXPECT_EQ(AfxGetMainWnd(), nullptr);  // the window object is gone with InitInstance's frame
  EXPECT_TRUE(Backend().ScriptErrors().empty());
}

TEST_F(SkyvueAppTest, TheFrameworkEntryEndsWhenTheMainWindowCloses) {
  EXPECT_EQ(AfxGetApp(), &theApp);
  Backend().QueueDialog([](CDialog& live) { UserCloseBox(&live); });
  EXPECT_EQ(AfxWinMain(), 0);
  EXPECT_EQ(Backend().PendingActions(), 0u);
  EXPECT_TRUE(std::filesystem::exists(m_logDir / "debug.txt"));
}

TEST_F(SkyvueAppTest, HelpCommandIsMapped) {
  LRESULT result = 0;
  EXPECT_TRUE(theApp.OnCmdMsg(ID_HELP, 0, &result));
}

}  // namespace
