// CWinApp: the one application object, and the framework entry AfxWinMain
// that runs it: InitInstance, then (when it returns TRUE) Run, then ExitInstance.
// Held by tests/platform/win/win_app_test.cpp.
#pragma once

#include "platform/win/message_map.h"

class CWnd;

class CWinApp : public CCmdTarget {
 public:
  explicit CWinApp(LPCTSTR appName = nullptr);
  ~CWinApp() override;

  virtual BOOL InitInstance();
  // Every window of this framework runs its own modal loop, so nothing is left
  // to run once InitInstance has returned: Run ends the application.
  virtual int Run();
  virtual int ExitInstance();

  HICON LoadIcon(UINT id) const;

  // The profile: settings kept between runs under the company name given
  // here (the backend decides where; the Qt one uses the user's
  // configuration directory).
  void SetRegistryKey(LPCTSTR company);
  UINT GetProfileInt(LPCTSTR section, LPCTSTR entry, int defaultValue);
  BOOL WriteProfileInt(LPCTSTR section, LPCTSTR entry, int value);
  CString GetProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR defaultValue = nullptr);
  BOOL WriteProfileString(LPCTSTR section, LPCTSTR entry, LPCTSTR value);
  // Kept for the program's start-up sequence: controls are always drawn in 3-D.
  BOOL Enable3dControlsStatic() { return TRUE; }

  CWnd* m_pMainWnd = nullptr;
  const char* m_pszAppName = nullptr;
  const char* m_pszRegistryKey = nullptr;

 protected:
  // The framework's Help command; no help file is installed, so it shows nothing.
  void OnHelp();
  DECLARE_MESSAGE_MAP()
};

CWinApp* AfxGetApp();
CWnd* AfxGetMainWnd();
// Runs the application object; returns the process exit code.
int AfxWinMain();
// A message box owned by the main window, captioned with the application's name.
int AfxMessageBox(LPCTSTR text, UINT type = MB_OK, UINT helpId = 0);
