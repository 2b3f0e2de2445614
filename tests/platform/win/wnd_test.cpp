/*
 * Checks window behaviour through the test dialog: text, geometry, timers, capture, focus, system
 * menu, closing, posted messages, message boxes, reparenting and resizing. Sent messages run their
 * handler before the call returns, so the log can be read at once, while posted ones wait for the
 * backend to dispatch them. The fixture creates the dialog before each test and destroys it
 * afterwards; any second dialog is the test's own to destroy.
 */
#include "platform/win/wnd.h"

#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "tests/platform/win/test_dialog.h"

namespace {

using WndTest = TestDialogTest;

TEST_F(WndTest, EditTextSetByProgramSendsEnChangeBeforeReturning) {
  m_dlg.m_textEdit.SetWindowText("abc");
  // The handler ran inside SetWindowText and already saw the new text.
  ASSERT_EQ(m_dlg.m_log.size(), 1u);
  EXPECT_EQ(m_dlg.m_log[0], "change abc");
}

// A window whose handlers fail: out of memory, and a failure inside a
// message sent by another handler.
class FailingWnd : public CWnd {
 protected:
  // WM_USER + 1 sends WM_USER from inside its own handling. SendMessage catches the inner
  // exception and returns, which is why the second throw is still reached.
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_USER) throw std::bad_alloc();
    if (message == WM_USER + 1) {
      SendMessage(WM_USER);
      throw std::runtime_error("the disk is on fire");
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
};

TEST_F(WndTest, AnExceptionFromAHandlerEndsTheCommandWithAMessageBox) {
  // This window is never created; SendMessage still reaches its WindowProc.
  FailingWnd wnd;
  Backend().Reset();
  EXPECT_EQ(wnd.SendMessage(WM_USER), 0);
  ASSERT_EQ(Backend().MessageBoxes().size(), 1u);
  EXPECT_EQ(Backend().MessageBoxes()[0].text, "Not enough memory for this command.");
  // Each level reports its own failure; the inner one did not end the outer.
  EXPECT_EQ(wnd.SendMessage(WM_USER + 1), 0);
  // One box came from the first call and two from the nested one: the inner failure at index 1,
  // then the outer at index 2.
  ASSERT_EQ(Backend().MessageBoxes().size(), 3u);
  EXPECT_EQ(Backend().MessageBoxes()[1].text, "Not enough memory for this command.");
  EXPECT_EQ(Backend().MessageBoxes()[2].text, "This command failed: the disk is on fire");
}

TEST_F(WndTest, StaticTextChangesWithoutNotification) {
  m_dlg.GetDlgItem(kLabel)->SetWindowText("new");
  EXPECT_TRUE(m_dlg.m_log.empty());
  CString text;
  m_dlg.GetDlgItem(kLabel)->GetWindowText(text);
  EXPECT_STREQ(text, "new");
}

TEST_F(WndTest, GetWindowTextTruncatesToTheBuffer) {
  m_dlg.GetDlgItem(kLabel)->SetWindowText("abcdef");
  // Filled with x so that the string check passes only if the call writes the terminator itself.
  char buffer[4] = {'x', 'x', 'x', 'x'};
  // The size of 4 includes the terminator, so three characters are copied and counted. The length
  // below is still that of the whole text.
  EXPECT_EQ(m_dlg.GetDlgItem(kLabel)->GetWindowText(buffer, 4), 3);
  EXPECT_STREQ(buffer, "abc");
  EXPECT_EQ(m_dlg.GetDlgItem(kLabel)->GetWindowTextLength(), 6);
}

TEST_F(WndTest, ClientSizeComesFromDialogUnitsRoundedToNearest) {
  CRect client;
  m_dlg.GetClientRect(&client);
  EXPECT_EQ(client.Width(), 300);   // 200 du × 6 / 4
  EXPECT_EQ(client.Height(), 163);  // 100 du × 13 / 8 = 162.5, rounded up
  CRect slider;
  m_dlg.GetDlgItem(kSlider)->GetWindowRect(&slider);
  // Left is 4 × 6 / 4 = 6 and top is 70 × 13 / 8 = 113.75, rounded to 114. The size is 150 × 26
  // pixels, which puts right and bottom at 156 and 140.
  EXPECT_EQ(slider, CRect(6, 114, 156, 140));  // (4, 70) 100 × 16 du
}

TEST_F(WndTest, ChildWindowFromPointFindsHiddenChildrenTheWindowItselfOrNothing) {
  CWnd* hidden = m_dlg.GetDlgItem(kHiddenButton);
  CRect r;
  hidden->GetWindowRect(&r);
  EXPECT_EQ(m_dlg.ChildWindowFromPoint(CPoint(r.left + 1, r.top + 1)), hidden);
  // The last pixel inside the 300 × 163 client area; the right edge itself, 300, is already
  // outside.
  EXPECT_EQ(m_dlg.ChildWindowFromPoint(CPoint(299, 162)), &m_dlg);
  EXPECT_EQ(m_dlg.ChildWindowFromPoint(CPoint(300, 10)), nullptr);
  EXPECT_EQ(m_dlg.ChildWindowFromPoint(CPoint(-1, 10)), nullptr);
}

TEST_F(WndTest, TimersAreRecordedAndFireOnlyWhenTicked) {
  // The null callback means the timer reports through WM_TIMER, and so through OnTimer.
  EXPECT_EQ(m_dlg.SetTimer(7, 16, nullptr), 7u);
  EXPECT_EQ(m_dlg.State()->timers.at(7), 16u);
  EXPECT_TRUE(m_dlg.m_log.empty());
  EXPECT_TRUE(Backend().FireTimer(m_dlg, 7));
  // Only a registered ID fires. 8 was never set, and 7 fails in the same way once it is killed.
  EXPECT_FALSE(Backend().FireTimer(m_dlg, 8));
  EXPECT_TRUE(m_dlg.KillTimer(7));
  EXPECT_FALSE(Backend().FireTimer(m_dlg, 7));
  EXPECT_EQ(m_dlg.m_log, std::vector<std::string>{"timer 7"});
}

TEST_F(WndTest, CaptureAndFocusAreForgottenWhenTheWindowGoes) {
  EXPECT_EQ(m_dlg.SetCapture(), nullptr);
  EXPECT_EQ(CWnd::GetCapture(), &m_dlg);
  // SetCapture returns the previous holder, here the dialog.
  EXPECT_EQ(m_dlg.GetDlgItem(kCheck)->SetCapture(), &m_dlg);
  ReleaseCapture();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  m_dlg.SetCapture();
  m_dlg.m_textEdit.SetFocus();
  EXPECT_EQ(CWnd::GetFocus(), &m_dlg.m_textEdit);
  // Destroying the dialog takes its children along, so the attached edit loses its handle too.
  // TearDown calls DestroyWindow once more on the same dialog.
  m_dlg.DestroyWindow();
  EXPECT_EQ(CWnd::GetCapture(), nullptr);
  EXPECT_EQ(CWnd::GetFocus(), nullptr);
  EXPECT_EQ(m_dlg.m_textEdit.GetSafeHwnd(), nullptr);
}

TEST_F(WndTest, EnableAndShowReturnThePreviousState) {
  CWnd* check = m_dlg.GetDlgItem(kCheck);
  // The two results have opposite senses: EnableWindow tells whether the window was disabled
  // before, ShowWindow whether it was visible. The first call on an enabled, visible control
  // therefore gives FALSE here and TRUE below.
  EXPECT_FALSE(check->EnableWindow(FALSE));
  EXPECT_FALSE(check->IsWindowEnabled());
  EXPECT_TRUE(check->EnableWindow(TRUE));
  EXPECT_TRUE(check->ShowWindow(SW_HIDE));
  EXPECT_FALSE(check->IsWindowVisible());
  EXPECT_FALSE(check->ShowWindow(SW_SHOW));
  EXPECT_TRUE(check->IsWindowVisible());
}

TEST_F(WndTest, MinimiseAndRestoreThroughTheSystemCommands) {
  EXPECT_FALSE(m_dlg.IsIconic());
  m_dlg.SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  EXPECT_TRUE(m_dlg.IsIconic());
  m_dlg.SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  EXPECT_FALSE(m_dlg.IsIconic());
}

TEST_F(WndTest, SystemMenuHasMoveAndCloseAndRevertsToThem) {
  CMenu* menu = m_dlg.GetSystemMenu(FALSE);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->GetMenuItemCount(), 2);
  EXPECT_EQ(menu->GetMenuItemID(0), SC_MOVE);
  EXPECT_EQ(menu->GetMenuItemID(1), SC_CLOSE);
  menu->AppendMenu(MF_SEPARATOR);
  // The added separator stays because FALSE returns the window's own modifiable menu. TRUE drops
  // the changes and returns null, so the menu is fetched again afterwards instead of using the
  // earlier pointer.
  EXPECT_EQ(m_dlg.GetSystemMenu(FALSE)->GetMenuItemCount(), 3);
  EXPECT_EQ(m_dlg.GetSystemMenu(TRUE), nullptr);
  EXPECT_EQ(m_dlg.GetSystemMenu(FALSE)->GetMenuItemCount(), 2);
  // A control without a system menu gives null.
  EXPECT_EQ(m_dlg.GetDlgItem(kCheck)->GetSystemMenu(FALSE), nullptr);
}

TEST_F(WndTest, CloseRunsOnCloseThenEndsTheDialogWithCancel) {
  m_dlg.SendMessage(WM_CLOSE);
  EXPECT_EQ(m_dlg.m_log, std::vector<std::string>{"close"});
  EXPECT_TRUE(m_dlg.IsModalEnded());
  EXPECT_EQ(m_dlg.GetModalResult(), IDCANCEL);
}

TEST_F(WndTest, PostedMessagesArriveWhenDispatched) {
  // Posting only queues the message. It arrives as timer 3 although no such timer was set, since
  // the handler sees just the message and its ID.
  m_dlg.PostMessage(WM_TIMER, 3, 0);
  EXPECT_TRUE(m_dlg.m_log.empty());
  Backend().DispatchPosted();
  EXPECT_EQ(m_dlg.m_log, std::vector<std::string>{"timer 3"});
}

TEST_F(WndTest, MessageBoxUsesTheSystemTitleWithoutACaption) {
  // The headless backend answers IDOK at once and records the box, so nothing waits for a user.
  EXPECT_EQ(m_dlg.MessageBox("Not Working!"), IDOK);
  ASSERT_EQ(Backend().MessageBoxes().size(), 1u);
  EXPECT_EQ(Backend().MessageBoxes()[0].text, "Not Working!");
  EXPECT_EQ(Backend().MessageBoxes()[0].caption, "Error");
  EXPECT_EQ(Backend().MessageBoxes()[0].type, MB_OK);
}

}  // namespace

namespace {

TEST_F(WndTest, SetParentMovesAControlWithItsStateAndNotifications) {
  CTestDlg other;
  ASSERT_TRUE(other.Create(kTestDialogId));
  CWnd* edit = m_dlg.GetDlgItem(kTextEdit);
  ASSERT_EQ(edit, &m_dlg.m_textEdit);
  m_dlg.m_textEdit.SetWindowText("kept");
  // Drops the "change kept" entry, so that any later entry here would be a notification sent to
  // the wrong parent.
  m_dlg.m_log.clear();
  // The other dialog already has a control with this ID; the moved one goes last.
  EXPECT_EQ(edit->SetParent(&other), &m_dlg);
  EXPECT_EQ(m_dlg.GetDlgItem(kTextEdit), nullptr);
  // Comparing addresses shows that the same state object changed parents and was not rebuilt,
  // which is how the text survives.
  EXPECT_EQ(other.State()->children.back().get(), edit->State());
  CString text;
  edit->GetWindowText(text);
  EXPECT_STREQ(text, "kept");
  // Its notifications go to the new parent now.
  m_dlg.m_textEdit.SetWindowText("moved");
  EXPECT_TRUE(m_dlg.m_log.empty());
  // (Its handler reads its own edit of that ID, which is empty.)
  ASSERT_EQ(other.m_log.size(), 1u);
  EXPECT_EQ(other.m_log[0].rfind("change", 0), 0u);
  edit->MoveWindow(3, 4, 50, 20);
  CRect rect;
  edit->GetWindowRect(&rect);
  EXPECT_EQ(rect, CRect(3, 4, 53, 24));
  // The edit goes back before the other dialog is destroyed; left there, it would be destroyed as
  // that dialog's child.
  EXPECT_EQ(edit->SetParent(&m_dlg), &other);
  EXPECT_EQ(m_dlg.GetDlgItem(kTextEdit), edit);
  EXPECT_EQ(m_dlg.SetParent(&other), nullptr);  // a top-level window has no parent to change
  other.DestroyWindow();
}

TEST_F(WndTest, ATopLevelWindowGrowsKeepingItsPicture) {
  CRect client;
  m_dlg.GetClientRect(&client);
  {
    // The inner block ends the device context before the window is resized.
    CClientDC dc(&m_dlg);
    dc.FillSolidRect(RECT{0, 0, client.Width(), client.Height()}, RGB(1, 2, 3));
  }
  // SWP_NOMOVE makes the call ignore the two zeros, so the window still counts as not positioned
  // below.
  m_dlg.SetWindowPos(nullptr, 0, 0, client.Width(), client.Height() + 20, SWP_NOMOVE | SWP_NOZORDER);
  const PixelTarget& t = m_dlg.State()->client;
  EXPECT_EQ(t.height, client.Height() + 20);
  // Rows are pitch bytes apart and a pixel's first byte is blue, so RGB(1, 2, 3) reads as 3. With
  // a height of 163 this is row 162.
  EXPECT_EQ(t.bits[(static_cast<size_t>(client.Height()) - 1) * t.pitch], 3);  // blue of the old bottom row
  // Row 168 lies in the 20 added rows, which are filled with the dialog face colour.
  EXPECT_EQ(t.bits[(static_cast<size_t>(client.Height()) + 5) * t.pitch], GetBValue(kDialogFaceColor));
  EXPECT_FALSE(m_dlg.State()->positioned);
  // SWP_NOSIZE ignores the zero size and only moves the origin to (100, 50), so client point (7,
  // 8) becomes (107, 58) on the screen.
  m_dlg.SetWindowPos(nullptr, 100, 50, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  POINT p{7, 8};
  m_dlg.ClientToScreen(&p);
  EXPECT_EQ(p.x, 107);
  EXPECT_EQ(p.y, 58);
  m_dlg.ScreenToClient(&p);
  EXPECT_EQ(p.x, 7);
  CStatusBarCtrl bar;
  ASSERT_TRUE(bar.Create(WS_CHILD | WS_VISIBLE, CRect(0, client.Height(), client.Width(), client.Height() + 20),
                         &m_dlg, 77));
  EXPECT_EQ(m_dlg.GetDlgItem(77), &bar);
  // Each entry is the right edge of a part; -1 extends the last one to the end of the bar.
  const int edges[2] = {100, -1};
  EXPECT_TRUE(bar.SetParts(2, edges));
  EXPECT_TRUE(bar.SetText("left", 0));
  EXPECT_TRUE(bar.SetText("right", 1));
  // Two parts have indexes 0 and 1, so text for index 2 is refused.
  EXPECT_FALSE(bar.SetText("none", 2));
  EXPECT_STREQ(bar.GetText(1), "right");
  int back[2] = {};
  EXPECT_EQ(bar.GetParts(2, back), 2);
  EXPECT_EQ(back[0], 100);
}

}  // namespace
