// Export Cubemap: the three layer textures of the environment as DDS cube-map
// files. Held by tests/app/SkyvueDlgExport_test.cpp.
#include <string>

#include "app/SkyvueDlg.h"
#include "app/resource.h"
#include "image/dds_writer.h"
#include "image/environment_globals.h"

BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, Export)
  ON_BN_CLICKED(IDC_EXPORT_CUBEMAP, &CSkyvueDlg::OnExportCubemap)
  ON_COMMAND(ID_FILE_EXPORT_DDS, &CSkyvueDlg::OnExportCubemap)
END_MESSAGE_MAP_SECTION()

void CSkyvueDlg::OnExportCubemap() {
  // Nothing to write before an environment map is loaded: say so once
  // instead of offering three dialogs that would write nothing.
  if (!g_specularLayers[0]) {
    MessageBox(DdsExportMessage(DdsExportResult::NoTexture));
    return;
  }
  static const char* const kNames[3] = {"cubemap1.dds", "cubemap2.dds", "cubemap3.dds"};
  // Three dialogs in a row look alike: each title says which layer it saves.
  static const char* const kTitles[3] = {"Export layer 1 of 3", "Export layer 2 of 3", "Export layer 3 of 3"};
  for (int i = 0; i < 3; ++i) {
    CFileDialog dialog(FALSE, "dds", kNames[i], OFN_EXPLORER | OFN_OVERWRITEPROMPT,
                       "DDS files (*.dds)|*.dds|All Files (*.*)|*.*||");
    dialog.m_ofn.lpstrTitle = kTitles[i];
    const CString folder = RememberedFolder("Export");
    if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
    if (dialog.DoModal() != IDOK) continue;
    // A file that could not be written is said to be so, with the file and
    // the reason; the next dialog is still offered.
    std::string reason;
    const DdsExportResult result = WriteDdsCubemap(dialog.GetPathName(), g_specularLayers[i], &reason);
    if (result != DdsExportResult::Ok) {
      MessageBox((std::string(DdsExportMessage(result)) + "\n" + reason).c_str());
    }
    if (result == DdsExportResult::Ok) RememberFolder("Export", dialog.GetPathName());
  }
}
