/*
 * Shows the owner's panorama settings in degrees and stores them back in radians on OK. The owner
 * keeps the vertical extent as a size and a negated centre, while the user edits a bottom and a
 * top angle, so OnInitDialog and OnOK apply opposite conversions and must be changed together.
 */
#include "app/PanoramaOptions.h"

#include <cmath>
#include <cstdlib>

#include "app/SkyvueDlg.h"
#include "app/resource.h"
#include "render/d3d7windowmfc.h"

namespace {

constexpr double kPi = 3.141592653589793;

}  // namespace

CPanoramaOptions::CPanoramaOptions(CSkyvueDlg* owner, CWnd* pParent)
    : CDialog(IDD_PANORAMA_OPTIONS, pParent), m_pOwner(owner) {}

CPanoramaOptions::~CPanoramaOptions() = default;

BEGIN_MESSAGE_MAP(CPanoramaOptions, CDialog)
  ON_WM_PAINT()
END_MESSAGE_MAP()

void CPanoramaOptions::DoDataExchange(CDataExchange* pDX) {
  CDialog::DoDataExchange(pDX);
  DDX_Control(pDX, IDC_PANO_USE_DIRECT3D, m_useDirect3DCheck);
  DDX_Control(pDX, IDC_PANO_FLAT, m_flatRadio);
  DDX_Control(pDX, IDC_PANO_SPHERICAL, m_sphericalRadio);
  DDX_Control(pDX, IDC_PANO_YBOTTOM, m_yBottomEdit);
  DDX_Control(pDX, IDC_PANO_YTOP, m_yTopEdit);
  DDX_Control(pDX, IDC_PANO_XFOV, m_xFovEdit);
  DDX_Control(pDX, IDC_PANO_CYLINDRICAL, m_cylindricalRadio);
}

// Begins and ends a paint without drawing anything.
void CPanoramaOptions::OnPaint() { CPaintDC dc(this); }

BOOL CPanoramaOptions::OnInitDialog() {
  CDialog::OnInitDialog();
  const CSkyvueDlg& o = *m_pOwner;
  switch (o.m_panoProjection) {
    case 0: m_sphericalRadio.SetCheck(BST_CHECKED); break;
    case 1: m_cylindricalRadio.SetCheck(BST_CHECKED); break;
    default: m_flatRadio.SetCheck(BST_CHECKED); break;
  }
  CString text;
  text.Format("%0.2f", o.m_panoFovX * 180.0 / kPi);
  m_xFovEdit.SetWindowText(text);
  // With the extent at π and the centre at 0, the bottom reads -90.00 and the top 90.00.
  text.Format("%0.2f", -(o.m_panoFovY / 2.0f + o.m_panoCenterY) * 180.0f / kPi);
  m_yBottomEdit.SetWindowText(text);
  text.Format("%0.2f", -(o.m_panoCenterY - o.m_panoFovY / 2.0f) * 180.0f / kPi);
  m_yTopEdit.SetWindowText(text);
  // Without a ready render window the box stays unchecked and disabled, so OK then stores FALSE.
  if (g_renderWindow.m_ready) {
    m_useDirect3DCheck.SetCheck(o.m_useDirect3D ? BST_CHECKED : BST_UNCHECKED);
  } else {
    m_useDirect3DCheck.EnableWindow(FALSE);
  }
  return TRUE;
}

void CPanoramaOptions::OnOK() {
  CSkyvueDlg& o = *m_pOwner;
  CString text;
  m_xFovEdit.GetWindowText(text);
  o.m_panoFovX = static_cast<float>(std::atof(text) * kPi / 180.0);
  m_yTopEdit.GetWindowText(text);
  const float t = static_cast<float>(-std::atof(text) * kPi / 180.0);
  m_yBottomEdit.GetWindowText(text);
  const float b = static_cast<float>(-std::atof(text) * kPi / 180.0);
  // The absolute value accepts top and bottom in either order. Top 60 and bottom -30 give an
  // extent of 90 degrees and a centre of -15, the negated form of 15 degrees upwards.
  o.m_panoFovY = std::fabs(b - t);
  o.m_panoCenterY = (t + b) / 2.0f;
  const int cylindrical = m_cylindricalRadio.GetCheck() == BST_CHECKED ? 1 : 0;
  const int flat = m_flatRadio.GetCheck() == BST_CHECKED ? 1 : 0;
  // Gives 0 for spherical, 1 for cylindrical and 2 for flat, the same codes OnInitDialog switches
  // on.
  o.m_panoProjection = cylindrical + 2 * flat;
  // A flat picture's horizontal extent follows from its vertical one and its
  // aspect; with no panorama loaded there is no aspect and the typed value
  // stays.
  const unsigned w = static_cast<unsigned>(o.m_panoramaImage.m_width);
  const unsigned h = static_cast<unsigned>(o.m_panoramaImage.m_height);
  if (flat && h != 0) {
    const double halfY = 0.5f * o.m_panoFovY;
    // The half-angle tangents scale with the aspect: 90 degrees vertically on a 2:1 picture gives
    // 2·atan(2), about 126.87 degrees. The product is already a double when it is divided by h, so
    // the ratio is not truncated.
    o.m_panoFovX = static_cast<float>(2.0 * std::atan(std::tan(halfY) * w / h));
  }
  o.m_useDirect3D = m_useDirect3DCheck.GetCheck() == BST_CHECKED ? TRUE : FALSE;
  CDialog::OnOK();
}
