/*
 * Copies the owner's frame count and start frame into two edits when the dialog opens and writes
 * them back in OnOK alone, so leaving by Cancel keeps the owner's values.
 */
#include "app/AnimationOptions.h"

#include <cstdlib>

#include "app/SkyvueDlg.h"
#include "app/resource.h"

CAnimationOptions::CAnimationOptions(CSkyvueDlg* owner, CWnd* pParent)
    : CDialog(IDD_ANIMATION_OPTIONS, pParent), m_pOwner(owner) {}

CAnimationOptions::~CAnimationOptions() = default;

BEGIN_MESSAGE_MAP(CAnimationOptions, CDialog)
END_MESSAGE_MAP()

void CAnimationOptions::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_ANIM_START_FRAME, m_startFrameEdit);
  DDX_Control(pDX, IDC_ANIM_FRAMES, m_framesEdit);
}

BOOL CAnimationOptions::OnInitDialog() {
  CDialog::OnInitDialog();
  CString text;
  text.Format("%d", m_pOwner->m_animFrames);
  m_framesEdit.SetWindowText(text);
  text.Format("%d", m_pOwner->m_startFrame);
  m_startFrameEdit.SetWindowText(text);
  return TRUE;
}

void CAnimationOptions::OnOK() {
  CString text;
  m_framesEdit.GetWindowText(text);
  // atoi stops at the first character that is not part of a number: "12abc" stores 12, and an
  // empty edit stores 0.
  m_pOwner->m_animFrames = std::atoi(text);
  m_startFrameEdit.GetWindowText(text);
  m_pOwner->m_startFrame = std::atoi(text);
  CDialog::OnOK();
}
