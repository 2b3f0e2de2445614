// CRenderDialog: the Render dialog (template 132) asking for the output size
// of an animation export; it starts at 720 × 480 every time.
// Held by tests/app/renderdialog_test.cpp.
#pragma once

#include "platform/win/afxwin.h"

class CRenderDialog : public CDialog {
 public:
  explicit CRenderDialog(CWnd* pParent);
  ~CRenderDialog() override;

  int m_outputWidth = 720;
  int m_outputHeight = 480;
  CEdit m_heightEdit;
  CEdit m_widthEdit;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  DECLARE_MESSAGE_MAP()
};
