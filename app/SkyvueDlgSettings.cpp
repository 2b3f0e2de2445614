// Opening the settings dialogs from the main window: "Panorama Settings" and
// "Settings" (the animation settings). Held by tests/app/PanoramaOptions_test.cpp
// and tests/app/AnimationOptions_test.cpp.
#include "app/AnimationOptions.h"
#include "app/PanoramaOptions.h"
#include "app/SkyvueDlg.h"
#include "app/resource.h"

BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, Settings)
  ON_BN_CLICKED(IDC_PANORAMA_SETTINGS, &CSkyvueDlg::OnPanoramaSettings)
  ON_BN_CLICKED(IDC_ANIMATION_SETTINGS, &CSkyvueDlg::OnAnimationSettings)
END_MESSAGE_MAP_SECTION()

// The dialogs write the window's members on OK; nothing is redrawn.
void CSkyvueDlg::OnPanoramaSettings() {
  CPanoramaOptions dialog(this, nullptr);
  dialog.DoModal();
}

void CSkyvueDlg::OnAnimationSettings() {
  CAnimationOptions dialog(this, nullptr);
  dialog.DoModal();
}
