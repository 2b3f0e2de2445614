/*
 * Checks that key presses become commands through an accelerator table. CAccelDlg offers a message
 * to the table in PreTranslateMessage, and its map adds a handler for the pop-up command that
 * writes to the inherited m_log. The tests set modifier keys in the headless backend, send a key
 * and compare the log. Modifiers are not part of the message, so they must be set before the key
 * is sent.
 */
#include "platform/win/accelerators.h"

#include <gtest/gtest.h>

#include "platform/win/user_input.h"
#include "tests/platform/win/test_dialog.h"

namespace {

// A dialog that translates its keys through the test table first, as a
// program's main window does in PreTranslateMessage.
class CAccelDlg : public CTestDlg {
 public:
  BOOL PreTranslateMessage(MSG* pMsg) override {
    return TranslateAccelerator(m_hWnd, LoadAccelerators(kTestAcceleratorId), pMsg);
  }
  void OnPopup() { m_log.push_back("command 701"); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CAccelDlg, CTestDlg)
  ON_COMMAND(kTestPopupCommand, &CAccelDlg::OnPopup)
END_MESSAGE_MAP()

class AcceleratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InstallTestResources();
    ASSERT_TRUE(m_dlg.Create(kTestDialogId));
    // The tests compare the whole log, so anything logged during creation has to go first.
    m_dlg.m_log.clear();
  }
  void TearDown() override {
    AfxHeadlessBackend().Reset();
    m_dlg.DestroyWindow();
  }
  // Sets both modifiers on each call, so a case cannot inherit Ctrl or Shift from the one before;
  // they stay set afterwards.
  void Press(UINT key, bool control, bool shift) {
    AfxHeadlessBackend().SetKeyDown(VK_CONTROL, control);
    AfxHeadlessBackend().SetKeyDown(VK_SHIFT, shift);
    UserKeyPress(&m_dlg, key);
  }
  CAccelDlg m_dlg;
};

TEST_F(AcceleratorTest, KeysWithTheirExactModifiersSendTheCommand) {
  struct Case {
    bool control, shift;
    std::vector<std::string> log;
  };
  m_dlg.SetFocus();  // the dialog itself: unclaimed keys reach OnKeyDown
  const Case cases[] = {
      {true, false, {"command 700"}},
      {true, true, {"command 701"}},
      {false, false, {"keydown 75"}},  // a plain K is an ordinary key
      {false, true, {"keydown 75"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.control) + std::to_string(c.shift));
    m_dlg.m_log.clear();
    Press('K', c.control, c.shift);
    EXPECT_EQ(m_dlg.m_log, c.log);
  }
}

TEST_F(AcceleratorTest, TheFocusedControlDoesNotHideThem) {
  m_dlg.m_textEdit.SetFocus();
  m_dlg.m_log.clear();
  AfxHeadlessBackend().SetKeyDown(VK_CONTROL, true);
  EXPECT_TRUE(UserTranslateKey(&m_dlg, 'K'));
  // Releasing Ctrl makes the same key fail to translate, so the log below holds one command, not
  // two.
  AfxHeadlessBackend().SetKeyDown(VK_CONTROL, false);
  EXPECT_FALSE(UserTranslateKey(&m_dlg, 'K'));
  EXPECT_EQ(m_dlg.m_log, std::vector<std::string>{"command 700"});
  // Only key-downs translate.
  MSG up{&m_dlg, WM_KEYUP, 'K', 0};
  AfxHeadlessBackend().SetKeyDown(VK_CONTROL, true);
  EXPECT_EQ(TranslateAccelerator(&m_dlg, LoadAccelerators(kTestAcceleratorId), &up), 0);
  EXPECT_EQ(TranslateAccelerator(&m_dlg, nullptr, &up), 0);
}

TEST_F(AcceleratorTest, MenusNameTheKeyOfTheirCommand) {
  EXPECT_EQ(AcceleratorText(kTestCommand), "Ctrl+K");
  EXPECT_EQ(AcceleratorText(kTestPopupCommand), "Ctrl+Shift+K");
  // A command without an accelerator gives an empty string, not an error.
  EXPECT_EQ(AcceleratorText(kTestCheckedCommand), "");
  EXPECT_EQ(LoadAccelerators(12345), nullptr);
}

}  // namespace
