/*
 * Sends messages straight to the test dialog and checks which handler the message map picks and
 * what arguments it receives. Handlers write their arguments to m_log, so one comparison covers
 * both. When the derived map has no match, the search goes on in the base class map.
 */
#include "platform/win/message_map.h"

#include <gtest/gtest.h>

#include "tests/platform/win/test_dialog.h"

namespace {

using MessageMapTest = TestDialogTest;

TEST_F(MessageMapTest, SectionEntriesAreFoundLikeTheirOwnRows) {
  m_dlg.SendMessage(WM_TIMER, 1, 0);
  m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(kRadioB, BN_CLICKED), 0);
  EXPECT_EQ(m_dlg.m_log, (std::vector<std::string>{"timer 1", "radio b"}));
}

TEST_F(MessageMapTest, CommandsMatchBothIdAndNotificationCode) {
  // The id is right but the code is wrong; the next line has it the other way round. Neither may
  // reach the handler.
  m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(kGoButton, EN_CHANGE), 0);
  m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(kGoButton + 100, BN_CLICKED), 0);
  EXPECT_TRUE(m_dlg.m_log.empty());
  m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(kGoButton, BN_CLICKED), 0);
  EXPECT_EQ(m_dlg.m_log, std::vector<std::string>{"go"});
}

TEST_F(MessageMapTest, BaseClassRowsServeWhatTheDerivedMapLacks) {
  // IDOK is in CDialog's map only: OnOK ends the dialog.
  m_dlg.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  // No modal loop is running, so the end shows only as a stored flag and result.
  EXPECT_TRUE(m_dlg.IsModalEnded());
  EXPECT_EQ(m_dlg.GetModalResult(), IDOK);
}

TEST_F(MessageMapTest, HandlersGetCrackedParameters) {
  // The flags 1 and 4 add up to 5, and the x of -3 must keep its sign after passing through a
  // WORD.
  m_dlg.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(static_cast<WORD>(-3), 40));
  m_dlg.SendMessage(WM_KEYDOWN, VK_LEFT, 1);
  m_dlg.SendMessage(WM_CHAR, '2', 1);
  EXPECT_EQ(m_dlg.m_log, (std::vector<std::string>{"lbuttondown 5 -3,40", "keydown 37", "char 2"}));
}

TEST_F(MessageMapTest, ScrollMessagesCarryTheSendingControl) {
  // The low word carries the scroll code, 5, and the high word the position, 77.
  m_dlg.SendMessage(WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 77), reinterpret_cast<LPARAM>(&m_dlg.m_slider));
  EXPECT_EQ(m_dlg.m_log, std::vector<std::string>{"hscroll 5 77 40"});
}

}  // namespace
