// CAboutDlg: the About dialog (template 100), opened from the system menu and
// from Help ▸ About. OK closes it; the web-address button does nothing.
// Held by tests/app/AboutDlg_test.cpp.
#pragma once

#include "platform/win/afxwin.h"

class CAboutDlg : public CDialog {
 public:
  CAboutDlg();
  ~CAboutDlg() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};
