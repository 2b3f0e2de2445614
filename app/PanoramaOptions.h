// CPanoramaOptions: the Panorama Image Options dialog (template 129), which
// edits the owner's panorama projection, extent and "Use Direct 3D".
// Held by tests/app/PanoramaOptions_test.cpp.
#pragma once

#include "platform/win/afxwin.h"

class CSkyvueDlg;

class CPanoramaOptions : public CDialog {
 public:
  CPanoramaOptions(CSkyvueDlg* owner, CWnd* pParent);
  ~CPanoramaOptions() override;

  CSkyvueDlg* m_pOwner;
  CButton m_useDirect3DCheck;
  CButton m_flatRadio;
  CButton m_sphericalRadio;
  CEdit m_yBottomEdit;
  CEdit m_yTopEdit;
  CEdit m_xFovEdit;
  CButton m_cylindricalRadio;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;
  void OnPaint();

  DECLARE_MESSAGE_MAP()
};
