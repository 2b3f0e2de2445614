// File > "Export Image-Based Lighting…": the engine-ready lighting files of
// the loaded environment (image/ibl_export.h) into a chosen folder, with the
// progress in the caption. Beyond the original program, whose only export
// was its own 8-bit layers. Held by tests/app/SkyvueDlgExportIbl_test.cpp.
#include <string>

#include "app/IblExportDialog.h"
#include "app/SkyvueDlg.h"
#include "app/resource.h"
#include "image/environment_globals.h"
#include "image/float_image.h"
#include "image/ibl_export.h"

BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, ExportIbl)
  ON_COMMAND(ID_FILE_EXPORT_IBL, &CSkyvueDlg::OnExportImageBasedLighting)
END_MESSAGE_MAP_SECTION()

void CSkyvueDlg::OnExportImageBasedLighting() {
  if (!g_environmentImage.m_rows) {
    MessageBox("No environment map is loaded: load one first, the lighting is computed from it.");
    return;
  }
  CIblExportDialog options(this);
  if (options.DoModal() != IDOK) return;
  CFolderPickerDialog folder(nullptr, 0, this);
  if (folder.DoModal() != IDOK) return;

  // The loaded map is kept on the viewer's normalised scale; the files get
  // the radiance of the file itself.
  FloatImage cross;
  cross.CopyRegion(g_environmentImage, 0, 0, g_environmentImage.m_width, g_environmentImage.m_height);
  if (!cross.m_rows) {
    MessageBox("Cannot export the image-based lighting: out of memory");
    return;
  }
  if (m_envScale > 0.0f) cross.Scale(1.0f / m_envScale);

  IblExportOptions request;
  request.size = options.m_size;
  request.format = options.m_float32 ? IblTexelFormat::Rgba32Float : IblTexelFormat::Rgba16Float;
  request.rotateDegrees = options.m_rotateDegrees;
  CString caption;
  GetWindowText(caption);
  std::string error;
  const bool ok = ExportImageBasedLighting(cross, folder.GetPathName().Str(), request, error, [&](int percent) {
    CString text;
    text.Format("%s - exporting image-based lighting %d%%", static_cast<const char*>(caption), percent);
    SetWindowText(text);
    UpdateWindow();
  });
  SetWindowText(caption);
  if (!ok) MessageBox(("Cannot export the image-based lighting: " + error).c_str());
}
