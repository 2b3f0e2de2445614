// Saving and loading the keyframe track as an animation file (.ani).
// Held by tests/app/SkyvueDlgAnimationFile_test.cpp.
#include <string>

#include "app/SkyvueDlg.h"
#include "app/resource.h"
#include "camera/animation_file.h"

namespace {

constexpr const char* kAnimationFilter = "Skyvue Animation files (*.ani)|*.ani|All Files (*.*)|*.*||";

}  // namespace

BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, AnimationFile)
  ON_BN_CLICKED(IDC_LOAD_ANIMATION, &CSkyvueDlg::OnLoadAnimation)
  ON_BN_CLICKED(IDC_SAVE_ANIMATION, &CSkyvueDlg::OnSaveAnimation)
END_MESSAGE_MAP_SECTION()

void CSkyvueDlg::OnSaveAnimation() {
  CString name;
  m_aniFileEdit.GetWindowText(name);
  CFileDialog dialog(FALSE, "ANI", name, OFN_EXPLORER | OFN_OVERWRITEPROMPT, kAnimationFilter);
  const CString folder = RememberedFolder("Animation");
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  AnimationSaveStatus status = AnimationSaveStatus::Saved;
  std::string reason;
  SaveAnimationFile(path, m_keyframes, m_animFrames, &status, &reason);
  if (status == AnimationSaveStatus::CannotOpen) {
    MessageBox(("Error Saving Animation\n" + reason).c_str());
    return;
  }
  m_aniFileEdit.SetWindowText(path);
  // The file is written beside the old one and renamed over it only when
  // complete, so a failed write leaves the previous file as it was.
  if (status == AnimationSaveStatus::WriteFailed) {
    MessageBox(("Error Saving Animation\n" + reason + "\nThe previous file is unchanged.").c_str());
    return;
  }
  m_keyframesModified = false;
  RememberFolder("Animation", path);
}

void CSkyvueDlg::OnLoadAnimation() {
  CString name;
  m_aniFileEdit.GetWindowText(name);
  CFileDialog dialog(TRUE, "ANI", name, OFN_EXPLORER | OFN_FILEMUSTEXIST, kAnimationFilter);
  const CString folder = RememberedFolder("Animation");
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  const AnimationLoadResult result = LoadAnimationFile(path, &m_keyframes, &m_animFrames);
  if (result.status == AnimationLoadStatus::CannotOpen) {
    m_aniFileEdit.SetWindowText("");
    MessageBox("Error Loading Animation");
    return;
  }
  if (result.status == AnimationLoadStatus::OutOfMemory) {
    // The track was emptied before the keyframes were read.
    m_aniFileEdit.SetWindowText("");
    m_currentKeyframe = 0;
    m_keyframesModified = false;
    UpdateKeyframeDisplay();
    MessageBox("Error Loading Animation: its keyframes do not fit in memory.");
    return;
  }
  m_aniFileEdit.SetWindowText(path);
  m_currentKeyframe = 0;
  m_keyframesModified = false;
  RememberFolder("Animation", path);
  UpdateKeyframeDisplay();
  ApplyCurrentKeyframe();
  // Short files read their missing records as zeros without a word; a count
  // far beyond what the file holds was cut, and that is worth saying.
  if (result.countLimited) {
    CString text;
    text.Format("The animation file announces %d keyframes, more than it holds; %d were loaded.",
                result.storedCount, m_keyframes.GetSize());
    MessageBox(text);
  }
}
