// The software panorama view: Load Panorama, Redraw (the one entry point for
// showing the current view) and the three re-projecting renderers, which read
// the panorama and its description from the main window.
// Held by tests/app/SkyvueDlgPanorama_test.cpp.
#include <sys/stat.h>
#include <cstring>

#include "app/SkyvueDlg.h"
#include "app/angle_text.h"
#include "app/resource.h"
#include "core/same_bits.h"
#include "camera/panorama_renderer.h"
#include "render/d3d7windowmfc.h"

IDirectDrawSurface7* g_panoramaTexture = nullptr;

namespace {
bool SameSoftwareView(const CSkyvueDlg::SoftwareViewInputs& a, const CSkyvueDlg::SoftwareViewInputs& b) {
  const auto same = [](float x, float y) { return SameBits(x, y); };
  return same(a.dir.x, b.dir.x) && same(a.dir.y, b.dir.y) && same(a.dir.z, b.dir.z) && same(a.up.x, b.up.x) &&
         same(a.up.y, b.up.y) && same(a.up.z, b.up.z) && same(a.fovX, b.fovX) && same(a.fovY, b.fovY) &&
         a.width == b.width && a.height == b.height && a.panorama.projection == b.panorama.projection &&
         same(a.panorama.panoFovX, b.panorama.panoFovX) && same(a.panorama.panoFovY, b.panorama.panoFovY) &&
         same(a.panorama.panoCenterY, b.panorama.panoCenterY);
}
}  // namespace

BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, Panorama)
  ON_BN_CLICKED(IDC_LOAD_PANORAMA, &CSkyvueDlg::OnLoadPanorama)
  ON_BN_CLICKED(IDC_REDRAW, &CSkyvueDlg::OnRedraw)
END_MESSAGE_MAP_SECTION()

PanoramaDesc CSkyvueDlg::Panorama() const {
  PanoramaDesc desc;
  desc.projection = m_panoProjection;
  desc.panoFovX = m_panoFovX;
  desc.panoFovY = m_panoFovY;
  desc.panoCenterY = m_panoCenterY;
  return desc;
}

void CSkyvueDlg::OnLoadPanorama() {
  CFileDialog dialog(TRUE, "bmp", "", OFN_EXPLORER | OFN_FILEMUSTEXIST,
                     "BMP files (*.bmp)|*.bmp|All Files (*.*)|*.*||");
  const CString folder = RememberedFolder("Panorama");
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  InvalidateFrameCache();
  m_panoramaImage.LoadBmp(path);
  // Without a device only the bitmap is loaded: the software view does not
  // need the texture.
  if (g_renderWindow.m_ready) {
    if (g_panoramaTexture) {
      g_panoramaTexture->Release();
      g_panoramaTexture = nullptr;
    }
    // The texture reads the file a second time: a pipe or FIFO, read once
    // already, would give nothing or wait for a writer that never comes.
    struct stat info;
    if (::stat(path, &info) == 0 && S_ISREG(info.st_mode))
      D3DXCreateTextureFromFile(g_renderWindow.m_device, nullptr, nullptr, nullptr, nullptr, nullptr,
                              &g_panoramaTexture, nullptr, path, D3DX_FT_DEFAULT);
    g_renderWindow.m_device->SetTexture(0, g_panoramaTexture);
  }
  m_panoramaFileEdit.SetWindowText(m_panoramaImage.m_rows ? static_cast<const char*>(path)
                                                          : "ERROR LOADING FILE");
  if (m_panoramaImage.m_rows) RememberFolder("Panorama", path);
}

void CSkyvueDlg::OnRedraw() {
  if (m_useDirect3D && g_renderWindow.m_ready) {
    RenderFrame();
  } else if (m_panoramaImage.m_rows) {
    // What the view shows depends on these alone: unchanged, it is left as it is.
    SoftwareViewInputs inputs;
    inputs.dir = m_viewDir;
    inputs.up = m_viewUp;
    inputs.fovX = m_fovX;
    inputs.fovY = m_fovY;
    inputs.width = m_viewWidth;
    inputs.height = m_viewHeight;
    inputs.panorama = Panorama();
    if (m_softwareViewValid && SameSoftwareView(inputs, m_softwareView)) {
      m_thetaEdit.SetWindowText(AngleText(m_theta));
      m_phiEdit.SetWindowText(AngleText(m_phi));
      return;
    }
    switch (m_panoProjection) {
      case 0:
        RenderSpherical(m_viewDir, m_viewUp, &m_viewImage, m_viewWidth, m_viewHeight, m_fovX, m_fovY);
        break;
      case 1:
        RenderCylindrical(m_viewDir, m_viewUp, &m_viewImage, m_viewWidth, m_viewHeight, m_fovX, m_fovY);
        break;
      default:
        RenderFlat(m_viewDir, m_viewUp, &m_viewImage, m_viewWidth, m_viewHeight, m_fovX, m_fovY);
        break;
    }
    PresentViewImage(FALSE);
    m_softwareView = inputs;
    m_softwareViewValid = true;
  }
  m_thetaEdit.SetWindowText(AngleText(m_theta));
  m_phiEdit.SetWindowText(AngleText(m_phi));
}

// Shows m_viewImage stretched to the 640 × 480 view area at (16, 16).
void CSkyvueDlg::PresentViewImage(BOOL colorOnColor) {
  if (!m_viewImage.m_rows) return;
  InvalidateFrameCache();
  CDC* dc = GetDC();
  if (!dc) return;
  if (colorOnColor) dc->SetStretchBltMode(COLORONCOLOR);
  StretchDIBits(*dc, 16, 16, 640, 480, 0, 0, m_viewImage.m_width, m_viewImage.m_height, m_viewImage.Bits(),
                reinterpret_cast<const BITMAPINFO*>(&m_viewImage.m_header), DIB_RGB_COLORS, SRCCOPY);
  ReleaseDC(dc);
}

void CSkyvueDlg::RenderSpherical(Vec3 dir, Vec3 up, ByteImage* out, int width, int height, float fovX,
                                 float fovY) {
  ::RenderSpherical(m_panoramaImage, Panorama(), dir, up, out, width, height, fovX, fovY);
}

void CSkyvueDlg::RenderCylindrical(Vec3 dir, Vec3 up, ByteImage* out, int width, int height, float fovX,
                                   float fovY) {
  ::RenderCylindrical(m_panoramaImage, Panorama(), dir, up, out, width, height, fovX, fovY);
}

void CSkyvueDlg::RenderFlat(Vec3 dir, Vec3 up, ByteImage* out, int width, int height, float fovX,
                            float fovY) {
  ::RenderFlat(m_panoramaImage, Panorama(), dir, up, out, width, height, fovX, fovY);
}
