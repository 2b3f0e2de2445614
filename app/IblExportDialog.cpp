/*
 * Fills the edits and radio buttons from the public members when the dialog opens and stores the
 * choices back on OK, so a caller sets the members before showing it and reads them afterwards.
 * The size is checked before any member is written, so a refused OK changes none of them.
 */
#include "app/IblExportDialog.h"

#include <cerrno>
#include <cstdlib>

#include "app/resource.h"

CIblExportDialog::CIblExportDialog(CWnd* pParent) : CDialog(IDD_IBL_EXPORT, pParent) {}

CIblExportDialog::~CIblExportDialog() = default;

BEGIN_MESSAGE_MAP(CIblExportDialog, CDialog)
END_MESSAGE_MAP()

void CIblExportDialog::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_IBL_SIZE, m_sizeEdit);
  DDX_Control(pDX, IDC_IBL_ROTATE, m_rotateEdit);
  DDX_Control(pDX, IDC_IBL_RGBA16F, m_rgba16Radio);
  DDX_Control(pDX, IDC_IBL_RGBA32F, m_rgba32Radio);
}

BOOL CIblExportDialog::OnInitDialog() {
  CDialog::OnInitDialog();
  CString text;
  text.Format("%d", m_size);
  m_sizeEdit.SetWindowText(text);
  text.Format("%0.2f", m_rotateDegrees);
  m_rotateEdit.SetWindowText(text);
  m_rgba16Radio.SetCheck(m_float32 ? BST_UNCHECKED : BST_CHECKED);
  m_rgba32Radio.SetCheck(m_float32 ? BST_CHECKED : BST_UNCHECKED);
  return TRUE;
}

void CIblExportDialog::OnOK() {
  CString text;
  m_sizeEdit.GetWindowText(text);
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success.
  errno = 0;
  const long size = std::strtol(text, &end, 10);
  // An empty edit leaves end at the start, and "256px" leaves it on the p. size & (size - 1)
  // clears the lowest set bit: 256 & 255 is 0, but 300 & 299 is 296.
  if (end == static_cast<const char*>(text) || *end != '\0' || errno != 0 || size < 16 || size > 2048 ||
      (size & (size - 1)) != 0) {
    MessageBox(kIblSizeMessage);
    return;
  }
  m_size = static_cast<int>(size);
  m_float32 = m_rgba32Radio.GetCheck() == BST_CHECKED;
  m_rotateEdit.GetWindowText(text);
  m_rotateDegrees = std::atof(text);
  CDialog::OnOK();
}
