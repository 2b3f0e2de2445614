// The application object and its start-up sequence.
#include "app/Skyvue.h"

#include "app/SkyvueDlg.h"
#include "app/resources.h"

BEGIN_MESSAGE_MAP(CSkyvueApp, CWinApp)
  ON_COMMAND(ID_HELP, &CSkyvueApp::OnHelp)
END_MESSAGE_MAP()

CSkyvueApp::CSkyvueApp() { AfxSetResourceTable(&SkyvueResourceTable()); }

CSkyvueApp::~CSkyvueApp() = default;

BOOL CSkyvueApp::InitInstance() {
  Enable3dControlsStatic();
  CSkyvueDlg dlg;
  m_pMainWnd = &dlg;
  dlg.DoModal();
  // The main window goes with this frame; nothing may reach it afterwards.
  m_pMainWnd = nullptr;
  return FALSE;
}
