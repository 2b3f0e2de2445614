// The shared test dialog: template 500 and its logging handlers.
#include "tests/platform/win/test_dialog.h"

namespace {
constexpr DWORD kV = WS_VISIBLE;
// The order here is the tab order that the focus tests expect. A WS_GROUP radio button starts a
// group that runs to the next WS_GROUP control, so A, B and C exclude one another while Other
// stands apart. Entries without kV, C and Hidden, start invisible.
const ControlTemplate kControls[] = {
    {ControlClass::Button, "Go", kGoButton, 4, 4, 40, 14, BS_DEFPUSHBUTTON | WS_TABSTOP | kV},
    {ControlClass::Edit, "", kTextEdit, 4, 24, 60, 12, WS_TABSTOP | kV},
    {ControlClass::Edit, "", kNumberEdit, 4, 40, 60, 12, ES_NUMBER | WS_TABSTOP | kV},
    {ControlClass::Button, "A", kRadioA, 80, 4, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP | kV},
    {ControlClass::Button, "B", kRadioB, 80, 16, 40, 10, BS_AUTORADIOBUTTON | kV},
    {ControlClass::Button, "C", kRadioC, 80, 28, 40, 10, BS_AUTORADIOBUTTON},
    {ControlClass::Button, "Other", kRadioOther, 80, 40, 40, 10, BS_AUTORADIOBUTTON | WS_GROUP | kV},
    {ControlClass::Button, "Check", kCheck, 4, 56, 60, 10, BS_AUTOCHECKBOX | WS_TABSTOP | kV},
    {ControlClass::Trackbar, "", kSlider, 4, 70, 100, 16, WS_TABSTOP | kV},
    {ControlClass::Trackbar, "", kVertSlider, 120, 70, 16, 60, TBS_VERT | WS_TABSTOP | kV},
    {ControlClass::Static, "Label", kLabel, 4, 90, 60, 8, SS_RIGHT | kV},
    {ControlClass::Button, "Hidden", kHiddenButton, 150, 4, 40, 14, BS_PUSHBUTTON | WS_TABSTOP},
    {ControlClass::Button, "Off", kDisabledButton, 150, 24, 40, 14, BS_PUSHBUTTON | WS_TABSTOP | WS_DISABLED | kV},
};
const DialogTemplate kDialog = {kTestDialogId, "Test", "MS Sans Serif", 8, 200, 100,
                                WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, kTestMenuId,
                                kControls, sizeof(kControls) / sizeof(kControls[0])};
// A flat list in depth-first order: a popup's items follow it directly, and MF_END marks the last
// item of a level. Inner closes the level of One, Deep closes Inner, and Two closes the menu bar,
// so moving an entry or its MF_END changes the nesting.
const MenuItemTemplate kMenuItems[] = {
    {MF_POPUP, 0, "&One"},
    {MF_STRING, kTestCommand, "Command"},
    {MF_SEPARATOR, 0, ""},
    {MF_POPUP | MF_END, 0, "Inner"},
    {MF_STRING | MF_END, kTestPopupCommand, "Deep"},
    {MF_POPUP | MF_END, 0, "&Two"},
    {MF_STRING | MF_CHECKED | MF_END, kTestCheckedCommand, "Checked"},
};
const MenuTemplate kMenu = {kTestMenuId, kMenuItems, sizeof(kMenuItems) / sizeof(kMenuItems[0])};
const DWORD kIconPixels[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
const BYTE kIconMask[4] = {0, 0, 0, 1};
const IconResource kIcon = {128, 2, 2, kIconPixels, kIconMask};
const DialogTemplate* const kDialogs[] = {&kDialog};
const MenuTemplate* const kMenus[] = {&kMenu};
const StringResource kStrings[] = {{101, "&About..."}};
const IconResource* const kIcons[] = {&kIcon};
// Both entries use K with Ctrl and differ only in FSHIFT, so a lookup has to compare the shift
// state to tell command 700 from 701.
const ACCEL kAccelEntries[] = {
    {FVIRTKEY | FCONTROL, 'K', kTestCommand},
    {FVIRTKEY | FCONTROL | FSHIFT, 'K', kTestPopupCommand},
};
const AcceleratorTemplate kAccel = {kTestAcceleratorId, kAccelEntries, 2};
const AcceleratorTemplate* const kAccels[] = {&kAccel};
// Each array is paired with a count written by hand; a resource added to an array is not covered
// until its count is raised as well.
const ResourceTable kTable = {kDialogs, 1, kMenus, 1, kStrings, 1, kIcons, 1, kAccels, 1};
}  // namespace

void InstallTestResources() {
  AfxSetResourceTable(&kTable);
  // The backend is shared between tests, so state such as recorded message boxes is cleared before
  // each one starts counting.
  AfxHeadlessBackend().Reset();
}

BEGIN_MESSAGE_MAP(CTestDlg, CDialog)
  ON_BN_CLICKED(kGoButton, &CTestDlg::OnGo)
  ON_EN_CHANGE(kTextEdit, &CTestDlg::OnTextChange)
  ON_COMMAND(kTestCommand, &CTestDlg::OnCommand700)
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEMOVE()
  ON_WM_CLOSE()
  ON_MESSAGE_MAP_SECTION(Extra)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP_SECTION(CTestDlg, Extra)
  ON_WM_TIMER()
  ON_BN_CLICKED(kRadioB, &CTestDlg::OnRadioB)
END_MESSAGE_MAP_SECTION()

void CTestDlg::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  // From here on the member stands for the control: GetDlgItem(kTextEdit) returns &m_textEdit.
  // Handlers that read the members depend on this exchange having run.
  DDX_Control(pDX, kTextEdit, m_textEdit);
  DDX_Control(pDX, kSlider, m_slider);
  DDX_Control(pDX, kCheck, m_check);
}

BOOL CTestDlg::OnInitDialog() {
  // The base call runs the data exchange that attaches the control members, so it comes before
  // anything that might use them.
  CDialog::OnInitDialog();
  m_initialised = true;
  // TRUE leaves the initial focus to the framework, which gives it to the Go button.
  return TRUE;
}

void CTestDlg::OnTextChange() {
  CString text;
  // The text is read back from the control, so the log shows what it held when the notification
  // arrived: typing "hi" logs "change h", then "change hi".
  m_textEdit.GetWindowText(text);
  m_log.push_back(std::string("change ") + text.Str());
}

void CTestDlg::OnHScroll(UINT code, UINT pos, CScrollBar* bar) {
  // The entry holds code, position and control ID, so a left arrow on the slider logs "hscroll 0 0
  // 40". A scroll without a control logs ID 0.
  m_log.push_back("hscroll " + std::to_string(code) + " " + std::to_string(pos) + " " +
                  std::to_string(bar ? bar->GetDlgCtrlID() : 0));
}

void CTestDlg::OnVScroll(UINT code, UINT pos, CScrollBar* bar) {
  m_log.push_back("vscroll " + std::to_string(code) + " " + std::to_string(pos) + " " +
                  std::to_string(bar ? bar->GetDlgCtrlID() : 0));
}

void CTestDlg::OnLButtonDown(UINT flags, CPoint p) {
  m_log.push_back("lbuttondown " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
}

void CTestDlg::OnMouseMove(UINT flags, CPoint p) {
  m_log.push_back("mousemove " + std::to_string(flags) + " " + std::to_string(p.x) + "," + std::to_string(p.y));
}

void CTestDlg::OnClose() {
  // Logged before the base call, which ends the dialog with IDCANCEL.
  m_log.push_back("close");
  CDialog::OnClose();
}
