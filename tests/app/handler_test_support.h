// Shared set-up of the main window's handler tests: a live headless main
// window, the global filter, layer and image state put back to its start
// values around every test, and small readers for texts, checks, menus,
// message boxes and the client pixels.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/resource.h"
#include "image/byte_image.h"
#include "image/environment_globals.h"
#include "render/d3d7windowmfc.h"
#include "render/frame_renderer.h"
#include "tests/app/app_test_support.h"
#include "tests/support/whole_file.h"

extern IDirectDrawSurface7* g_panoramaTexture;

class HandlerTest : public ViewerTest {
 protected:
  void SetUp() override {
    ViewerTest::SetUp();
    ResetGlobals();
    m_dlg = std::make_unique<CSkyvueDlg>();
    ASSERT_TRUE(m_dlg->Create(IDD_SKYVUE_DIALOG));
  }
  void TearDown() override {
    if (m_dlg && m_dlg->GetSafeHwnd()) m_dlg->DestroyWindow();
    m_dlg.reset();
    ResetGlobals();
    ViewerTest::TearDown();
  }
  static void ResetGlobals() {
    g_mipFilter = 2;
    g_texFilter = 1;
    g_updatingFovText = 0;
    g_exposurePhase = 0.0f;
    g_exposureVelocity = 0.0f;
    ReleaseLayerSet(g_specularLayers, true);
    ReleaseLayerSet(g_diffuseLayers, true);
    g_environmentImage.Free();
  }

  CSkyvueDlg& Dlg() { return *m_dlg; }
  CWnd* Item(int id) { return m_dlg->GetDlgItem(id); }
  void Click(int id) { UserClickButton(Item(id)); }
  // A BN_CLICKED notification as the control would send it.
  void Notify(int id) { m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), 0); }
  void Tick() { ASSERT_TRUE(Backend().FireTimer(*m_dlg, 1)); }
  std::string Text(int id) {
    CString text;
    Item(id)->GetWindowText(text);
    return text.Str();
  }
  int Check(int id) { return static_cast<CButton*>(Item(id))->GetCheck(); }
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const auto& box : Backend().MessageBoxes()) texts.push_back(box.text);
    return texts;
  }
  CMenu* DisplayMenu() { return m_dlg->GetMenu()->GetSubMenu(1); }
  bool MenuChecked(CMenu* menu, UINT position) {
    return (menu->GetMenuState(position, MF_BYPOSITION) & MF_CHECKED) != 0;
  }
  // Client pixel as 0x00RRGGBB.
  DWORD ClientPixel(int x, int y) {
    const PixelTarget& t = m_dlg->State()->client;
    const BYTE* p = t.bits + y * t.pitch + x * 4;
    return static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
  }
  std::string PathIn(const std::string& name) { return (m_logDir / name).string(); }

  std::unique_ptr<CSkyvueDlg> m_dlg;
};

// A 64 x 32 panorama: blue follows the column, green the row, red is 90.
inline void FillTestPanorama(ByteImage& p) {
  p.Allocate(64, 32);
  for (int row = 0; row < 32; ++row)
    for (int x = 0; x < 64; ++x) {
      p.m_rows[row][3 * x] = static_cast<BYTE>(4 * x);
      p.m_rows[row][3 * x + 1] = static_cast<BYTE>(8 * row);
      p.m_rows[row][3 * x + 2] = 90;
    }
}

// Runs the body with the process's current directory set to `dir`.
class ScopedCurrentDirectory {
 public:
  explicit ScopedCurrentDirectory(const std::filesystem::path& dir) : m_old(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~ScopedCurrentDirectory() {
    std::error_code ec;
    std::filesystem::current_path(m_old, ec);
  }

 private:
  std::filesystem::path m_old;
};
