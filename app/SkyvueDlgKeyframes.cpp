// The keyframe track: Add, Set, Delete, Next, Prev and Current, with the
// number box and the count label. Held by tests/app/SkyvueDlgKeyframes_test.cpp.
#include <cstdlib>

#include "app/SkyvueDlg.h"
#include "app/angle_text.h"
#include "app/globals.h"
#include "app/resource.h"

// Stores camera poses in an array and brings them back into the live view. Add and Set take a
// snapshot of the camera, while Next, Prev and Delete move a zero-based index, refresh the
// one-based number box and then apply the pose at that index. Add and Set leave the view alone,
// since the camera already stands at the stored pose.
BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, Keyframes)
  ON_BN_CLICKED(IDC_KEYFRAME_NEXT, &CSkyvueDlg::OnKeyframeNext)
  ON_BN_CLICKED(IDC_KEYFRAME_PREV, &CSkyvueDlg::OnKeyframePrev)
  ON_BN_CLICKED(IDC_KEYFRAME_CURRENT, &CSkyvueDlg::ApplyCurrentKeyframe)
  ON_BN_CLICKED(IDC_KEYFRAME_DELETE, &CSkyvueDlg::OnKeyframeDelete)
  ON_BN_CLICKED(IDC_KEYFRAME_ADD, &CSkyvueDlg::OnKeyframeAdd)
  ON_BN_CLICKED(IDC_KEYFRAME_SET, &CSkyvueDlg::OnKeyframeSet)
END_MESSAGE_MAP_SECTION()

Keyframe CSkyvueDlg::CaptureCamera() const {
  Keyframe k;
  k.theta = m_theta;
  k.phi = m_phi;
  k.up = m_viewUp;
  k.fovX = m_fovX;
  k.fovY = m_fovY;
  return k;
}

void CSkyvueDlg::UpdateKeyframeDisplay() {
  CString text;
  text.Format("/ %d", m_keyframes.GetSize());
  m_keyframeCountLabel.SetWindowText(text);
  text.Format("%d", m_currentKeyframe + 1);
  m_keyframeEdit.SetWindowText(text);
}

void CSkyvueDlg::ApplyCurrentKeyframe() {
  if (m_keyframes.GetSize() == 0) return;
  const Keyframe& k = m_keyframes.ElementAt(m_currentKeyframe);
  m_theta = k.theta;
  m_phi = k.phi;
  m_viewDir.SetFromAngles(m_theta, m_phi);
  m_viewUp = k.up;
  m_fovX = k.fovX;
  m_fovY = k.fovY;
  // The edits' change handlers return early while this flag is set; otherwise they would parse the
  // formatted text back into the angles and, with square aspect checked, recompute the other axis.
  g_updatingFovText = 1;
  m_fovXEdit.SetWindowText(AngleText(m_fovX));
  m_fovYEdit.SetWindowText(AngleText(m_fovY));
  g_updatingFovText = 0;
  OnRedraw();
}

void CSkyvueDlg::OnKeyframeAdd() {
  m_currentKeyframe = m_keyframes.Add(CaptureCamera());
  m_keyframesModified = true;
  UpdateKeyframeDisplay();
}

void CSkyvueDlg::OnKeyframeSet() {
  if (m_keyframes.GetSize() == 0) return;
  CString text;
  m_keyframeEdit.GetWindowText(text);
  const int n = std::atoi(text);
  // Text that atoi reads as 0, or a number past the count, keeps the index, so the current
  // keyframe is the one overwritten.
  if (n >= 1 && n <= m_keyframes.GetSize()) m_currentKeyframe = n - 1;
  m_keyframes.ElementAt(m_currentKeyframe) = CaptureCamera();
  m_keyframesModified = true;
}

void CSkyvueDlg::OnKeyframeDelete() {
  if (m_keyframes.GetSize() == 0) return;
  m_keyframes.RemoveAt(m_currentKeyframe);
  m_keyframesModified = true;
  // Deleting the last of three moves index 2 to 1; deleting the sole keyframe gives -1, shown as
  // 0, and the apply step returns on the empty track.
  if (m_currentKeyframe >= m_keyframes.GetSize()) --m_currentKeyframe;
  UpdateKeyframeDisplay();
  ApplyCurrentKeyframe();
}

void CSkyvueDlg::OnKeyframeNext() {
  if (m_currentKeyframe + 1 >= m_keyframes.GetSize()) return;
  ++m_currentKeyframe;
  UpdateKeyframeDisplay();
  ApplyCurrentKeyframe();
}

void CSkyvueDlg::OnKeyframePrev() {
  if (m_currentKeyframe <= 0) return;
  --m_currentKeyframe;
  UpdateKeyframeDisplay();
  ApplyCurrentKeyframe();
}
