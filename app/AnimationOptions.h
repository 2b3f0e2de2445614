// CAnimationOptions: the Animation Settings dialog (template 130), which edits
// the owner's frame count and start frame. Held by tests/app/AnimationOptions_test.cpp.
#pragma once

#include "platform/win/afxwin.h"

class CSkyvueDlg;

class CAnimationOptions : public CDialog {
 public:
  CAnimationOptions(CSkyvueDlg* owner, CWnd* pParent);
  ~CAnimationOptions() override;

  CSkyvueDlg* m_pOwner;
  CEdit m_startFrameEdit;
  CEdit m_framesEdit;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL OnInitDialog() override;
  void OnOK() override;

  DECLARE_MESSAGE_MAP()
};
