/*
 * Checks menus built from a template: their structure, their check marks and the commands they
 * send. The dialog's menu is a bar of pop-ups, and a pop-up may hold another. Items are addressed
 * either by position, which looks at one menu only, or by command, which also searches the pop-ups
 * below. The last test feeds BuildMenuFromTemplate malformed tables directly and needs no dialog.
 */
#include "platform/win/menu.h"

#include <gtest/gtest.h>

#include "platform/win/user_input.h"
#include "tests/platform/win/test_dialog.h"

namespace {

class MenuTest : public TestDialogTest {
 protected:
  void SetUp() override {
    TestDialogTest::SetUp();
    // A failed ASSERT in the base SetUp only returns from that function, so without this check the
    // code would go on with a dialog that was not set up.
    if (HasFatalFailure()) return;
    m_menu = m_dlg.GetMenu();
    ASSERT_NE(m_menu, nullptr);
  }
  // Borrowed from the dialog; the fixture does not delete it.
  CMenu* m_menu = nullptr;
};

TEST_F(MenuTest, TemplateBuildsBarPopupsSeparatorsAndNestedPopups) {
  ASSERT_EQ(m_menu->GetMenuItemCount(), 2);
  CString text;
  m_menu->GetMenuString(1, text, MF_BYPOSITION);
  EXPECT_STREQ(text, "&Two");
  CMenu* one = m_menu->GetSubMenu(0);
  ASSERT_NE(one, nullptr);
  ASSERT_EQ(one->GetMenuItemCount(), 3);
  EXPECT_EQ(one->GetMenuItemID(0), kTestCommand);
  EXPECT_EQ(one->GetMenuItemID(1), 0u);           // separator
  // A pop-up has no command id and gives -1 as an unsigned value, which keeps it apart from a
  // separator's 0.
  EXPECT_EQ(one->GetMenuItemID(2), 0xFFFFFFFFu);  // pop-up
  EXPECT_EQ(one->GetMenuState(1, MF_BYPOSITION) & MF_SEPARATOR, MF_SEPARATOR);
  ASSERT_NE(one->GetSubMenu(2), nullptr);
  EXPECT_EQ(one->GetSubMenu(2)->GetMenuItemID(0), kTestPopupCommand);
  EXPECT_EQ(m_menu->GetSubMenu(0), one);  // the same wrapper each time
  EXPECT_EQ(m_menu->GetSubMenu(5), nullptr);
}

TEST_F(MenuTest, TemplateCheckMarksAreKept) {
  EXPECT_EQ(m_menu->GetMenuState(kTestCheckedCommand, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_EQ(m_menu->GetMenuState(kTestCommand, MF_BYCOMMAND), 0u);
  // An unknown command gives all bits set, so it cannot be taken for an unchecked item, whose
  // state is 0.
  EXPECT_EQ(m_menu->GetMenuState(9999, MF_BYCOMMAND), 0xFFFFFFFFu);
}

TEST_F(MenuTest, CheckByPositionAndByCommandReturnThePreviousState) {
  CMenu* one = m_menu->GetSubMenu(0);
  EXPECT_EQ(one->CheckMenuItem(0, MF_BYPOSITION | MF_CHECKED), MF_UNCHECKED);
  // Looking from the bar by command finds the same item that was just checked by position in the
  // pop-up.
  EXPECT_EQ(m_menu->GetMenuState(kTestCommand, MF_BYCOMMAND), MF_CHECKED);
  EXPECT_EQ(one->CheckMenuItem(0, MF_BYPOSITION | MF_UNCHECKED), MF_CHECKED);
  // By command the search reaches nested pop-ups.
  EXPECT_EQ(m_menu->CheckMenuItem(kTestPopupCommand, MF_BYCOMMAND | MF_CHECKED), MF_UNCHECKED);
  EXPECT_EQ(one->GetSubMenu(2)->GetMenuState(0, MF_BYPOSITION), MF_CHECKED);
  // Position 7 is past the three items, so nothing changes and the failure value comes back.
  EXPECT_EQ(one->CheckMenuItem(7, MF_BYPOSITION | MF_CHECKED), 0xFFFFFFFFu);
}

TEST_F(MenuTest, AppendAddsSeparatorsAndStrings) {
  CMenu* two = m_menu->GetSubMenu(1);
  two->AppendMenu(MF_SEPARATOR);
  two->AppendMenu(MF_STRING, 42, "Extra");
  // The pop-up held one item before, so the new ones are at positions 1 and 2.
  ASSERT_EQ(two->GetMenuItemCount(), 3);
  EXPECT_EQ(two->GetMenuItemID(1), 0u);
  EXPECT_EQ(two->GetMenuItemID(2), 42u);
}

TEST_F(MenuTest, ChoosingAnItemSendsItsCommand) {
  EXPECT_TRUE(UserMenuCommand(&m_dlg, kTestCommand));
  EXPECT_EQ(m_dlg.m_log, std::vector<std::string>{"command 700"});
  EXPECT_FALSE(UserMenuCommand(&m_dlg, 4321));
  m_menu->EnableMenuItem(kTestCommand, MF_BYCOMMAND | MF_GRAYED);
  EXPECT_FALSE(UserMenuCommand(&m_dlg, kTestCommand));
  // Neither the unknown id nor the greyed item reached a handler; the one entry is from the first
  // choice.
  EXPECT_EQ(m_dlg.m_log.size(), 1u);
}

TEST(MenuTemplate, AnUnterminatedPopupIsRejected) {
  // MF_POPUP opens a nested level, and MF_END marks the last item of a level. Here neither level
  // is closed when the two items run out, so no menu is built.
  const MenuItemTemplate items[] = {{MF_POPUP, 0, "&File"}, {MF_STRING, 1, "Open"}};
  const MenuTemplate broken = {1, items, 2};
  EXPECT_EQ(BuildMenuFromTemplate(broken), nullptr);
  // "Open" closes the pop-up and "&File" was already the last item of the bar, so the menu is
  // complete after two items and the third is left over.
  const MenuItemTemplate extra[] = {{MF_POPUP | MF_END, 0, "&File"}, {MF_STRING | MF_END, 1, "Open"},
                                    {MF_STRING, 2, "Stray"}};
  const MenuTemplate trailing = {1, extra, 3};
  EXPECT_EQ(BuildMenuFromTemplate(trailing), nullptr);
}

}  // namespace
