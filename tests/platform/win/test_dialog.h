// A small dialog template and a dialog class that logs every message it
// handles, shared by the window-layer tests.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win/afxwin.h"
#include "platform/win/headless_backend.h"

constexpr UINT kTestDialogId = 500;
constexpr UINT kTestMenuId = 600;
constexpr UINT kTestAcceleratorId = 800;  // Ctrl+K: 700, Ctrl+Shift+K: 701
constexpr UINT kTestCommand = 700;
constexpr UINT kTestPopupCommand = 701;
constexpr UINT kTestCheckedCommand = 702;
constexpr int kGoButton = 10;
constexpr int kTextEdit = 11;
constexpr int kNumberEdit = 12;
constexpr int kRadioA = 20;
constexpr int kRadioB = 21;
constexpr int kRadioC = 22;
constexpr int kRadioOther = 23;
constexpr int kCheck = 30;
constexpr int kSlider = 40;
constexpr int kVertSlider = 41;
constexpr int kLabel = 50;
constexpr int kHiddenButton = 60;
constexpr int kDisabledButton = 61;

// Installs the test resources for the lifetime of a test.
void InstallTestResources();

class CTestDlg : public CDialog {
 public:
  CTestDlg() : CDialog(kTestDialogId) {}
  std::vector<std::string> m_log;
  CEdit m_textEdit;
  CSliderCtrl m_slider;
  CButton m_check;
  bool m_initialised = false;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnGo() { m_log.push_back("go"); }
  void OnTextChange();
  void OnCommand700() { m_log.push_back("command 700"); }
  void OnHScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  void OnTimer(UINT_PTR id) { m_log.push_back("timer " + std::to_string(id)); }
  void OnKeyDown(UINT key, UINT, UINT) { m_log.push_back("keydown " + std::to_string(key)); }
  void OnChar(UINT ch, UINT, UINT) { m_log.push_back(std::string("char ") + static_cast<char>(ch)); }
  void OnLButtonDown(UINT flags, CPoint p);
  void OnMouseMove(UINT flags, CPoint p);
  void OnClose();
  DECLARE_MESSAGE_MAP()
  DECLARE_MESSAGE_MAP_SECTION(Extra)
  void OnRadioB() { m_log.push_back("radio b"); }
};

// The test resources installed for each test, and the headless backend.
class TestResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override { InstallTestResources(); }
  HeadlessBackend& Backend() { return AfxHeadlessBackend(); }
};

// The test dialog, created for each test and destroyed after it.
class TestDialogTest : public TestResourcesTest {
 protected:
  void SetUp() override {
    TestResourcesTest::SetUp();
    ASSERT_TRUE(m_dlg.Create(kTestDialogId));
  }
  void TearDown() override { m_dlg.DestroyWindow(); }
  CTestDlg m_dlg;
};
