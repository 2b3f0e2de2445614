/*
 * Sends simulated file drops to a dialog and checks the drag query functions on a hand-built drop
 * record. In the first test the message map passes the drop to a handler, which copies names and
 * point into members that the test compares. The second calls the query functions directly for
 * count, length, truncation and bad input.
 */
#include "platform/win/shellapi.h"

#include <gtest/gtest.h>

#include "platform/win/user_input.h"
#include "tests/platform/win/test_dialog.h"

namespace {

class CDropDlg : public CTestDlg {
 public:
  std::vector<std::string> m_files;
  POINT m_point{-1, -1};
  void OnDropFiles(HDROP drop) {
    const UINT count = DragQueryFile(drop, 0xFFFFFFFFu, nullptr, 0);
    for (UINT i = 0; i < count; ++i) {
      char buffer[256];
      DragQueryFile(drop, i, buffer, sizeof buffer);
      m_files.push_back(buffer);
    }
    DragQueryPoint(drop, &m_point);
    // The drop is released only after the last query, since the handle must not be used
    // afterwards.
    DragFinish(drop);
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDropDlg, CTestDlg)
  ON_WM_DROPFILES()
END_MESSAGE_MAP()

TEST(DroppedFiles, ReachOnlyAWindowThatAcceptsThem) {
  InstallTestResources();
  CDropDlg dlg;
  ASSERT_TRUE(dlg.Create(kTestDialogId));
  EXPECT_FALSE(UserDropFiles(&dlg, {"/tmp/a.hdr"}, CPoint(5, 6)));
  EXPECT_TRUE(dlg.m_files.empty());
  dlg.DragAcceptFiles(TRUE);
  EXPECT_TRUE(dlg.State()->exStyle & WS_EX_ACCEPTFILES);
  EXPECT_TRUE(UserDropFiles(&dlg, {"/tmp/a.hdr", "/tmp/b c.ani"}, CPoint(5, 6)));
  EXPECT_EQ(dlg.m_files, (std::vector<std::string>{"/tmp/a.hdr", "/tmp/b c.ani"}));
  EXPECT_EQ(dlg.m_point.x, 5);
  EXPECT_EQ(dlg.m_point.y, 6);
  // An empty list is refused even though the window accepts files by now.
  EXPECT_FALSE(UserDropFiles(&dlg, {}, CPoint(0, 0)));
  dlg.DestroyWindow();
}

TEST(DroppedFiles, QueriesGiveCountLengthAndTruncatedCopies) {
  DropState drop;
  drop.files = {"/data/environment.hdr"};
  EXPECT_EQ(DragQueryFile(&drop, 0xFFFFFFFFu, nullptr, 0), 1u);
  EXPECT_EQ(DragQueryFile(&drop, 0, nullptr, 0), 21u);
  char small[6];
  // Six bytes hold five characters and the terminator, so 5 is returned; the null buffer above
  // gave the full length, 21.
  EXPECT_EQ(DragQueryFile(&drop, 0, small, sizeof small), 5u);
  EXPECT_STREQ(small, "/data");
  EXPECT_EQ(DragQueryFile(&drop, 1, small, sizeof small), 0u);
  EXPECT_EQ(DragQueryFile(nullptr, 0, small, sizeof small), 0u);
  POINT p;
  EXPECT_FALSE(DragQueryPoint(nullptr, &p));
}

}  // namespace
