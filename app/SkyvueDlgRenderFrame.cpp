// One Direct3D frame of the view ("Test" and every redraw path): the window's
// controls are read into a FrameState, the scene is drawn by the frame
// renderer, and the exposure slider, its ticks and the label are written back.
// When nothing the picture depends on has changed since the last frame drawn,
// only the exposure step runs (its state and read-outs move exactly as a
// drawn frame would move them) and the picture already in the window stays:
// an idle viewer draws nothing.
// Held by tests/app/SkyvueDlgRenderFrame_test.cpp.
#include <algorithm>
#include <cstring>

#include "app/SkyvueDlg.h"
#include "app/resource.h"
#include "core/same_bits.h"
#include "render/d3d7windowmfc.h"
#include "image/environment_globals.h"
#include "render/filter_settings.h"
#include "render/frame_renderer.h"

namespace {

bool SameExposureInputs(const FrameState& a, const FrameState& b) {
  return SameBits(a.m_theta, b.m_theta) && SameBits(a.m_phi, b.m_phi) && SameBits(a.m_fovX, b.m_fovX) &&
         SameBits(a.m_fovY, b.m_fovY) && SameBits(a.m_exposure, b.m_exposure) && a.m_sineWave == b.m_sineWave &&
         a.m_manual == b.m_manual && a.m_exposureSliderPos == b.m_exposureSliderPos;
}

// What the exposure step writes, and nothing else of the frame.
void CopyExposureResults(const FrameState& from, FrameState& to) {
  to.m_exposure = from.m_exposure;
  to.m_exposureSliderMoved = from.m_exposureSliderMoved;
  to.m_exposureSliderPos = from.m_exposureSliderPos;
  to.m_clearExposureTicks = from.m_clearExposureTicks;
  to.m_setExposureTick = from.m_setExposureTick;
  to.m_exposureTickPos = from.m_exposureTickPos;
  to.m_exposureLabelText = from.m_exposureLabelText;
}

}  // namespace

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

  // A camera the renderer replaces is drawn every time (it is rare and its
  // exposure step runs on the replacement).
  const bool sameScene = m_frameCacheValid && FrameCameraIsDrawable(state) && m_lastMipFilter == g_mipFilter && m_lastTexFilter == g_texFilter &&
                         std::equal(g_specularLayers, g_specularLayers + 3, m_lastLayers) &&
                         std::equal(g_diffuseLayers, g_diffuseLayers + 3, m_lastLayers + 3);
  bool drawn = true;
  if (sameScene) {
    const float velocity = g_exposureVelocity;
    const float phase = g_exposurePhase;
    FrameState probe = state;
    // The exposure step is a function of the camera, the mode, the slider and
    // its own state: the same inputs as the last step give its results again
    // (a settled automatic exposure is such a fixed point), so they are reused.
    if (m_exposureMemo.valid && SameExposureInputs(state, m_exposureMemo.in) &&
        SameBits(m_exposureMemo.velocityIn, velocity) && SameBits(m_exposureMemo.phaseIn, phase)) {
      CopyExposureResults(m_exposureMemo.out, probe);
      g_exposureVelocity = m_exposureMemo.velocityOut;
      g_exposurePhase = m_exposureMemo.phaseOut;
    } else {
      UpdateFrameExposure(probe);
      m_exposureMemo = {true, state, velocity, phase, probe, g_exposureVelocity, g_exposurePhase};
    }
    if (SameFramePicture(probe, m_lastFrame)) {
      // The frame would come out as the one in the window: keep the renderer's
      // other results from it and the exposure's from this step.
      state = m_lastFrame;
      CopyExposureResults(probe, state);
      drawn = false;
    } else {
      g_exposureVelocity = velocity;
      g_exposurePhase = phase;
    }
  }
  if (drawn) {
    RenderFrameScene(g_renderWindow.m_device, g_renderWindow.m_context, state);
    m_lastFrame = state;
    m_lastMipFilter = g_mipFilter;
    m_lastTexFilter = g_texFilter;
    std::copy(g_specularLayers, g_specularLayers + 3, m_lastLayers);
    std::copy(g_diffuseLayers, g_diffuseLayers + 3, m_lastLayers + 3);
    m_frameCacheValid = true;
    m_softwareViewValid = false;  // this frame goes over the software view
  }

  m_exposure = state.m_exposure;
  m_viewDir = state.m_viewDir;
  m_projMatrix = state.m_projMatrix;
  m_viewMatrix = state.m_viewMatrix;
  m_worldMatrix = state.m_worldMatrix;
  if (state.m_exposureSliderMoved) m_exposureSlider.SetPos(state.m_exposureSliderPos);
  if (state.m_clearExposureTicks) m_exposureSlider.ClearTics(FALSE);
  if (state.m_setExposureTick) m_exposureSlider.SetTic(state.m_exposureTickPos);
  CString label;
  m_exposureLabel.GetWindowText(label);
  if (!(label == state.m_exposureLabelText.c_str())) m_exposureLabel.SetWindowText(state.m_exposureLabelText.c_str());
  m_statusBar.SetText(ExposureReadout(), 1);
  if (!drawn) return;

  CDC* dc = GetDC();
  if (dc) {
    PresentFrame(*dc);
    ReleaseDC(dc);
  }
}
