// CSkyvueApp: the application object. InitInstance runs the main window
// modally and returns FALSE, so the process ends with the window.
// Held by tests/app/Skyvue_test.cpp.
#pragma once

#include "platform/win/afxwin.h"

class CSkyvueApp : public CWinApp {
 public:
  CSkyvueApp();
  ~CSkyvueApp() override;
  BOOL InitInstance() override;

  DECLARE_MESSAGE_MAP()
};

extern CSkyvueApp theApp;
