/*
 * Plays key, character, mouse and slider actions into the test dialog and checks the messages,
 * focus and positions that result. The fixture creates a new dialog for each test; keys and
 * characters go to whichever window has the focus, so tests set the focus first where it matters.
 * Handlers append to m_log, and most checks compare the whole log, so an extra or reordered
 * message fails as surely as a lost one.
 */
#include "platform/win/user_input.h"

#include <gtest/gtest.h>

#include "tests/platform/win/test_dialog.h"

namespace {

using UserInputTest = TestDialogTest;

TEST_F(UserInputTest, SliderKeysSendTheirScrollCodeThenEndTrack) {
  struct Case {
    UINT key;
    UINT code;
    int pos;
  };
  const Case cases[] = {
      {VK_LEFT, TB_LINEUP, 49},   {VK_UP, TB_LINEUP, 49},      {VK_RIGHT, TB_LINEDOWN, 51},
      {VK_DOWN, TB_LINEDOWN, 51}, {VK_PRIOR, TB_PAGEUP, 30},   {VK_NEXT, TB_PAGEDOWN, 70},
      {VK_HOME, TB_TOP, 0},       {VK_END, TB_BOTTOM, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // Every case starts again from 50, so the expected positions don't build on one another: a
    // line moves by 1, a page by 20.
    m_dlg.m_slider.SetPos(50);
    m_dlg.m_slider.SetFocus();
    m_dlg.m_log.clear();
    UserKeyPress(&m_dlg, c.key);
    EXPECT_EQ(m_dlg.m_slider.GetPos(), c.pos);
    // Only the thumb codes carry a position.
    EXPECT_EQ(m_dlg.m_log, (std::vector<std::string>{"hscroll " + std::to_string(c.code) + " 0 40",
                                                      "hscroll 8 0 40"}));
  }
}

TEST_F(UserInputTest, ThumbDragTracksThenReportsThePositionAndEnds) {
  UserSliderTrack(&m_dlg.m_slider, 60);
  UserSliderTrack(&m_dlg.m_slider, 65);
  // With true, the release first reports the last tracked position, 65, as code 4 and then ends
  // with code 8, which carries no position.
  UserSliderRelease(&m_dlg.m_slider, true);
  EXPECT_EQ(m_dlg.m_log,
            (std::vector<std::string>{"hscroll 5 60 40", "hscroll 5 65 40", "hscroll 4 65 40", "hscroll 8 0 40"}));
}

TEST_F(UserInputTest, ChannelClickPagesTowardThePointWithoutPassingIt) {
  m_dlg.m_slider.SetPos(50);
  UserSliderPage(&m_dlg.m_slider, 90);
  EXPECT_EQ(m_dlg.m_slider.GetPos(), 70);
  // A full page from 70 would reach 90, so the move stops at the point, 75. The next click, toward
  // 0, has room for a whole page and lands on 55.
  UserSliderPage(&m_dlg.m_slider, 75);
  EXPECT_EQ(m_dlg.m_slider.GetPos(), 75);
  UserSliderPage(&m_dlg.m_slider, 0);
  EXPECT_EQ(m_dlg.m_slider.GetPos(), 55);
  // With false there was no thumb drag to conclude, so only the end code 8 follows.
  UserSliderRelease(&m_dlg.m_slider, false);
  EXPECT_EQ(m_dlg.m_log, (std::vector<std::string>{"hscroll 3 0 40", "hscroll 3 0 40", "hscroll 2 0 40",
                                                    "hscroll 8 0 40"}));
}

TEST_F(UserInputTest, VerticalSlidersReportThroughVScroll) {
  m_dlg.GetDlgItem(kVertSlider)->SetFocus();
  UserKeyPress(&m_dlg, VK_DOWN);
  EXPECT_EQ(m_dlg.m_log, (std::vector<std::string>{"vscroll 1 0 41", "vscroll 8 0 41"}));
}

TEST_F(UserInputTest, FirstFocusIsTheFirstVisibleEnabledTabStop) {
  EXPECT_EQ(CWnd::GetFocus(), m_dlg.GetDlgItem(kGoButton));
  m_dlg.GetDlgItem(kGoButton)->ShowWindow(SW_HIDE);
  // This is worked out from the present control state and does not depend on where the focus is
  // now.
  EXPECT_EQ(FirstFocusableControl(m_dlg.State())->id, kTextEdit);
  m_dlg.GetDlgItem(kTextEdit)->EnableWindow(FALSE);
  EXPECT_EQ(FirstFocusableControl(m_dlg.State())->id, kNumberEdit);
}

TEST_F(UserInputTest, TabSkipsHiddenAndDisabledControls) {
  std::vector<int> order;
  // There are seven reachable tab stops, so the eighth press shows the wrap back to the text edit.
  // Of the radio buttons only A has WS_TABSTOP.
  for (int i = 0; i < 8; ++i) {
    UserKeyPress(&m_dlg, VK_TAB);
    order.push_back(CWnd::GetFocus()->GetDlgCtrlID());
  }
  EXPECT_EQ(order, (std::vector<int>{kTextEdit, kNumberEdit, kRadioA, kCheck, kSlider, kVertSlider, kGoButton,
                                     kTextEdit}));
}

TEST_F(UserInputTest, EnterClicksTheDefaultButtonAndEscapeCancels) {
  m_dlg.m_textEdit.SetFocus();
  // The edit has the focus, yet Enter clicks Go because that is the BS_DEFPUSHBUTTON control. Its
  // handler only logs, so the dialog stays open.
  UserKeyPress(&m_dlg, VK_RETURN);
  EXPECT_EQ(m_dlg.m_log, std::vector<std::string>{"go"});
  EXPECT_FALSE(m_dlg.IsModalEnded());
  UserKeyPress(&m_dlg, VK_ESCAPE);
  EXPECT_TRUE(m_dlg.IsModalEnded());
  EXPECT_EQ(m_dlg.GetModalResult(), IDCANCEL);
}

TEST_F(UserInputTest, KeysReachTheDialogOnlyOnceItHasTheFocus) {
  UserKeyPress(&m_dlg, VK_LEFT);  // the Go button has the focus and ignores arrows
  UserChar(&m_dlg, '1');
  EXPECT_TRUE(m_dlg.m_log.empty());
  // The point lies inside the 300 × 163 client area but right of every control, so the click gives
  // the dialog itself the focus. It also logs a button message, which is cleared below.
  UserMouse(&m_dlg, WM_LBUTTONDOWN, MK_LBUTTON, CPoint(290, 150));
  EXPECT_EQ(CWnd::GetFocus(), &m_dlg);
  m_dlg.m_log.clear();
  UserKeyPress(&m_dlg, VK_LEFT);
  UserChar(&m_dlg, '1');
  EXPECT_EQ(m_dlg.m_log, (std::vector<std::string>{"keydown 37", "char 1"}));
}

TEST_F(UserInputTest, CharactersTypeIntoAFocusedEdit) {
  m_dlg.m_textEdit.SetFocus();
  UserChar(&m_dlg, 'h');
  UserChar(&m_dlg, 'i');
  EXPECT_EQ(m_dlg.m_log, (std::vector<std::string>{"change h", "change hi"}));
}

TEST_F(UserInputTest, MouseMovesOutsideTheClientArriveWithSignedCoordinates) {
  // Capture keeps mouse messages coming to the dialog when the pointer is outside it. Coordinates
  // travel as 16-bit halves; read as unsigned, -5 would turn into 65531.
  m_dlg.SetCapture();
  UserMouse(&m_dlg, WM_MOUSEMOVE, MK_LBUTTON, CPoint(-5, 400));
  ReleaseCapture();
  EXPECT_EQ(m_dlg.m_log, std::vector<std::string>{"mousemove 1 -5,400"});
}

TEST_F(UserInputTest, CloseBoxBecomesWmClose) {
  UserCloseBox(&m_dlg);
  EXPECT_EQ(m_dlg.m_log, std::vector<std::string>{"close"});
  EXPECT_EQ(m_dlg.GetModalResult(), IDCANCEL);
}

}  // namespace
