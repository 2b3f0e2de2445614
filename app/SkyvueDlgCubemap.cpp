// Load Cubemap and Load Diffusemap: a Radiance or OpenEXR environment of any
// layout read as a cube cross, normalised (or tinted on the environment's
// scale) and encoded into three layer cube textures. Held by
// tests/app/SkyvueDlgCubemap_test.cpp.
#include <chrono>
#include <new>
#include <string>

#include "app/SkyvueDlg.h"
#include "app/resource.h"
#include "image/cube_layers.h"
#include "image/environment_globals.h"
#include "image/environment_loading.h"
#include "render/d3d7windowmfc.h"

namespace {

constexpr const char* kHdrFilter = "HDR files (*.hdr;*.exr)|*.hdr;*.exr|All Files (*.*)|*.*||";

// The last component of a path, as the messages name the file.
std::string FileNameOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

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

// Reads the chosen file into a new cross, with its progress in the caption
// when it takes long; on failure shows the message with the file and the
// reason on a second line and leaves every state as it was.
bool CSkyvueDlg::LoadEnvironmentFile(const CString& path, FloatImage& cross, int& faceW, int& faceH,
                                     EnvironmentLoadInfo* info) {
  const std::string name = FileNameOf(static_cast<const char*>(path));
  const auto start = std::chrono::steady_clock::now();
  CString caption;
  bool showing = false;
  auto progress = [&](int rowsRead, int rows) {
    if (!showing) {
      if (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(m_loadProgressDelayMs)) return;
      GetWindowText(caption);
      showing = true;
    }
    CString text;
    // U+2026 (an ellipsis) in UTF-8.
    text.Format("Loading %s \xE2\x80\xA6 %d %%", name.c_str(), static_cast<int>(100LL * rowsRead / rows));
    SetWindowText(text);
    UpdateWindow();
  };
  std::string reason;
  const EnvironmentLoadResult result =
      LoadEnvironmentCross(path, cross, m_latLongFaceSize, info, reason, 0, progress);
  if (showing) SetWindowText(caption);
  if (result != EnvironmentLoadResult::Ok) {
    if (result == EnvironmentLoadResult::OutOfMemory) {
      MessageBox(("Cannot Load File: " + reason + "\n" + name).c_str());
    } else {
      const char* first = result == EnvironmentLoadResult::UnknownLayout ? kUnknownLayoutMessage : "Cannot Load File";
      MessageBox((std::string(first) + "\n" + name + ": " + reason).c_str());
    }
    return false;
  }
  const CubeLayersResult size = CubeCrossFaceSize(cross, &faceW, &faceH);
  if (size != CubeLayersResult::Ok) {
    MessageBox(CubeLayersMessage(size));
    return false;
  }
  return true;
}

// Runs one of the loads below; one that runs out of memory on the way says
// so and leaves no half-encoded textures on screen.
void CSkyvueDlg::GuardedLayerLoad(void (CSkyvueDlg::*load)(const CString&), IDirectDrawSurface7* layers[3]) {
  CString path;
  if (!ChooseHdrFile(path)) return;
  InvalidateFrameCache();
  try {
    (this->*load)(path);
  } catch (const std::bad_alloc&) {
    ReleaseLayerSet(layers, true);
    MessageBox(("Cannot Load File\n" + FileNameOf(static_cast<const char*>(path)) + ": not enough memory for it")
                   .c_str());
  }
}

void CSkyvueDlg::OnLoadCubemap() { GuardedLayerLoad(&CSkyvueDlg::LoadCubemapFile, g_specularLayers); }

void CSkyvueDlg::LoadCubemapFile(const CString& path) {
  FloatImage cross;
  int faceW = 0, faceH = 0;
  EnvironmentLoadInfo info;
  if (!LoadEnvironmentFile(path, cross, faceW, faceH, &info)) return;
  // The old cross goes before the textures are made, so that the two are
  // never held at once.
  g_environmentImage.Swap(cross);
  cross.Free();
  ReleaseLayerSet(g_specularLayers, true);
  if (!CreateLayerTextures(g_specularLayers, faceW, faceH)) return;
  m_envScale = NormaliseLoadedCross(g_environmentImage, info);
  const CubeLayersResult result = EncodeCubeLayers(g_environmentImage, faceW, faceH, g_specularLayers);
  // Textures only partly encoded would show (and export) black faces.
  if (result == CubeLayersResult::OutOfMemory) ReleaseLayerSet(g_specularLayers, true);
  if (result != CubeLayersResult::Ok) {
    MessageBox(CubeLayersMessage(result));
    return;
  }
  EnvironmentLoaded(path, info);
}

void CSkyvueDlg::OnLoadDiffusemap() { GuardedLayerLoad(&CSkyvueDlg::LoadDiffusemapFile, g_diffuseLayers); }

void CSkyvueDlg::LoadDiffusemapFile(const CString& path) {
  FloatImage cross;
  int faceW = 0, faceH = 0;
  if (!LoadEnvironmentFile(path, cross, faceW, faceH)) return;
  ReleaseLayerSet(g_diffuseLayers, true);
  if (!CreateLayerTextures(g_diffuseLayers, faceW, faceH)) return;
  TintDiffuseMap(cross, m_envScale, m_diffuseColor.x, m_diffuseColor.y, m_diffuseColor.z);
  const CubeLayersResult result = EncodeCubeLayers(cross, faceW, faceH, g_diffuseLayers);
  if (result == CubeLayersResult::OutOfMemory) ReleaseLayerSet(g_diffuseLayers, true);
  if (result != CubeLayersResult::Ok) MessageBox(CubeLayersMessage(result));
}
