// The main window's handlers without a ready render device: the frame
// renderer's "Not Working!", the software fallback of Redraw, Load Panorama
// without a texture, the disabled "Use Direct 3D", the cube-map commands and
// an export that needs no device.
#include "image/byte_image.h"
#include "tests/app/cube_test_support.h"
#include "tests/app/handler_test_support.h"

namespace {

class NoDeviceTest : public HandlerTest {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test here passes by
    // accident on a working device.
    ASSERT_FALSE(g_renderWindow.m_ready) << "this binary must start without a device";
    HandlerTest::SetUp();
  }
  // The bytes of a pixel are blue, green, red, so red is 77 everywhere while blue and green follow
  // the position. A test can thus recognise the panorama at whatever point the view shows.
  std::string WritePanorama(int w, int h) {
    ByteImage image;
    image.Allocate(w, h);
    for (int row = 0; row < h; ++row)
      for (int x = 0; x < w; ++x) {
        image.m_rows[row][3 * x] = static_cast<BYTE>(x);
        image.m_rows[row][3 * x + 1] = static_cast<BYTE>(row);
        image.m_rows[row][3 * x + 2] = 77;
      }
    const std::string path = PathIn("pano.bmp");
    EXPECT_EQ(image.SaveBmp(path.c_str()), 1);
    return path;
  }
  // Gives the camera angle a new value before each click, so the keyframes differ: 0, 0.2, 0.4 and
  // so on. The angle stays at the last value.
  void AddKeyframes(int n) {
    for (int i = 0; i < n; ++i) {
      Dlg().m_theta = 0.2f * static_cast<float>(i);
      Click(IDC_KEYFRAME_ADD);
    }
  }
};

TEST_F(NoDeviceTest, EveryHandlerThatDrawsOneFrameSaysNotWorking) {
  struct Case {
    const char* what;
    std::function<void()> act;
  };
  const Case cases[] = {
      {"Test", [&] { Click(IDC_TEST); }},
      {"Sphere Shape", [&] { Click(IDC_SPHERE_SHAPE); }},
      {"Display Background", [&] { Click(IDC_DISPLAY_BACKGROUND); }},
      {"Transparent", [&] { Click(IDC_TRANSPARENT); }},
      {"exposure slider", [&] { UserSliderTrack(&Dlg().m_exposureSlider, 500); }},
      {"specular slider", [&] { UserSliderPage(&Dlg().m_specReflSlider, 0); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Backend().Reset();
    // A handler that carried on after the failed frame would be expected to rewrite this label, so
    // the old text shows that it stopped.
    Dlg().m_exposureLabel.SetWindowText("stale");
    c.act();
    ASSERT_EQ(Messages(), (std::vector<std::string>{"Not Working!"}));
    // The low four bits of the type hold the button set; the mask removes icon and other flags
    // before the comparison.
    EXPECT_EQ(Backend().MessageBoxes()[0].type & 0xF, static_cast<UINT>(MB_OK));
    EXPECT_EQ(Text(IDC_EXPOSURE_LABEL), "stale");  // nothing else happened
  }
  // The slider still switched to Manual before the frame failed.
  EXPECT_EQ(Check(IDC_MANUAL), BST_CHECKED);
}

TEST_F(NoDeviceTest, TimerTicksFallBackToTheSoftwareViewWithoutMessages) {
  {
    CClientDC dc(&Dlg());
    // A known colour makes drawing visible: if a tick draws nothing, the pixel still reads
    // 0x010203. The inner block ends the device context's life before the first tick.
    dc.FillSolidRect(RECT{0, 0, 672, 632}, RGB(1, 2, 3));
  }
  ASSERT_EQ(Dlg().m_useDirect3D, TRUE);
  Tick();  // no panorama: nothing drawn
  EXPECT_EQ(ClientPixel(16 + 320, 16 + 240), 0x010203u);
  EXPECT_EQ(Text(IDC_THETA), "0.00");

  Backend().QueueFileDialog(WritePanorama(64, 32));
  Click(IDC_LOAD_PANORAMA);
  EXPECT_EQ(Text(IDC_PANORAMA_FILE), PathIn("pano.bmp"));
  EXPECT_EQ(g_panoramaTexture, nullptr);  // no device, no texture
  ASSERT_NE(Dlg().m_panoramaImage.m_rows, nullptr);
  Tick();
  ASSERT_EQ(Dlg().m_viewImage.m_width, 320);
  // The pixel reads as 0xRRGGBB, so the shift leaves red, which is 77 in the whole panorama.
  EXPECT_EQ(ClientPixel(16 + 320, 16 + 240) >> 16, 77u);
  EXPECT_TRUE(Messages().empty());
}

// The dialog script runs inside the Click on the settings command. The start values true and -1
// are ones the checks reject, so the test also fails if the dialog does not open.
TEST_F(NoDeviceTest, UseDirect3DIsDisabledAndOkTurnsItOff) {
  bool enabled = true;
  int checked = -1;
  Backend().QueueDialog([&](CDialog& d) {
    CWnd* box = d.GetDlgItem(IDC_PANO_USE_DIRECT3D);
    enabled = box->IsWindowEnabled();
    checked = static_cast<CButton*>(box)->GetCheck();
    UserClickButton(box);  // a disabled box ignores the click
    UserClickButton(d.GetDlgItem(IDOK));
  });
  Click(IDC_PANORAMA_SETTINGS);
  EXPECT_FALSE(enabled);
  EXPECT_EQ(checked, BST_UNCHECKED);
  // OK stores the box's unchecked state, so the option that TRUE stood for at the start is off
  // afterwards.
  EXPECT_EQ(Dlg().m_useDirect3D, FALSE);
}

// A failed frame does not stop the preview: 4 frames give 4 messages.
TEST_F(NoDeviceTest, PreviewSaysNotWorkingOnceForEveryFrame) {
  AddKeyframes(2);
  Dlg().m_animFrames = 4;
  Click(IDC_PREVIEW);
  EXPECT_EQ(Messages(), (std::vector<std::string>(4, "Not Working!")));
  EXPECT_EQ(Dlg().m_theta, 0.2f);  // the camera still walked to the last frame
}

TEST_F(NoDeviceTest, RenderExportNeedsNoDevice) {
  AddKeyframes(2);
  Dlg().m_animFrames = 2;
  // Loads the picture straight into the dialog's image and leaves the Load Panorama command out of
  // this test.
  ASSERT_EQ(Dlg().m_panoramaImage.LoadBmp(WritePanorama(32, 16).c_str()), 1);
  const std::filesystem::path out = m_logDir / "frames";
  std::filesystem::create_directories(out);
  // The frames are written to the current directory, so it is switched to a folder of their own
  // before the command runs.
  ScopedCurrentDirectory cwd(out);
  Backend().QueueDialog([](CDialog& d) {
    UserTypeText(d.GetDlgItem(IDC_RENDER_WIDTH), "24");
    UserTypeText(d.GetDlgItem(IDC_RENDER_HEIGHT), "12");
    UserClickButton(d.GetDlgItem(IDOK));
  });
  Click(IDC_RENDER);
  EXPECT_TRUE(Messages().empty());
  // 24 pixels take 72 bytes a row, a multiple of 4 without padding, so a frame has 54 + 72 * 12 =
  // 918 bytes.
  EXPECT_EQ(ReadWholeFileBytes((out / "out0000.bmp").string()).size(), 54u + 72 * 12);
  EXPECT_EQ(ReadWholeFileBytes((out / "out0001.bmp").string()).size(), 54u + 72 * 12);
}

// The cross is a good file, so both loads get as far as creating textures and fail there. No
// layers may be left behind, and the export then finds nothing to write.
TEST_F(NoDeviceTest, CubeMapCommandsReportTheMissingTexturesAndExportHasNothing) {
  const std::string cross = PathIn("cross.hdr");
  ASSERT_EQ(WriteCross(cross, 4, [](int, int c) { return std::array<float, 3>{0.1f * c, 0.2f, 0.3f}; }), 1);
  Backend().QueueFileDialog(cross);
  Click(IDC_LOAD_CUBEMAP);
  Backend().QueueFileDialog(cross);
  Click(IDC_LOAD_DIFFUSEMAP);
  Click(IDC_EXPORT_CUBEMAP);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Error Creating Cube Map Texture", "Error Creating Cube Map Texture",
                                                  "No environment cube map is loaded"}));
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(g_specularLayers[i], nullptr);
    EXPECT_EQ(g_diffuseLayers[i], nullptr);
  }
  EXPECT_EQ(Dlg().m_envScale, 1.0f);
  // Closing must cope with layer pointers that are all null.
  UserCloseBox(&Dlg());  // nothing to release
}

}  // namespace
