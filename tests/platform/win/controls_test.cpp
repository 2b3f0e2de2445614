/*
 * Checks how buttons, sliders and edits of the test dialog behave under simulated user input and
 * direct calls. The User functions act as a person would, so disabled or read-only controls refuse
 * them, while member functions such as SetCheck and SetWindowText change the control directly.
 * Handlers of the dialog write to m_log, which shows the notifications that got through.
 */
#include "platform/win/controls.h"

#include <gtest/gtest.h>

#include "platform/win/user_input.h"
#include "tests/platform/win/test_dialog.h"

namespace {

class ControlsTest : public TestDialogTest {
 protected:
  CButton* Button(int id) { return static_cast<CButton*>(m_dlg.GetDlgItem(id)); }
  // States in the order A, B, C, other. The first three form one radio group and the last is a
  // group of its own.
  std::vector<int> Checks() {
    return {Button(kRadioA)->GetCheck(), Button(kRadioB)->GetCheck(), Button(kRadioC)->GetCheck(),
            Button(kRadioOther)->GetCheck()};
  }
};

TEST_F(ControlsTest, AutoRadioButtonsClearTheRestOfTheirGroupOnly) {
  // Checked beforehand so that clearing past the end of the first group would show as a 0 in the
  // last place.
  Button(kRadioOther)->SetCheck(BST_CHECKED);
  Button(kRadioC)->SetCheck(BST_CHECKED);  // hidden members of the group count too
  UserClickButton(Button(kRadioA));
  EXPECT_EQ(Checks(), (std::vector<int>{1, 0, 0, 1}));
  UserClickButton(Button(kRadioB));
  EXPECT_EQ(Checks(), (std::vector<int>{0, 1, 0, 1}));
  EXPECT_EQ(m_dlg.m_log, std::vector<std::string>{"radio b"});
}

TEST_F(ControlsTest, RadioGroupRunsFromWsGroupToTheNextWsGroup) {
  // The search starts from the middle member and must still go back to A, the start of the group.
  std::vector<WindowState*> group = RadioGroupOf(Button(kRadioB)->State());
  ASSERT_EQ(group.size(), 3u);
  EXPECT_EQ(group[0]->id, kRadioA);
  EXPECT_EQ(group[2]->id, kRadioC);
  EXPECT_EQ(RadioGroupOf(Button(kRadioOther)->State()).size(), 1u);
}

TEST_F(ControlsTest, AutoCheckBoxTogglesBeforeItsNotification) {
  UserClickButton(&m_dlg.m_check);
  EXPECT_EQ(m_dlg.m_check.GetCheck(), BST_CHECKED);
  UserClickButton(&m_dlg.m_check);
  EXPECT_EQ(m_dlg.m_check.GetCheck(), BST_UNCHECKED);
}

TEST_F(ControlsTest, DisabledButtonsIgnoreClicks) {
  UserClickButton(m_dlg.GetDlgItem(kDisabledButton));
  Button(kGoButton)->EnableWindow(FALSE);
  UserClickButton(Button(kGoButton));
  EXPECT_TRUE(m_dlg.m_log.empty());
}

TEST_F(ControlsTest, SliderClampsPositionsIntoItsRangeAndPagesByAFifth) {
  CSliderCtrl& s = m_dlg.m_slider;
  EXPECT_EQ(s.GetRangeMin(), 0);
  EXPECT_EQ(s.GetRangeMax(), 100);
  s.SetRange(0, 0x10000, FALSE);
  // A fifth of 65536 is 13107.2, cut to a whole number.
  EXPECT_EQ(s.GetPageSize(), 13107);
  s.SetPos(70000);
  EXPECT_EQ(s.GetPos(), 65536);
  s.SetPos(-5);
  EXPECT_EQ(s.GetPos(), 0);
  // 500 is valid in the wide range; narrowing the range to 0..100 then pulls the position down to
  // 100.
  s.SetPos(500);
  s.SetRange(0, 100, FALSE);
  EXPECT_EQ(s.GetPos(), 100);
}

TEST_F(ControlsTest, TicksCountBothEndsAutomaticTicksAndExtraOnes) {
  CSliderCtrl& s = m_dlg.m_slider;
  s.SetRange(0, 0x10000, FALSE);
  EXPECT_EQ(s.GetNumTics(), 2);  // no TBS_AUTOTICKS: only the ends
  EXPECT_TRUE(s.SetTic(100));
  // A tick outside the range is refused and not counted, so the total is the two ends plus the one
  // at 100.
  EXPECT_FALSE(s.SetTic(70000));
  EXPECT_EQ(s.GetNumTics(), 3);
  s.ClearTics(TRUE);
  EXPECT_EQ(s.GetNumTics(), 2);
  s.State()->style |= TBS_AUTOTICKS;
  // One tick each 16384 units divides 65536 into four steps, which gives five ticks with both
  // ends.
  s.SetTicFreq(0x4000);
  EXPECT_EQ(s.GetNumTics(), 5);  // 0, 16384, 32768, 49152, 65536
}

TEST_F(ControlsTest, TypingIntoANumberEditKeepsDigitsOnly) {
  // The letter and the minus sign are dropped one by one while the digits around them stay,
  // leaving "720".
  UserTypeText(m_dlg.GetDlgItem(kNumberEdit), "7a2-0");
  CString text;
  m_dlg.GetDlgItem(kNumberEdit)->GetWindowText(text);
  EXPECT_STREQ(text, "720");
  // The program itself may still write anything.
  m_dlg.GetDlgItem(kNumberEdit)->SetWindowText("x1");
  m_dlg.GetDlgItem(kNumberEdit)->GetWindowText(text);
  EXPECT_STREQ(text, "x1");
}

TEST_F(ControlsTest, ReadOnlyAndDisabledEditsRefuseTyping) {
  m_dlg.m_textEdit.SetReadOnly(TRUE);
  UserTypeText(&m_dlg.m_textEdit, "no");
  m_dlg.m_textEdit.SetReadOnly(FALSE);
  m_dlg.m_textEdit.EnableWindow(FALSE);
  UserTypeText(&m_dlg.m_textEdit, "no");
  EXPECT_EQ(m_dlg.m_textEdit.GetWindowTextLength(), 0);
  m_dlg.m_textEdit.EnableWindow(TRUE);
  UserTypeText(&m_dlg.m_textEdit, "yes");
  // The refused attempts sent no change notification, and the accepted text sent a single one for
  // the whole word.
  EXPECT_EQ(m_dlg.m_log, std::vector<std::string>{"change yes"});
}

}  // namespace
