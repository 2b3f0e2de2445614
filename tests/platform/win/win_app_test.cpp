/*
 * Runs the application object through startup and exit, command routing and profile storage. The
 * test application records its overrides in a string, so both their order and their number are
 * checked. The profile test resets the shared backend at its start and end, which keeps its values
 * away from other tests.
 */
#include "platform/win/win_app.h"

#include <gtest/gtest.h>

#include "platform/win/headless_backend.h"

#include <string>

namespace {

class CTestApp : public CWinApp {
 public:
  explicit CTestApp(BOOL init) : CWinApp("Test App"), m_init(init) {}
  BOOL InitInstance() override {
    m_calls += "init ";
    return m_init;
  }
  int ExitInstance() override {
    m_calls += "exit";
    // A value unlike either InitInstance result shows that AfxWinMain returns the exit code from
    // here.
    return 7;
  }
  std::string m_calls;
  BOOL m_init;
};

TEST(WinApp, EntryRunsInitInstanceThenExitInstance) {
  for (BOOL init : {FALSE, TRUE}) {
    SCOPED_TRACE(init);
    // The object lives for one pass, and its destruction unregisters it, so AfxGetApp gives null
    // after the loop.
    CTestApp app(init);
    EXPECT_EQ(AfxGetApp(), &app);
    EXPECT_EQ(AfxWinMain(), 7);
    EXPECT_EQ(app.m_calls, "init exit");
  }
  EXPECT_EQ(AfxGetApp(), nullptr);
}

TEST(WinApp, MessageBoxesCarryTheApplicationName) {
  CTestApp app(FALSE);
  EXPECT_STREQ(app.m_pszAppName, "Test App");
  EXPECT_TRUE(app.Enable3dControlsStatic());
  LRESULT result = 0;
  EXPECT_TRUE(app.OnCmdMsg(ID_HELP, 0, &result));  // the framework's Help command is mapped
  EXPECT_FALSE(app.OnCmdMsg(12345, 0, &result));
}

}  // namespace

TEST(WinAppProfile, KeepsIntsAndStringsWithTheirDefaults) {
  AfxHeadlessBackend().Reset();
  CWinApp app("profile-test");
  app.SetRegistryKey("Test");
  EXPECT_EQ(app.GetProfileInt("Panel", "X", 42), 42u);
  EXPECT_STREQ(app.GetProfileString("Panel", "Name", "none"), "none");
  EXPECT_TRUE(app.WriteProfileInt("Panel", "X", -7));
  // The getter returns an unsigned value, so -7 needs the cast back to int.
  EXPECT_EQ(static_cast<int>(app.GetProfileInt("Panel", "X", 42)), -7);
  EXPECT_TRUE(app.WriteProfileString("Panel", "Name", "a b/c"));
  EXPECT_STREQ(app.GetProfileString("Panel", "Name"), "a b/c");
  // A value that is not a number reads as the default.
  app.WriteProfileString("Panel", "Y", "12px");
  EXPECT_EQ(app.GetProfileInt("Panel", "Y", 3), 3u);
  EXPECT_EQ(app.GetProfileInt("Other", "X", 5), 5u);  // sections are apart
  AfxHeadlessBackend().Reset();
}
