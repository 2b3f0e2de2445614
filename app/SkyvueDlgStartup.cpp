// Opening the files of the command line once the window is up, through the
// File menu's own commands with their dialogs answered by the given paths.
// Held by tests/e2e/viewer_e2e_test.cpp.
#include <cmath>

#include "app/SkyvueDlg.h"
#include "app/resource.h"
#include "app/startup_options.h"

BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, Startup)
  ON_MESSAGE(kOpenStartupFilesMessage, &CSkyvueDlg::OnOpenStartupFiles)
END_MESSAGE_MAP_SECTION()

LRESULT CSkyvueDlg::OnOpenStartupFiles(WPARAM, LPARAM) {
  const StartupOptions options = g_startupOptions;
  g_startupOptions = StartupOptions();
  if (options.faceSize > 0) m_latLongFaceSize = options.faceSize;
  if (!options.environment.empty()) {
    AfxPresetFileDialogAnswer(options.environment);
    OnLoadCubemap();
  }
  if (!options.diffuse.empty()) {
    AfxPresetFileDialogAnswer(options.diffuse);
    OnLoadDiffusemap();
  }
  if (options.teapot) OnSpecularOpaque();
  if (options.reflectance >= 0.0f) {
    // The read-out shows (position / 65536)^2.2.
    m_specReflSlider.SetPos(static_cast<int>(65536.0 * std::pow(options.reflectance, 1.0 / 2.2) + 0.5));
    UpdateReflectanceLabels();
  }
  if (options.quitAfterFrame) {
    OnRedraw();
    PostMessage(WM_COMMAND, ID_FILE_EXIT);
  }
  return 0;
}
