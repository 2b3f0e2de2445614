// Load Cubemap and Load Diffusemap: a Radiance cube cross read, normalised
// (or tinted on the environment's scale) and encoded into three layer cube
// textures. Held by tests/app/SkyvueDlgCubemap_test.cpp.
#include "app/SkyvueDlg.h"
#include "app/environment_conversion.h"
#include "app/resource.h"
#include "image/cube_layers.h"
#include "image/environment_globals.h"
#include "render/d3d7windowmfc.h"

namespace {

constexpr const char* kHdrFilter = "HDR files (*.hdr)|*.hdr|All Files (*.*)|*.*||";

}  // namespace

BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, Cubemap)
  ON_BN_CLICKED(IDC_LOAD_CUBEMAP, &CSkyvueDlg::OnLoadCubemap)
  ON_COMMAND(ID_FILE_LOAD_CUBEMAP, &CSkyvueDlg::OnLoadCubemap)
  ON_BN_CLICKED(IDC_LOAD_DIFFUSEMAP, &CSkyvueDlg::OnLoadDiffusemap)
  ON_COMMAND(ID_FILE_LOAD_DIFFUSEMAP, &CSkyvueDlg::OnLoadDiffusemap)
END_MESSAGE_MAP_SECTION()

bool CSkyvueDlg::ChooseHdrFile(CString& path) {
  CFileDialog dialog(TRUE, "hdr", nullptr, OFN_EXPLORER | OFN_FILEMUSTEXIST, kHdrFilter);
  const CString folder = RememberedFolder("Environment");
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return false;
  path = dialog.GetPathName();
  return true;
}

// Creates the three layer textures of one set with the face size asked,
// reporting the first that fails. The in/out parameters carry what the
// device made from one call to the next.
bool CSkyvueDlg::CreateLayerTextures(IDirectDrawSurface7* layers[3], int faceW, int faceH) {
  static const char* const kMessages[3] = {"Error Creating Cube Map Texture",
                                           "Error Creating Cube Map Texture 2",
                                           "Error Creating Cube Map Texture 3"};
  DWORD flags = 0;
  DWORD width = static_cast<DWORD>(faceW);
  DWORD height = static_cast<DWORD>(faceH);
  D3DX_SURFACEFORMAT format = D3DX_SF_R8G8B8;
  DWORD levels = 9;
  for (int i = 0; i < 3; ++i) {
    const DWORD faces = i == 0 ? DDSCAPS2_CUBEMAP_ALLFACES : 0;
    const HRESULT hr = D3DXCreateCubeMapTexture(g_renderWindow.m_device, &flags, faces, 0, &width, &height,
                                                &format, nullptr, &layers[i], &levels);
    if (hr != 0) {
      MessageBox(kMessages[i]);
      return false;
    }
  }
  return true;
}

void CSkyvueDlg::OnLoadCubemap() {
  CString path;
  if (!ChooseHdrFile(path)) return;
  InvalidateFrameCache();
  if (g_environmentImage.LoadHdr(path) == 0) {
    MessageBox("Cannot Load File");
    return;
  }
  const int fileWidth = g_environmentImage.m_width;
  const int fileHeight = g_environmentImage.m_height;
  const bool latLong = IsLatLongPicture(g_environmentImage);
  if (!ConvertLatLongToCross(g_environmentImage)) {
    MessageBox("Cannot Load File");
    return;
  }
  int faceW = 0, faceH = 0;
  const CubeLayersResult size = CubeCrossFaceSize(g_environmentImage, &faceW, &faceH);
  if (size != CubeLayersResult::Ok) {
    MessageBox(CubeLayersMessage(size));
    return;
  }
  ReleaseLayerSet(g_specularLayers, true);
  if (!CreateLayerTextures(g_specularLayers, faceW, faceH)) return;
  m_envScale = NormaliseEnvironment(g_environmentImage);
  const CubeLayersResult result = EncodeCubeLayers(g_environmentImage, faceW, faceH, g_specularLayers);
  if (result != CubeLayersResult::Ok) {
    MessageBox(CubeLayersMessage(result));
    return;
  }
  EnvironmentLoaded(path, fileWidth, fileHeight, latLong);
}

void CSkyvueDlg::OnLoadDiffusemap() {
  CString path;
  if (!ChooseHdrFile(path)) return;
  InvalidateFrameCache();
  FloatImage cross;
  if (cross.LoadHdr(path) == 0 || !ConvertLatLongToCross(cross)) {
    MessageBox("Cannot Load File");
    return;
  }
  int faceW = 0, faceH = 0;
  const CubeLayersResult size = CubeCrossFaceSize(cross, &faceW, &faceH);
  if (size != CubeLayersResult::Ok) {
    MessageBox(CubeLayersMessage(size));
    return;
  }
  ReleaseLayerSet(g_diffuseLayers, true);
  if (!CreateLayerTextures(g_diffuseLayers, faceW, faceH)) return;
  TintDiffuseMap(cross, m_envScale, m_diffuseColor.x, m_diffuseColor.y, m_diffuseColor.z);
  const CubeLayersResult result = EncodeCubeLayers(cross, faceW, faceH, g_diffuseLayers);
  if (result != CubeLayersResult::Ok) MessageBox(CubeLayersMessage(result));
}
