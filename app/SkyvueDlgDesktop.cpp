// What the original window lacked to be used as a desktop program: the
// Camera and Keyframes panel, shortcuts, the mouse wheel and Home, dropped
// files, recent files and remembered folders, Save View As, the status bar
// with the value under the pointer, the hint shown while no map is loaded,
// the caption with the file name, and the question before unsaved keyframes
// are lost. Held by tests/app/SkyvueDlgDesktop_test.cpp.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "app/Skyvue.h"
#include "app/SkyvueDlg.h"
#include "app/angle_text.h"
#include "app/globals.h"
#include "app/resource.h"
#include "app/view_capture.h"
#include "camera/angles.h"
#include "image/byte_image.h"
#include "image/cube_cross_layout.h"
#include "image/environment_loading.h"
#include "image/environment_globals.h"
#include "image/view_picture_file.h"
#include "render/frame_renderer.h"

namespace {

constexpr double kPi = 3.141592653589793;
// The view's place in the client area, where frames and the software view are copied.
constexpr int kViewLeft = 16;
constexpr int kViewTop = 16;
constexpr int kViewWidth = 640;
constexpr int kViewHeight = 480;
constexpr int kStatusBarHeight = 20;
constexpr int kRecentCount = 8;
// One wheel notch zooms as one tick of a right drag held 100 pixels away does.
constexpr double kZoomPerNotch = 100.0;
// The zoom keeps both fields of view where the projection stays finite.
constexpr double kMinFovDegrees = 1.0;
constexpr double kMaxFovDegrees = 170.0;

constexpr const char* kRecentSection = "Recent Environment Maps";
constexpr const char* kFolderSection = "Folders";

bool InView(CPoint p) {
  return p.x >= kViewLeft && p.x < kViewLeft + kViewWidth && p.y >= kViewTop && p.y < kViewTop + kViewHeight;
}

std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
  return s;
}

std::vector<std::string> RecentFiles() {
  std::vector<std::string> files;
  for (int i = 0; i < kRecentCount; ++i) {
    const std::string entry = "File" + std::to_string(i + 1);
    CString path = theApp.GetProfileString(kRecentSection, entry.c_str(), "");
    if (!path.IsEmpty()) files.push_back(path.Str());
  }
  return files;
}

void StoreRecentFiles(const std::vector<std::string>& files) {
  for (int i = 0; i < kRecentCount; ++i) {
    const std::string entry = "File" + std::to_string(i + 1);
    theApp.WriteProfileString(
        kRecentSection, entry.c_str(),
        i < static_cast<int>(files.size()) ? files[static_cast<size_t>(i)].c_str() : "");
  }
}

}  // namespace

BEGIN_MESSAGE_MAP_SECTION(CSkyvueDlg, Desktop)
  ON_WM_MOUSEWHEEL()
  ON_WM_MOUSELEAVE()
  ON_WM_DROPFILES()
  ON_COMMAND(ID_ANIMATION_CAMERA_PANEL, &CSkyvueDlg::OnCameraPanel)
  ON_COMMAND(ID_FILE_SAVE_VIEW, &CSkyvueDlg::OnSaveView)
  ON_COMMAND_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_FILE8, &CSkyvueDlg::OnRecentFile)
  ON_MESSAGE(kReopenCameraPanelMessage, &CSkyvueDlg::OnReopenCameraPanel)
END_MESSAGE_MAP_SECTION()

void CSkyvueDlg::CreateDesktopParts() {
  theApp.SetRegistryKey("Skyvue");
  m_hAccel = LoadAccelerators(IDR_MAIN_ACCELERATORS);
  GetWindowText(m_baseCaption);
  DragAcceptFiles(TRUE);

  // The status bar goes under the template's controls: the window grows by its height.
  CRect client;
  GetClientRect(&client);
  SetWindowPos(nullptr, 0, 0, client.Width(), client.Height() + kStatusBarHeight,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  m_statusBar.Create(WS_CHILD | WS_VISIBLE,
                     CRect(0, client.Height(), client.Width(), client.Height() + kStatusBarHeight), this,
                     IDC_STATUS_BAR);
  const int parts[2] = {client.Width() - 96, -1};
  m_statusBar.SetParts(2, parts);

  m_noMapHint.Create(
      "Open an environment map: File \u25B8 Load Environment Cubemap\u2026 (Ctrl+O), or drop a file here",
      SS_CENTER | WS_BORDER | WS_VISIBLE,
      CRect(kViewLeft + 20, kViewTop + 224, kViewLeft + kViewWidth - 20, kViewTop + 256), this,
      IDC_NO_MAP_HINT);

  UpdateRecentMenu();
  UpdateStatusBar();
  // The panel comes back once the window is up, so that it opens beside it.
  if (theApp.GetProfileInt(kCameraPanelSection, "Open", 0)) PostMessage(kReopenCameraPanelMessage);
}

LRESULT CSkyvueDlg::OnReopenCameraPanel(WPARAM, LPARAM) {
  m_cameraPanel.Open();
  return 0;
}

void CSkyvueDlg::OnCameraPanel() { m_cameraPanel.Open(); }

bool CSkyvueDlg::ConfirmClose() {
  if (!m_keyframesModified || m_keyframes.GetSize() == 0) return true;
  switch (MessageBox("Save the animation before closing?", "Skyvue HDR", MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES:
      OnSaveAnimation();
      // A cancelled or failed save keeps the program running.
      return !m_keyframesModified;
    case IDNO:
      return true;
    default:
      return false;
  }
}

void CSkyvueDlg::ZoomBy(double k) {
  const double lo = std::tan(kMinFovDegrees * kPi / 360.0);
  const double hi = std::tan(kMaxFovDegrees * kPi / 360.0);
  const double tx = std::tan(m_fovX / 2.0);
  const double ty = std::tan(m_fovY / 2.0);
  if (std::isfinite(tx) && std::isfinite(ty) && tx > 0.0 && ty > 0.0) {
    // Widening stops when either axis reaches the top of the range, narrowing
    // at the bottom; a field of view already outside may only come back in.
    const double kMax = std::min(hi / tx, hi / ty);
    const double kMin = std::max(lo / tx, lo / ty);
    if (k > 1.0) k = std::min(k, std::max(kMax, 1.0));
    if (k < 1.0) k = std::max(k, std::min(kMin, 1.0));
  }
  m_fovX = static_cast<float>(2.0 * std::atan(tx * k));
  m_fovY = static_cast<float>(2.0 * std::atan(ty * k));
  g_updatingFovText = 1;
  m_fovXEdit.SetWindowText(AngleText(m_fovX));
  m_fovYEdit.SetWindowText(AngleText(m_fovY));
  g_updatingFovText = 0;
}

void CSkyvueDlg::ResetCamera() {
  m_theta = 0.0f;
  m_phi = 0.0f;
  m_viewDir.SetFromAngles(m_theta, m_phi);
  m_fovX = 1.4959965f;
  m_fovY = static_cast<float>(
      FovFromOtherAxis(m_fovX, static_cast<float>(m_viewWidth), static_cast<float>(m_viewHeight)));
  g_updatingFovText = 1;
  m_fovXEdit.SetWindowText(AngleText(m_fovX));
  m_fovYEdit.SetWindowText(AngleText(m_fovY));
  g_updatingFovText = 0;
  OnRedraw();
}

// Wheel away from the user zooms in, as a drag below the anchor does.
BOOL CSkyvueDlg::OnMouseWheel(UINT, short zDelta, CPoint pt) {
  ScreenToClient(&pt);
  if (!InView(pt)) return FALSE;
  ZoomBy(std::pow(0.9997, kZoomPerNotch * zDelta / WHEEL_DELTA));
  OnRedraw();
  UpdateStatusBar();
  return TRUE;
}

void CSkyvueDlg::OnMouseLeave() {
  m_statusPoint = CPoint(-1, -1);
  UpdateStatusBar();
}

// Dropped files open through the same commands as the menus, their file
// dialogs answered with the dropped path; Shift makes an HDR the diffuse map.
void CSkyvueDlg::OnDropFiles(HDROP hDropInfo) {
  const bool shift = (GetAsyncKeyState(VK_SHIFT) & 0x8000) != 0;
  const UINT count = DragQueryFile(hDropInfo, 0xFFFFFFFFu, nullptr, 0);
  std::vector<std::string> paths;
  for (UINT i = 0; i < count; ++i) {
    std::string path(DragQueryFile(hDropInfo, i, nullptr, 0), '\0');
    DragQueryFile(hDropInfo, i, path.data(), static_cast<UINT>(path.size() + 1));
    paths.push_back(path);
  }
  DragFinish(hDropInfo);
  for (const std::string& path : paths) {
    const std::string ext = Lower(std::filesystem::path(path).extension().string());
    if (ext == ".hdr" || ext == ".exr") {
      AfxPresetFileDialogAnswer(path);
      shift ? OnLoadDiffusemap() : OnLoadCubemap();
    } else if (ext == ".bmp") {
      AfxPresetFileDialogAnswer(path);
      OnLoadPanorama();
    } else if (ext == ".ani") {
      AfxPresetFileDialogAnswer(path);
      OnLoadAnimation();
    } else {
      CString text;
      text.Format(
          "Cannot open %s: drop an environment map (.hdr, .exr), a panorama (.bmp) or an animation (.ani).",
          std::filesystem::path(path).filename().c_str());
      MessageBox(text);
    }
  }
}

void CSkyvueDlg::EnvironmentLoaded(const CString& path, const EnvironmentLoadInfo& loaded) {
  const std::filesystem::path file(path.Str());
  m_envFileName = file.filename().string();
  const char* layout = "environment";
  switch (loaded.layout) {
    case EnvironmentLayout::VerticalCross: layout = "vertical cube cross"; break;
    case EnvironmentLayout::HorizontalCross: layout = "horizontal cube cross (shown as a vertical one)"; break;
    case EnvironmentLayout::CubeStrip: layout = "cube strip (shown as a cube cross)"; break;
    case EnvironmentLayout::LatLong: layout = "latitude\u2013longitude (shown as a cube)"; break;
    case EnvironmentLayout::Unknown: break;
  }
  CString info;
  info.Format("%s  %d \u00D7 %d  %s", m_envFileName.c_str(), loaded.width, loaded.height, layout);
  m_envFileInfo = info.Str();
  CString caption;
  caption.Format("%s - %s", static_cast<const char*>(m_baseCaption), m_envFileName.c_str());
  SetWindowText(caption);
  m_noMapHint.ShowWindow(SW_HIDE);

  std::error_code ec;
  const std::string absolute = std::filesystem::absolute(file, ec).lexically_normal().string();
  std::vector<std::string> files = RecentFiles();
  files.erase(std::remove(files.begin(), files.end(), absolute), files.end());
  files.insert(files.begin(), absolute);
  if (files.size() > static_cast<size_t>(kRecentCount)) files.resize(kRecentCount);
  StoreRecentFiles(files);
  UpdateRecentMenu();
  RememberFolder("Environment", path);
  UpdateStatusBar();
}

// The Open Recent pop-up sits in the File menu; its items are rebuilt from the profile.
void CSkyvueDlg::UpdateRecentMenu() {
  CMenu* bar = GetMenu();
  CMenu* file = bar ? bar->GetSubMenu(0) : nullptr;
  CMenu* recent = nullptr;
  for (int i = 0; file && i < file->GetMenuItemCount() && !recent; ++i) {
    CString text;
    file->GetMenuString(static_cast<UINT>(i), text, MF_BYPOSITION);
    if (text == "Open Recent") recent = file->GetSubMenu(i);
  }
  if (!recent) return;
  while (recent->GetMenuItemCount() > 0) recent->DeleteMenu(0, MF_BYPOSITION);
  const std::vector<std::string> files = RecentFiles();
  if (files.empty()) recent->AppendMenu(MF_STRING | MF_GRAYED, ID_FILE_RECENT_NONE, "(none)");
  for (size_t i = 0; i < files.size(); ++i) {
    CString text;
    text.Format("&%zu %s", i + 1, files[i].c_str());
    recent->AppendMenu(MF_STRING, ID_FILE_MRU_FILE1 + i, text);
  }
}

void CSkyvueDlg::OnRecentFile(UINT nID) {
  const std::vector<std::string> files = RecentFiles();
  const size_t index = nID - ID_FILE_MRU_FILE1;
  if (index >= files.size()) return;
  AfxPresetFileDialogAnswer(files[index]);
  OnLoadCubemap();
}

CString CSkyvueDlg::RememberedFolder(const char* kind) const {
  return theApp.GetProfileString(kFolderSection, kind, "");
}

void CSkyvueDlg::RememberFolder(const char* kind, const CString& path) {
  std::error_code ec;
  const std::filesystem::path folder =
      std::filesystem::absolute(std::filesystem::path(path.Str()), ec).parent_path();
  if (!ec) theApp.WriteProfileString(kFolderSection, kind, folder.string().c_str());
}

// The 640 × 480 view as it shows now, as PNG or BMP by the name's extension.
void CSkyvueDlg::OnSaveView() {
  const CString folder = RememberedFolder("View");
  CFileDialog dialog(FALSE, "png", "view.png", OFN_EXPLORER | OFN_OVERWRITEPROMPT,
                     "PNG pictures (*.png)|*.png|BMP pictures (*.bmp)|*.bmp||");
  dialog.m_ofn.lpstrTitle = "Save View As";
  if (!folder.IsEmpty()) dialog.m_ofn.lpstrInitialDir = folder;
  if (dialog.DoModal() != IDOK) return;
  const CString path = dialog.GetPathName();
  ByteImage view;
  const std::string error = CaptureViewArea(*this, view) ? SaveViewPicture(path.Str(), view)
                                                         : std::string(path.Str()) + ": the window shows no view";
  if (!error.empty()) {
    MessageBox(("Cannot save the view as " + error).c_str());
    return;
  }
  RememberFolder("View", path);
}

CString CSkyvueDlg::PointerReadout(CPoint point) const {
  const FloatImage& env = g_environmentImage;
  if (!env.m_rows || env.m_width < 3 || env.m_height < 4) return CString("No environment map");
  if (!InView(point)) return CString(m_envFileInfo);
  // The direction of the pixel's centre through the view's projection and the
  // environment's view, turned from cube-map space back into the world.
  const double px = (point.x - kViewLeft) + 0.5;
  const double py = (point.y - kViewTop) + 0.5;
  const double xNdc = 2.0 * px / kViewWidth - 1.0;
  const double yNdc = 1.0 - 2.0 * py / kViewHeight;
  const Vec3 cube = FrameCubeDirection(m_theta, m_phi, m_fovX, m_fovY, xNdc, yNdc);
  const Vec3 world(-cube.y, -cube.x, cube.z);
  const double length = std::sqrt(static_cast<double>(world.Dot(world)));
  if (!(length > 0.0)) return CString(m_envFileInfo);
  const double azimuth = std::atan2(world.y, world.x) * 180.0 / kPi;
  const double elevation = std::asin(std::clamp(world.z / length, -1.0, 1.0)) * 180.0 / kPi;
  int faceW = 0, faceH = 0;
  CrossFaceSize(env.m_width, env.m_height, faceW, faceH);
  const CrossPixel at = CrossPixelFromDirection(world, faceW, faceH);
  const int column = std::clamp(static_cast<int>(std::floor(at.column)), 0, env.m_width - 1);
  const int row = std::clamp(static_cast<int>(std::floor(at.row)), 0, env.m_height - 1);
  const float* texel = env.Pixel(row, column);
  // The loader divided the map by its brightest value; the file's own units come back here.
  const double unscale = std::isfinite(m_envScale) && m_envScale > 0.0f ? 1.0 / m_envScale : 0.0;
  CString text;
  text.Format("az %.2f\u00B0  el %.2f\u00B0  R %.3f G %.3f B %.3f", azimuth, elevation, texel[0] * unscale,
              texel[1] * unscale, texel[2] * unscale);
  return text;
}

// Stops of the light the view shows relative to the file: the exposure
// label's multiplier, m_exposure^2.2, as a power of two.
CString CSkyvueDlg::ExposureReadout() const {
  CString text;
  text.Format("EV %.1f", 2.2 * std::log2(static_cast<double>(m_exposure)));
  return text;
}

void CSkyvueDlg::UpdateStatusBar() {
  if (!m_statusBar.State()) return;
  m_statusBar.SetText(PointerReadout(m_statusPoint), 0);
  m_statusBar.SetText(ExposureReadout(), 1);
}
