// Animation preview through the Direct3D frame renderer and frame export
// through the software renderers, at twice the size and reduced 2 × 2.
// Held by tests/app/SkyvueDlgAnimation_test.cpp.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "app/SkyvueDlg.h"
#include "app/angle_text.h"
#include "app/renderdialog.h"
#include "app/resource.h"
#include "camera/keyframe_splines.h"
#include "image/disk_space.h"

BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, Animation)
  ON_BN_CLICKED(IDC_PREVIEW, &CSkyvueDlg::OnPreview)
  ON_BN_CLICKED(IDC_RENDER, &CSkyvueDlg::OnRender)
END_MESSAGE_MAP_SECTION()

bool CSkyvueDlg::ApplyFrame(const KeyframeSplines& splines, int frame) {
  const auto camera = ApplyAnimationFrame(splines, frame, m_animFrames, m_keyframes.GetSize());
  if (!camera) return false;
  m_theta = camera->theta;
  m_phi = camera->phi;
  m_viewDir = camera->viewDir;
  m_fovX = camera->fovX;
  m_fovY = camera->fovY;
  return true;
}

void CSkyvueDlg::ShowCameraAngles() {
  m_thetaEdit.SetWindowText(AngleText(m_theta));
  m_phiEdit.SetWindowText(AngleText(m_phi));
}

// Both commands need two keyframes to interpolate between and more than one
// frame to spread them over; say what is missing instead of doing nothing.
bool CSkyvueDlg::AnimationIsPlayable() {
  if (m_keyframes.GetSize() < 2) {
    MessageBox("An animation needs at least two keyframes.");
    return false;
  }
  if (m_animFrames <= 1) {
    MessageBox("An animation needs more than one frame (see the animation settings).");
    return false;
  }
  return true;
}

void CSkyvueDlg::OnPreview() {
  if (!AnimationIsPlayable()) return;
  const KeyframeSplines splines = BuildKeyframeSplines(m_keyframes);
  for (int i = 0; i < m_animFrames; ++i) {
    ApplyFrame(splines, i);
    RenderFrame();
    ShowCameraAngles();
  }
}

void CSkyvueDlg::OnRender() {
  CRenderDialog dialog(nullptr);
  if (dialog.DoModal() != IDOK) return;
  const int w = dialog.m_outputWidth;
  const int h = dialog.m_outputHeight;
  if (!AnimationIsPlayable()) return;
  if (m_startFrame < 0) {
    MessageBox("The first frame to render cannot be negative (see the animation settings).");
    return;
  }
  if (w <= 0 || h <= 0 || w > 16384 || h > 16384) {
    MessageBox("The output width and height must be between 1 and 16384 pixels.");
    return;
  }
  if (!m_panoramaImage.m_rows) {
    MessageBox("Rendering an animation needs a panorama: load one first.");
    return;
  }
  const int total = m_animFrames - m_startFrame;
  if (!ExportFitsOnDisk(w, h)) return;
  const KeyframeSplines splines = BuildKeyframeSplines(m_keyframes);
  int written = 0;
  for (int i = m_startFrame; i < m_animFrames; ++i) {
    ApplyFrame(splines, i);
    switch (m_panoProjection) {
      case 0: RenderSpherical(m_viewDir, m_viewUp, &m_viewImage, 2 * w, 2 * h, m_fovX, m_fovY); break;
      case 1: RenderCylindrical(m_viewDir, m_viewUp, &m_viewImage, 2 * w, 2 * h, m_fovX, m_fovY); break;
      default: RenderFlat(m_viewDir, m_viewUp, &m_viewImage, 2 * w, 2 * h, m_fovX, m_fovY); break;
    }
    if (m_viewImage.m_rows) m_viewImage.Downsample2x();
    char name[32];
    std::snprintf(name, sizeof name, "out%04d.bmp", i);
    std::string reason;
    if (!m_viewImage.m_rows) {
      reason = std::string("not enough memory for the ") + std::to_string(2 * w) + " x " + std::to_string(2 * h) +
               " picture of " + name;
    } else {
      PresentViewImage(TRUE);
      ShowCameraAngles();
      if (m_viewImage.SaveBmp(name, &reason)) {
        ReportExportProgress(++written, total);
        continue;
      }
    }
    // The frames after a failed one would fail alike (a full disk, a
    // missing directory): stop and say how far the export came.
    ReportExportProgress(0, 0);
    CString text;
    text.Format("Error writing the animation frames\n%s\n%d of %d frames were written.", reason.c_str(), written,
                total);
    MessageBox(text);
    return;
  }
  ReportExportProgress(0, 0);
}

// The frames' bytes against the free space of the current directory, where
// they go. Each frame is written whole beside the file it replaces, which is
// freed only after: the peak is one frame more than what went before.
bool CSkyvueDlg::ExportFitsOnDisk(int w, int h) {
  const long long available = AvailableDiskBytes(".");
  if (available < 0) return true;  // cannot be told: the writes will say
  constexpr long long kBlock = 4096;  // files take whole blocks
  const long long frameBytes =
      (kBmpHeaderBytes + static_cast<long long>((3 * w + 3) & ~3) * h + kBlock - 1) / kBlock * kBlock;
  long long used = 0, needed = 0;
  for (int i = m_startFrame; i < m_animFrames; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "out%04d.bmp", i);
    needed = std::max(needed, used + frameBytes);
    used += frameBytes - (ExistingFileBytes(name) + kBlock - 1) / kBlock * kBlock;
  }
  if (needed <= available) return true;
  constexpr double kMb = 1024.0 * 1024.0;
  char here[4096];
  CString text;
  text.Format("The %d frames need about %.1f MB, but the disk holding %s has only %.1f MB free; no frame was written.",
              m_animFrames - m_startFrame, static_cast<double>(needed) / kMb, ::getcwd(here, sizeof here) ? here : ".",
              static_cast<double>(available) / kMb);
  MessageBox(text);
  return false;
}

void CSkyvueDlg::ReportExportProgress(int frame, int count) {
  static CString s_caption;
  if (count > 0) {
    if (frame == 1) GetWindowText(s_caption);
    CString text;
    text.Format("%s - rendering frame %d of %d", static_cast<const char*>(s_caption), frame, count);
    SetWindowText(text);
    UpdateWindow();
  } else if (!s_caption.IsEmpty()) {
    SetWindowText(s_caption);
    s_caption.Empty();
  }
}
