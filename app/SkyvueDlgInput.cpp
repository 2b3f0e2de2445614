// The main window's input: look commands and arrow keys, the rotation keys,
// the mouse drags applied as rates at every timer tick, the field-of-view
// edits, the sliders, the display check boxes and menu toggles, and the
// diffuse colour. Held by tests/app/SkyvueDlgInput_test.cpp.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "app/SkyvueDlg.h"
#include "app/angle_text.h"
#include "app/globals.h"
#include "app/resource.h"
#include "camera/angles.h"
#include "render/filter_settings.h"

namespace {

CString ReflectanceText(int position) {
  CString text;
  text.Format("%0.4f", std::pow(position / 65536.0f, 2.2));
  return text;
}

// The Display menu is the second item of the menu bar.
CMenu* DisplayMenu(CWnd* wnd) {
  CMenu* bar = wnd->GetMenu();
  return bar ? bar->GetSubMenu(1) : nullptr;
}

void CheckItem(CMenu* menu, UINT position, bool checked) {
  if (menu) menu->CheckMenuItem(position, MF_BYPOSITION | (checked ? MF_CHECKED : MF_UNCHECKED));
}

}  // namespace

BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, Input)
  ON_WM_TIMER()
  ON_WM_KEYDOWN()
  ON_WM_CHAR()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONDBLCLK()
  ON_WM_LBUTTONUP()
  ON_WM_RBUTTONDOWN()
  ON_WM_RBUTTONDBLCLK()
  ON_WM_RBUTTONUP()
  ON_WM_MBUTTONDOWN()
  ON_WM_MBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_HSCROLL()
  ON_WM_VSCROLL()
  ON_BN_CLICKED(IDC_LOOK_UP, &CSkyvueDlg::OnLookUp)
  ON_BN_CLICKED(IDC_LOOK_DOWN, &CSkyvueDlg::OnLookDown)
  ON_BN_CLICKED(IDC_LOOK_RIGHT, &CSkyvueDlg::OnLookRight)
  ON_BN_CLICKED(IDC_LOOK_LEFT, &CSkyvueDlg::OnLookLeft)
  ON_EN_CHANGE(IDC_FOVX, &CSkyvueDlg::OnChangeFovX)
  ON_EN_CHANGE(IDC_FOVY, &CSkyvueDlg::OnChangeFovY)
  ON_BN_CLICKED(IDC_SPHERE_SHAPE, &CSkyvueDlg::OnSphereShape)
  ON_BN_CLICKED(IDC_WINDOW_POPUP, &CSkyvueDlg::OnWindowPopup)
  ON_BN_CLICKED(IDC_TRANSPARENT, &CSkyvueDlg::OnTransparent)
  ON_BN_CLICKED(IDC_DISPLAY_BACKGROUND, &CSkyvueDlg::OnDisplayBackgroundCheck)
  ON_BN_CLICKED(IDC_DISPLAY_SPEC_TEAPOT, &CSkyvueDlg::OnDisplaySpecTeapotCheck)
  ON_BN_CLICKED(IDC_DISPLAY_DIFFUSE_TEAPOT, &CSkyvueDlg::OnDisplayDiffuseTeapotCheck)
  ON_BN_CLICKED(IDC_NO_MIPMAP, &CSkyvueDlg::OnNoMipMap)
  ON_BN_CLICKED(IDC_BILINEAR, &CSkyvueDlg::OnBilinear)
  ON_BN_CLICKED(IDC_DIFFUSE_COLOR, &CSkyvueDlg::OnDiffuseColor)
  ON_COMMAND(ID_FILE_DIFFUSE_COLOR, &CSkyvueDlg::OnDiffuseColor)
  ON_COMMAND(ID_DISPLAY_BACKGROUND, &CSkyvueDlg::OnDisplayBackground)
  ON_COMMAND(ID_DISPLAY_DIFFUSE_TEAPOT, &CSkyvueDlg::OnDisplayDiffuseTeapot)
  ON_COMMAND(ID_DISPLAY_MONOLITH, &CSkyvueDlg::OnDisplayMonolith)
  ON_COMMAND(ID_SPECULAR_INVISIBLE, &CSkyvueDlg::OnSpecularInvisible)
  ON_COMMAND(ID_SPECULAR_OPAQUE, &CSkyvueDlg::OnSpecularOpaque)
  ON_COMMAND(ID_SPECULAR_TRANSPARENT, &CSkyvueDlg::OnSpecularTransparent)
  ON_COMMAND(ID_DISPLAY_MIPMAP, &CSkyvueDlg::OnDisplayMipMap)
  ON_COMMAND(ID_DISPLAY_BILINEAR, &CSkyvueDlg::OnDisplayBilinear)
END_MESSAGE_MAP_SECTION()

// Look commands: a tenth of the field of view per click, a hundredth with
// Shift held. The angles are never wrapped.
float CSkyvueDlg::LookDivisor() const { return (GetAsyncKeyState(VK_SHIFT) & 0x8000) ? 100.0f : 10.0f; }

void CSkyvueDlg::AfterLook() {
  m_viewDir.SetFromAngles(m_theta, m_phi);
  OnRedraw();
}

void CSkyvueDlg::OnLookRight() {
  m_theta += m_fovX / LookDivisor();
  AfterLook();
}

void CSkyvueDlg::OnLookLeft() {
  m_theta -= m_fovX / LookDivisor();
  AfterLook();
}

void CSkyvueDlg::OnLookUp() {
  m_phi += m_fovY / LookDivisor();
  AfterLook();
}

void CSkyvueDlg::OnLookDown() {
  m_phi -= m_fovY / LookDivisor();
  AfterLook();
}

void CSkyvueDlg::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
  switch (nChar) {
    case VK_LEFT: OnLookLeft(); return;
    case VK_UP: OnLookUp(); return;
    case VK_RIGHT: OnLookRight(); return;
    case VK_DOWN: OnLookDown(); return;
    case VK_HOME: ResetCamera(); return;
    default: CDialog::OnKeyDown(nChar, nRepCnt, nFlags);
  }
}

// "1" and "2" turn the objects by 5 radians; the next tick shows it.
void CSkyvueDlg::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags) {
  if (nChar == '1') {
    m_rotation += 5.0f;
  } else if (nChar == '2') {
    m_rotation -= 5.0f;
  } else {
    CDialog::OnChar(nChar, nRepCnt, nFlags);
  }
}

void CSkyvueDlg::OnLButtonDown(UINT nFlags, CPoint point) {
  m_leftDragging = TRUE;
  m_leftDragAnchor = point;
  SetCapture();
  CDialog::OnLButtonDown(nFlags, point);
}

void CSkyvueDlg::OnLButtonDblClk(UINT nFlags, CPoint point) { OnLButtonDown(nFlags, point); }

// Every release ends the look drag, also one outside the window, which would
// otherwise leave the view turning with no button held.
void CSkyvueDlg::OnLButtonUp(UINT, CPoint) {
  m_leftDragging = FALSE;
  ReleaseCapture();
}

void CSkyvueDlg::OnRButtonDown(UINT, CPoint point) {
  m_rightDragging = TRUE;
  m_rightDragAnchor = point;
  SetCapture();
}

void CSkyvueDlg::OnRButtonDblClk(UINT nFlags, CPoint point) { OnRButtonDown(nFlags, point); }

void CSkyvueDlg::OnRButtonUp(UINT, CPoint) {
  m_rightDragging = FALSE;
  ReleaseCapture();
}

void CSkyvueDlg::OnMButtonDown(UINT nFlags, CPoint point) { CDialog::OnMButtonDown(nFlags, point); }
void CSkyvueDlg::OnMButtonUp(UINT nFlags, CPoint point) { CDialog::OnMButtonUp(nFlags, point); }

void CSkyvueDlg::OnMouseMove(UINT, CPoint point) {
  m_mousePos = point;
  m_statusPoint = point;
  UpdateStatusBar();
}

// One tick: the zoom drag, the look drag, the rotation slider, then Redraw.
// The drags act as rates: the offset from the anchor is applied every tick.
void CSkyvueDlg::OnTimer(UINT_PTR) {
  if (m_rightDragging) {
    const int dy = m_mousePos.y - m_rightDragAnchor.y;
    // Held long enough, the drag would reach 180 degrees, where the
    // projection is no longer finite: ZoomBy keeps it within 1 to 170.
    ZoomBy(std::pow(0.9997, dy));
  }
  if (m_leftDragging) {
    const int dx = m_mousePos.x - m_leftDragAnchor.x;
    const int dy = m_mousePos.y - m_leftDragAnchor.y;
    m_theta = static_cast<float>(m_theta + dx * 0.0003);
    m_phi = static_cast<float>(m_phi - dy * 0.0003);
  }
  // Positions 32001 to 33299 are a dead band around the centre 32767.
  const int p = m_rotationSlider.GetPos();
  if (p <= 32000 || p >= 33300) m_rotation += static_cast<float>(p - 32767) * 0.000002f;
  OnRedraw();
  // The camera may have moved under a pointer that stands still.
  if (m_statusPoint.x >= 0) UpdateStatusBar();
}

void CSkyvueDlg::OnChangeFovX() {
  if (g_updatingFovText) return;
  CString text;
  m_fovXEdit.GetWindowText(text);
  m_fovX = RadiansFromText(text);
  if (m_squareAspectCheck.GetCheck()) {
    g_updatingFovText = 1;
    m_fovY = static_cast<float>(FovFromOtherAxis(m_fovX, static_cast<float>(m_viewWidth),
                                                 static_cast<float>(m_viewHeight)));
    m_fovYEdit.SetWindowText(AngleText(m_fovY));
    g_updatingFovText = 0;
  }
}

void CSkyvueDlg::OnChangeFovY() {
  if (g_updatingFovText) return;
  CString text;
  m_fovYEdit.GetWindowText(text);
  m_fovY = RadiansFromText(text);
  if (m_squareAspectCheck.GetCheck()) {
    g_updatingFovText = 1;
    m_fovX = static_cast<float>(FovFromOtherAxis(m_fovY, static_cast<float>(m_viewHeight),
                                                 static_cast<float>(m_viewWidth)));
    m_fovXEdit.SetWindowText(AngleText(m_fovX));
    g_updatingFovText = 0;
  }
}

void CSkyvueDlg::UpdateReflectanceLabels() {
  m_specReflLabel.SetWindowText(ReflectanceText(m_specReflSlider.GetPos()));
  m_diffReflLabel.SetWindowText(ReflectanceText(m_diffReflSlider.GetPos()));
}

// Codes 0 to 5 (line, page, thumb position and thumb track) act; top,
// bottom and end of tracking do nothing.
void CSkyvueDlg::OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  const int id = pScrollBar ? pScrollBar->GetDlgCtrlID() : 0;
  if (id == IDC_EXPOSURE_SLIDER) {
    if (nSBCode <= SB_THUMBTRACK) {
      m_manualRadio.SetCheck(BST_CHECKED);
      m_sineWaveRadio.SetCheck(BST_UNCHECKED);
      m_autoRadio.SetCheck(BST_UNCHECKED);
      RenderFrame();
    }
    return;
  }
  if (id == IDC_SPEC_REFL_SLIDER || id == IDC_DIFF_REFL_SLIDER) {
    if (nSBCode <= SB_THUMBTRACK) {
      UpdateReflectanceLabels();
      RenderFrame();
    }
    return;
  }
  CDialog::OnHScroll(nSBCode, nPos, pScrollBar);
}

void CSkyvueDlg::OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar) {
  const int id = pScrollBar ? pScrollBar->GetDlgCtrlID() : 0;
  if (id == IDC_SPEC_REFL_SLIDER || id == IDC_DIFF_REFL_SLIDER) {
    if (nSBCode <= SB_THUMBTRACK) {
      UpdateReflectanceLabels();
      RenderFrame();
    }
    return;
  }
  CDialog::OnVScroll(nSBCode, nPos, pScrollBar);
}

void CSkyvueDlg::OnSphereShape() { RenderFrame(); }
void CSkyvueDlg::OnWindowPopup() {}
void CSkyvueDlg::OnTransparent() { RenderFrame(); }
void CSkyvueDlg::OnDisplayBackgroundCheck() { RenderFrame(); }
void CSkyvueDlg::OnDisplaySpecTeapotCheck() { RenderFrame(); }
void CSkyvueDlg::OnDisplayDiffuseTeapotCheck() { RenderFrame(); }

// The hidden filter check boxes toggle the filters without touching the menu.
void CSkyvueDlg::OnNoMipMap() { g_mipFilter = g_mipFilter == 1 ? 2 : 1; }
void CSkyvueDlg::OnBilinear() { g_texFilter = g_texFilter == 1 ? 2 : 1; }

void CSkyvueDlg::ToggleDisplayCheck(CButton& check, UINT menuPosition) {
  const int wasChecked = check.GetCheck();
  check.SetCheck(wasChecked ? BST_UNCHECKED : BST_CHECKED);
  CheckItem(DisplayMenu(this), menuPosition, !wasChecked);
}

void CSkyvueDlg::OnDisplayBackground() { ToggleDisplayCheck(m_backgroundCheck, 0); }
void CSkyvueDlg::OnDisplayDiffuseTeapot() { ToggleDisplayCheck(m_diffuseTeapotCheck, 2); }
void CSkyvueDlg::OnDisplayMonolith() { ToggleDisplayCheck(m_monolithCheck, 3); }

// The Specular Teapot pop-up is a radio group: exactly one item is checked.
void CSkyvueDlg::SetSpecularTeapotMode(int mode) {
  m_specTeapotCheck.SetCheck(mode != 0 ? BST_CHECKED : BST_UNCHECKED);
  m_transparentCheck.SetCheck(mode == 2 ? BST_CHECKED : BST_UNCHECKED);
  CMenu* display = DisplayMenu(this);
  CMenu* specular = display ? display->GetSubMenu(1) : nullptr;
  for (int item = 0; item < 3; ++item) CheckItem(specular, static_cast<UINT>(item), item == mode);
}

void CSkyvueDlg::OnSpecularInvisible() { SetSpecularTeapotMode(0); }
void CSkyvueDlg::OnSpecularOpaque() { SetSpecularTeapotMode(1); }
void CSkyvueDlg::OnSpecularTransparent() { SetSpecularTeapotMode(2); }

void CSkyvueDlg::OnDisplayMipMap() {
  const bool on = g_mipFilter == 1;
  g_mipFilter = on ? 2 : 1;
  CheckItem(DisplayMenu(this), 5, on);
}

void CSkyvueDlg::OnDisplayBilinear() {
  const bool on = g_texFilter == 1;
  g_texFilter = on ? 2 : 1;
  CheckItem(DisplayMenu(this), 6, on);
}

// The colour is linearised with the 2.2 power; it takes effect when the next
// diffuse map is loaded. The dialog opens on the current colour (the 2.2 root
// of each channel, rounded), so OK without a change keeps it.
void CSkyvueDlg::OnDiffuseColor() {
  const auto encoded = [](float channel) {
    const double c = std::pow(std::clamp(static_cast<double>(channel), 0.0, 1.0), 1.0 / static_cast<double>(2.2f));
    return static_cast<BYTE>(std::lround(c * 255.0));
  };
  CColorDialog dialog(RGB(encoded(m_diffuseColor.x), encoded(m_diffuseColor.y), encoded(m_diffuseColor.z)),
                      CC_RGBINIT, nullptr);
  if (dialog.DoModal() != IDOK) return;
  const COLORREF c = dialog.GetColor();
  const auto linear = [](unsigned channel) {
    return static_cast<float>(std::pow(channel / 255.0f, static_cast<double>(2.2f)));
  };
  m_diffuseColor = Vec3(linear(c & 0xFF), linear((c >> 8) & 0xFF), linear((c >> 16) & 0xFF));
}
