// One Direct3D frame of the view ("Test" and every redraw path): the window's
// controls are read into a FrameState, the scene is drawn by the frame
// renderer, and the exposure slider, its ticks and the label are written back.
// Held by tests/app/SkyvueDlgRenderFrame_test.cpp.
#include "app/SkyvueDlg.h"
#include "app/resource.h"
#include "render/d3d7windowmfc.h"
#include "render/frame_renderer.h"

BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, RenderFrame)
  ON_BN_CLICKED(IDC_TEST, &CSkyvueDlg::RenderFrame)
END_MESSAGE_MAP_SECTION()

void CSkyvueDlg::RenderFrame() {
  if (!g_renderWindow.m_ready) {
    MessageBox("Not Working!");
    return;
  }
  FrameState state;
  state.m_theta = m_theta;
  state.m_phi = m_phi;
  state.m_fovX = m_fovX;
  state.m_fovY = m_fovY;
  state.m_rotation = m_rotation;
  state.m_exposure = m_exposure;
  state.m_background = m_backgroundCheck.GetCheck() == BST_CHECKED;
  state.m_specularTeapot = m_specTeapotCheck.GetCheck() == BST_CHECKED;
  state.m_diffuseTeapot = m_diffuseTeapotCheck.GetCheck() == BST_CHECKED;
  state.m_monolith = m_monolithCheck.GetCheck() == BST_CHECKED;
  state.m_transparent = m_transparentCheck.GetCheck() == BST_CHECKED;
  state.m_sineWave = m_sineWaveRadio.GetCheck() == BST_CHECKED;
  state.m_manual = m_manualRadio.GetCheck() == BST_CHECKED;
  state.m_exposureSliderPos = m_exposureSlider.GetPos();
  state.m_specularReflectance = m_specReflSlider.GetPos();
  state.m_diffuseReflectance = m_diffReflSlider.GetPos();

  RenderFrameScene(g_renderWindow.m_device, g_renderWindow.m_context, state);

  m_exposure = state.m_exposure;
  m_viewDir = state.m_viewDir;
  m_projMatrix = state.m_projMatrix;
  m_viewMatrix = state.m_viewMatrix;
  m_worldMatrix = state.m_worldMatrix;
  if (state.m_exposureSliderMoved) m_exposureSlider.SetPos(state.m_exposureSliderPos);
  if (state.m_clearExposureTicks) m_exposureSlider.ClearTics(FALSE);
  if (state.m_setExposureTick) m_exposureSlider.SetTic(state.m_exposureTickPos);
  m_exposureLabel.SetWindowText(state.m_exposureLabelText.c_str());

  CDC* dc = GetDC();
  if (dc) {
    PresentFrame(*dc);
    ReleaseDC(dc);
  }
}
