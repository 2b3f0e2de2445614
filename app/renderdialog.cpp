/*
 * Carries the output size from the two int members into the edit boxes when the dialog opens and
 * back into them on OK, so Cancel leaves the members unchanged.
 */
#include "app/renderdialog.h"

#include <cstdlib>

#include "app/resource.h"

CRenderDialog::CRenderDialog(CWnd* pParent) : CDialog(IDD_RENDER_DIALOG, pParent) {}

CRenderDialog::~CRenderDialog() = default;

BEGIN_MESSAGE_MAP(CRenderDialog, CDialog)
END_MESSAGE_MAP()

void CRenderDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_RENDER_HEIGHT, m_heightEdit);
  DDX_Control(pDX, IDC_RENDER_WIDTH, m_widthEdit);
}

BOOL CRenderDialog::OnInitDialog() {
  // Has to come first: it runs DoDataExchange, which attaches the edit members to their controls.
  CDialog::OnInitDialog();
  CString text;
  text.Format("%d", m_outputWidth);
  m_widthEdit.SetWindowText(text);
  text.Format("%d", m_outputHeight);
  m_heightEdit.SetWindowText(text);
  return TRUE;
}

void CRenderDialog::OnOK() {
  CString text;
  m_widthEdit.GetWindowText(text);
  // Empty text gives 0, which is stored as it is.
  m_outputWidth = std::atoi(text);
  m_heightEdit.GetWindowText(text);
  m_outputHeight = std::atoi(text);
  CDialog::OnOK();
}
