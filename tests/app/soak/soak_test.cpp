// Soak runs of the main window on the software device: repeated cube-map
// loads and closes, long frame runs with every object and mode switched, and
// repeated animation exports. Each checks that the device's live objects and
// reference counts come back to where they started and, in the plain build,
// that resident memory stays within a stated bound; each prints one
// "[soak] ..." line with its figures. Full lengths in the plain build; under
// AddressSanitizer 100 cycles, 120 frames and 100 exports; SKYVUE_SOAK_SCALE
// scales the full lengths in either build (soak_support.h).
#include <algorithm>
#include <filesystem>

#include "platform/d3d/com_object.h"
#include "tests/app/cube_test_support.h"
#include "tests/app/handler_test_support.h"
#include "tests/app/soak/soak_support.h"

namespace {

constexpr int kFace = 32;  // 96 x 128 crosses

// Reference count of a device object, read without changing it.
template <class T>
ULONG RefCount(T* object) {
  object->AddRef();
  return object->Release();
}

// The device keeps a reference to the texture bound on each stage until the
// next bind (as Direct3D does), so textures released by the window, here or
// in an earlier test, stay alive until the next frame rebinds the stage.
// Unbinding every stage makes the live-object count a measure of what the
// window holds.
constexpr DWORD kTextureStages = 8;

void UnbindDeviceTextures() {
  for (DWORD stage = 0; stage < kTextureStages; ++stage) g_renderWindow.m_device->SetTexture(stage, nullptr);
}

long LiveObjectsUnbound() {
  UnbindDeviceTextures();
  return LiveD3DObjectCount();
}

class SoakTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    m_environment = PathIn("environment.hdr");
    m_diffuse = PathIn("diffuse.hdr");
    // Different per channel and per cell so the encoder does real work.
    ASSERT_EQ(WriteCross(m_environment, kFace,
                         [](int row, int column) {
                           return std::array<float, 3>{0.02f * static_cast<float>(column % 7) + 0.01f,
                                                       0.5f + 0.01f * static_cast<float>(row % 5),
                                                       row == 0 && column == 0 ? 6.0f : 0.25f};
                         }),
              1);
    ASSERT_EQ(WriteCross(m_diffuse, kFace,
                         [](int row, int column) {
                           return std::array<float, 3>{0.3f, 0.1f * static_cast<float>((row + column) % 3), 0.05f};
                         }),
              1);
  }
  void TearDown() override {
    m_cwd.reset();
    HandlerTest::TearDown();
  }

  void LoadBoth() {
    Backend().QueueFileDialog(m_environment);
    Click(IDC_LOAD_CUBEMAP);
    Backend().QueueFileDialog(m_diffuse);
    ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_FILE_LOAD_DIFFUSEMAP));
    ASSERT_EQ(Backend().PendingActions(), 0u);
    for (int i = 0; i < kLayerCount; ++i) {
      ASSERT_NE(g_specularLayers[i], nullptr) << i;
      ASSERT_NE(g_diffuseLayers[i], nullptr) << i;
    }
  }
  // The close box: the window lets go of the layer textures but leaves the
  // pointers as they were (the program exits next); clear them here.
  void CloseWindow() {
    UserCloseBox(&Dlg());
    for (int i = 0; i < kLayerCount; ++i) g_specularLayers[i] = g_diffuseLayers[i] = nullptr;
    if (m_dlg->GetSafeHwnd()) m_dlg->DestroyWindow();
  }
  void OpenWindow() {
    m_dlg = std::make_unique<CSkyvueDlg>();
    ASSERT_TRUE(m_dlg->Create(IDD_SKYVUE_DIALOG));
  }
  void Menu(UINT id) { ASSERT_TRUE(UserMenuCommand(&Dlg(), id)); }

  std::string m_environment;
  std::string m_diffuse;
  std::unique_ptr<ScopedCurrentDirectory> m_cwd;
};

TEST_F(SoakTest, LoadCloseCyclesReturnEveryDeviceObjectAndReference) {
  const int cycles = SoakCount(100, 100);
  const int windows = 5;
  const int perWindow = (cycles + windows - 1) / windows;
  const long liveAtStart = LiveObjectsUnbound();
  const ULONG deviceRefs = RefCount(g_renderWindow.m_device);
  const ULONG directDrawRefs = RefCount(g_renderWindow.m_directDraw);
  long liveLoaded = -1;
  long rssFirst = -1;
  int closes = 0;

  for (int cycle = 0; cycle < cycles; ++cycle) {
    SCOPED_TRACE(cycle);
    if (cycle > 0 && cycle % perWindow == 0) {
      CloseWindow();
      ++closes;
      ASSERT_EQ(LiveObjectsUnbound(), liveAtStart);
      OpenWindow();
    }
    // From the second load in a window on, each loader releases the set it replaces.
    LoadBoth();
    if (HasFatalFailure()) return;
    for (IDirectDrawSurface7* t : {g_specularLayers[0], g_specularLayers[1], g_specularLayers[2],
                                   g_diffuseLayers[0], g_diffuseLayers[1], g_diffuseLayers[2]}) {
      ASSERT_EQ(RefCount(t), 1u);  // the window's reference only
    }
    Tick();  // a frame binds the new textures and lets go of the old
    if (liveLoaded < 0) {
      liveLoaded = LiveObjectsUnbound();
      ASSERT_GT(liveLoaded, liveAtStart + 5);  // six cube textures at least
    }
    ASSERT_EQ(LiveObjectsUnbound(), liveLoaded);
    if (cycle == 0) rssFirst = ResidentKiB();
  }
  const long rssLast = ResidentKiB();
  CloseWindow();
  ++closes;
  OpenWindow();  // for TearDown

  EXPECT_EQ(LiveObjectsUnbound(), liveAtStart);
  EXPECT_EQ(RefCount(g_renderWindow.m_device), deviceRefs);
  EXPECT_EQ(RefCount(g_renderWindow.m_directDraw), directDrawRefs);
  EXPECT_TRUE(Messages().empty());
  const long growth = rssLast - rssFirst;
  PrintSoakLine("load_close cycles=" + std::to_string(cycles) + " window_closes=" + std::to_string(closes) +
                " live_objects_loaded=" + std::to_string(liveLoaded - liveAtStart) +
                " rss_growth_kib=" + std::to_string(growth) + " peak_kib=" + std::to_string(PeakResidentKiB()));
  if (kCheckResidentBounds) {
    EXPECT_LT(growth, 4 * 1024);
  }
}

TEST_F(SoakTest, TenThousandFramesWithEveryObjectFilterAndExposureMode) {
  LoadBoth();
  if (HasFatalFailure()) return;
  // Everything shown: the background is on from the start; the teapots and
  // the monolith are switched on as the user would.
  Menu(ID_SPECULAR_OPAQUE);
  Menu(ID_DISPLAY_DIFFUSE_TEAPOT);
  Menu(ID_DISPLAY_MONOLITH);
  for (int id : {IDC_DISPLAY_BACKGROUND, IDC_DISPLAY_SPEC_TEAPOT, IDC_DISPLAY_DIFFUSE_TEAPOT, IDC_DISPLAY_MONOLITH}) {
    ASSERT_EQ(Check(id), BST_CHECKED) << id;
  }
  UserSliderPage(&Dlg().m_rotationSlider, 0x10000);  // out of the dead band: the teapots turn

  Click(IDC_TEST);  // binds this test's textures, lets go of what earlier tests bound
  const int frames = SoakCount(10000, 120);
  const int windowStart = frames / 10;
  // Every 100, 250 and 500 frames in the full run; shorter runs keep the same
  // number of switches so every mode and filter still comes round.
  const int filterPeriod = std::max(5, frames / 100);
  const int exposurePeriod = std::max(5, frames / 40);
  const int specularPeriod = std::max(5, frames / 20);
  const long liveAtStart = LiveD3DObjectCount();
  const ULONG deviceRefs = RefCount(g_renderWindow.m_device);
  const int exposureModes[3] = {IDC_AUTO, IDC_MANUAL, IDC_SINE_WAVE};
  long rssStart = -1;
  int filterToggles = 0;

  for (int frame = 0; frame < frames; ++frame) {
    if (frame > 0 && frame % filterPeriod == 0) {
      // The filters through the menu and through the buttons in turn.
      if ((frame / filterPeriod) % 2) {
        Menu(ID_DISPLAY_MIPMAP);
        Menu(ID_DISPLAY_BILINEAR);
      } else {
        Click(IDC_NO_MIPMAP);
        Click(IDC_BILINEAR);
      }
      ++filterToggles;
    }
    if (frame % exposurePeriod == 0) Click(exposureModes[(frame / exposurePeriod) % 3]);
    if (frame % specularPeriod == 0) Menu((frame / specularPeriod) % 2 ? ID_SPECULAR_TRANSPARENT : ID_SPECULAR_OPAQUE);
    if (frame % 2) {
      Tick();
    } else {
      Click(IDC_TEST);
    }
    if (frame == windowStart) rssStart = ResidentKiB();
    if (frame % std::max(1, frames / 10) == 0) {
      ASSERT_EQ(LiveD3DObjectCount(), liveAtStart) << frame;
    }
  }
  const long rssEnd = ResidentKiB();

  // The last frame still draws: the view area no longer holds the fill.
  {
    CClientDC dc(&Dlg());
    dc.FillSolidRect(RECT{0, 0, 672, 632}, RGB(1, 2, 3));
  }
  Click(IDC_TEST);
  EXPECT_NE(ClientPixel(16 + 320, 16 + 240), 0x010203u);
  EXPECT_EQ(ClientPixel(8, 8), 0x010203u);
  EXPECT_EQ(Check(IDC_DISPLAY_SPEC_TEAPOT), BST_CHECKED);
  EXPECT_EQ(g_mipFilter, filterToggles % 2 ? 1 : 2);
  EXPECT_EQ(g_texFilter, filterToggles % 2 ? 2 : 1);
  EXPECT_EQ(LiveD3DObjectCount(), liveAtStart);
  EXPECT_EQ(RefCount(g_renderWindow.m_device), deviceRefs);
  // Once the device lets go of its stages, the window's references are the
  // only ones left: no frame kept an extra one.
  UnbindDeviceTextures();
  for (IDirectDrawSurface7* t : {g_specularLayers[0], g_specularLayers[1], g_specularLayers[2],
                                 g_diffuseLayers[0], g_diffuseLayers[1], g_diffuseLayers[2]}) {
    EXPECT_EQ(RefCount(t), 1u);
  }
  EXPECT_TRUE(Messages().empty());

  const long growth = rssEnd - rssStart;
  PrintSoakLine("frames=" + std::to_string(frames) + " rss_window=" + std::to_string(windowStart) + ".." +
                std::to_string(frames) + " rss_growth_kib=" + std::to_string(growth) +
                " peak_kib=" + std::to_string(PeakResidentKiB()));
  if (kCheckResidentBounds) {
    EXPECT_LT(growth, 8 * 1024);
  }
}

TEST_F(SoakTest, HundredTwoFrameExportsWriteTheirFilesAndKeepMemoryFlat) {
  const std::filesystem::path out = m_logDir / "frames";
  std::filesystem::create_directories(out);
  m_cwd = std::make_unique<ScopedCurrentDirectory>(out);

  // A 64 x 32 panorama through Load Panorama, which also makes its texture.
  const std::string panorama = PathIn("panorama.bmp");
  {
    ByteImage p;
    FillTestPanorama(p);
    ASSERT_EQ(p.SaveBmp(panorama.c_str()), 1);
  }
  Backend().QueueFileDialog(panorama);
  Click(IDC_LOAD_PANORAMA);
  ASSERT_NE(Dlg().m_panoramaImage.m_rows, nullptr);
  // Two keyframes over two frames, saved once and read back before every
  // export so the animation reader runs as often as the export.
  Dlg().m_theta = 0.0f;
  Click(IDC_KEYFRAME_ADD);
  Dlg().m_theta = 0.75f;
  Dlg().m_phi = -0.25f;
  Click(IDC_KEYFRAME_ADD);
  ASSERT_EQ(Dlg().m_keyframes.GetSize(), 2);
  Dlg().m_animFrames = 2;
  const std::string animation = PathIn("soak.ani");
  Backend().QueueFileDialog(animation);
  Click(IDC_SAVE_ANIMATION);
  ASSERT_TRUE(std::filesystem::exists(animation));
  Dlg().m_animFrames = 30;

  const int exports = SoakCount(100, 100);
  const int windowStart = exports / 10;
  const long liveAtStart = LiveD3DObjectCount();
  const size_t frameBytes = 54 + 64 * 3 * 48;  // headers + 48 rows of 192 bytes (no padding)
  long rssStart = -1;

  for (int e = 0; e < exports; ++e) {
    SCOPED_TRACE(e);
    for (const char* name : {"out0000.bmp", "out0001.bmp"}) std::filesystem::remove(out / name);
    Backend().QueueFileDialog(animation);
    Click(IDC_LOAD_ANIMATION);
    ASSERT_EQ(Dlg().m_keyframes.GetSize(), 2);
    ASSERT_EQ(Dlg().m_animFrames, 2);
    ASSERT_EQ(Dlg().m_theta, 0.0f);  // at the first keyframe
    Backend().QueueDialog([](CDialog& d) {
      UserTypeText(d.GetDlgItem(IDC_RENDER_WIDTH), "64");
      UserTypeText(d.GetDlgItem(IDC_RENDER_HEIGHT), "48");
      UserClickButton(d.GetDlgItem(IDOK));
    });
    Click(IDC_RENDER);
    ASSERT_EQ(Backend().PendingActions(), 0u);
    for (const char* name : {"out0000.bmp", "out0001.bmp"}) {
      std::error_code ec;
      ASSERT_EQ(std::filesystem::file_size(out / name, ec), frameBytes) << name << " " << ec.message();
    }
    ASSERT_EQ(Dlg().m_theta, 0.75f);  // left at the last keyframe
    ASSERT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 2);
    ASSERT_EQ(LiveD3DObjectCount(), liveAtStart);
    if (e == windowStart) rssStart = ResidentKiB();
  }
  const long rssEnd = ResidentKiB();
  EXPECT_EQ(Dlg().m_viewImage.m_width, 64);
  EXPECT_EQ(Dlg().m_viewImage.m_height, 48);
  EXPECT_TRUE(Messages().empty());

  const long growth = rssEnd - rssStart;
  PrintSoakLine("exports=" + std::to_string(exports) + " frames_per_export=2 rss_window=" +
                std::to_string(windowStart) + ".." + std::to_string(exports) +
                " rss_growth_kib=" + std::to_string(growth) + " peak_kib=" + std::to_string(PeakResidentKiB()));
  if (kCheckResidentBounds) {
    EXPECT_LT(growth, 2 * 1024);
  }
}

}  // namespace
