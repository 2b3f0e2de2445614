// Load Panorama and Redraw through the main window: the file dialog, the
// file-name box, the texture, the two drawing paths and the angle boxes, and
// the software view shown doubled at client (16, 16).
#include <cmath>

#include "image/byte_image.h"
#include "tests/app/handler_test_support.h"

namespace {

class PanoramaTest : public HandlerTest {
 protected:
  void TearDown() override {
    if (g_panoramaTexture) {
      g_panoramaTexture->Release();
      g_panoramaTexture = nullptr;
    }
    HandlerTest::TearDown();
  }
  // A w x h panorama whose pixel (x, row) is blue x*9, green row*5, red 200:
  // every column and row differs, so flips and swaps show.
  std::string WritePanorama(const std::string& name, int w, int h) {
    ByteImage image;
    image.Allocate(w, h);
    for (int row = 0; row < h; ++row)
      for (int x = 0; x < w; ++x) {
        BYTE* p = image.m_rows[row] + 3 * x;
        p[0] = static_cast<BYTE>(x * 9);
        p[1] = static_cast<BYTE>(row * 5);
        p[2] = 200;
      }
    const std::string path = PathIn(name);
    EXPECT_EQ(image.SaveBmp(path.c_str()), 1);
    return path;
  }
  void Load(const std::string& path) {
    Backend().QueueFileDialog(path);
    Click(IDC_LOAD_PANORAMA);
  }
  void FillClient(COLORREF color) {
    CClientDC dc(&Dlg());
    dc.FillSolidRect(RECT{0, 0, 672, 632}, color);
  }
};

TEST_F(PanoramaTest, GoodBitmapLoadsWithItsPathAndATexture) {
  const std::string path = WritePanorama("pano.bmp", 64, 32);
  Load(path);
  ASSERT_EQ(Backend().FileDialogs().size(), 1u);
  const FileDialogRequest& request = Backend().FileDialogs()[0];
  EXPECT_TRUE(request.open);
  EXPECT_EQ(request.defaultExtension, "bmp");
  EXPECT_EQ(request.initialName, "");
  EXPECT_EQ(request.flags, 0x81000u);
  EXPECT_EQ(request.filter, "BMP files (*.bmp)|*.bmp|All Files (*.*)|*.*||");
  ASSERT_NE(Dlg().m_panoramaImage.m_rows, nullptr);
  EXPECT_EQ(Dlg().m_panoramaImage.m_width, 64);
  EXPECT_EQ(Dlg().m_panoramaImage.m_height, 32);
  EXPECT_EQ(Dlg().m_panoramaImage.m_rows[3][3 * 5 + 0], 45);
  EXPECT_EQ(Dlg().m_panoramaImage.m_rows[3][3 * 5 + 1], 15);
  EXPECT_EQ(Text(IDC_PANORAMA_FILE), path);
  EXPECT_NE(g_panoramaTexture, nullptr);
  EXPECT_TRUE(Messages().empty());

  // A second load replaces the texture.
  IDirectDrawSurface7* first = g_panoramaTexture;
  first->AddRef();
  Load(WritePanorama("second.bmp", 16, 8));
  EXPECT_EQ(first->Release(), 0u);  // the window let go of the old one
  EXPECT_EQ(Dlg().m_panoramaImage.m_width, 16);
}

TEST_F(PanoramaTest, BadBitmapShowsErrorLoadingFileInTheBoxAndNoMessage) {
  const std::string garbage = PathIn("garbage.bmp");
  ASSERT_TRUE(WriteWholeFile(garbage, {'n', 'o', 't', ' ', 'a', ' ', 'b', 'm', 'p'}));
  Load(garbage);
  EXPECT_EQ(Dlg().m_panoramaImage.m_rows, nullptr);
  EXPECT_EQ(Text(IDC_PANORAMA_FILE), "ERROR LOADING FILE");
  EXPECT_EQ(g_panoramaTexture, nullptr);
  EXPECT_TRUE(Messages().empty());

  // After a good one: a file with whole headers but short pixel data empties
  // the image; one whose headers cannot be read keeps it (and the box then
  // shows the new path, as the image still holds rows).
  const std::string good = WritePanorama("good.bmp", 32, 16);
  Load(good);
  std::vector<unsigned char> bytes = ReadWholeFileBytes(good);
  bytes.resize(54 + 10);
  ASSERT_TRUE(WriteWholeFile(PathIn("short.bmp"), bytes));
  Load(PathIn("short.bmp"));
  EXPECT_EQ(Dlg().m_panoramaImage.m_rows, nullptr);
  EXPECT_EQ(Text(IDC_PANORAMA_FILE), "ERROR LOADING FILE");

  Load(good);
  Load(garbage);
  ASSERT_NE(Dlg().m_panoramaImage.m_rows, nullptr);
  EXPECT_EQ(Dlg().m_panoramaImage.m_width, 32);
  EXPECT_EQ(Text(IDC_PANORAMA_FILE), garbage);
  EXPECT_TRUE(Messages().empty());
}

TEST_F(PanoramaTest, CancelledDialogChangesNothing) {
  Dlg().m_panoramaFileEdit.SetWindowText("before");
  Backend().QueueFileDialogCancel();
  Click(IDC_LOAD_PANORAMA);
  EXPECT_EQ(Text(IDC_PANORAMA_FILE), "before");
  EXPECT_EQ(Dlg().m_panoramaImage.m_rows, nullptr);
  EXPECT_EQ(g_panoramaTexture, nullptr);
  EXPECT_TRUE(Backend().ScriptErrors().empty());
}

TEST_F(PanoramaTest, RedrawThroughDirect3DDrawsTheFrameAndTheAngleBoxes) {
  ASSERT_TRUE(g_renderWindow.m_ready);
  Load(WritePanorama("pano.bmp", 64, 32));  // present, but Direct3D goes first
  FillClient(RGB(1, 2, 3));
  Dlg().m_theta = 0.5f;
  Dlg().m_phi = -0.25f;
  Click(IDC_REDRAW);
  EXPECT_NE(Text(IDC_EXPOSURE_LABEL), "Exposure:  0.00000");  // the frame renderer ran
  EXPECT_EQ(Dlg().m_viewImage.m_rows, nullptr);                // the software view did not
  EXPECT_NE(ClientPixel(16 + 320, 16 + 240), 0x010203u);
  EXPECT_EQ(ClientPixel(15, 15), 0x010203u);
  EXPECT_EQ(Text(IDC_THETA), "28.65");
  EXPECT_EQ(Text(IDC_PHI), "-14.32");
}

TEST_F(PanoramaTest, SoftwareViewIsShownDoubledAtSixteenSixteen) {
  Load(WritePanorama("pano.bmp", 64, 32));
  Dlg().m_useDirect3D = FALSE;
  FillClient(RGB(1, 2, 3));
  Dlg().m_theta = 0.3f;
  Click(IDC_REDRAW);
  const ByteImage& view = Dlg().m_viewImage;
  ASSERT_NE(view.m_rows, nullptr);
  ASSERT_EQ(view.m_width, 320);
  ASSERT_EQ(view.m_height, 240);
  EXPECT_EQ(Text(IDC_EXPOSURE_LABEL), "Exposure:  0.00000");  // no Direct3D frame
  EXPECT_EQ(Text(IDC_THETA), "17.19");
  // View pixel (x, y from the top) covers the 2 x 2 client block at
  // (16 + 2x, 16 + 2y); the DIB's row 0 is the bottom row.
  for (int y = 0; y < 240; y += 17) {
    for (int x = 0; x < 320; x += 23) {
      SCOPED_TRACE(testing::Message() << x << ", " << y);
      const BYTE* p = view.m_rows[239 - y] + 3 * x;
      const DWORD expected = static_cast<DWORD>(p[2]) << 16 | static_cast<DWORD>(p[1]) << 8 | p[0];
      for (int dy = 0; dy < 2; ++dy)
        for (int dx = 0; dx < 2; ++dx) ASSERT_EQ(ClientPixel(16 + 2 * x + dx, 16 + 2 * y + dy), expected);
    }
  }
  // Red 200 everywhere in the source: the view is not a blank picture.
  EXPECT_EQ(ClientPixel(16 + 320, 16 + 240) >> 16, 200u);
  // Nothing outside the 640 x 480 area.
  EXPECT_EQ(ClientPixel(15, 100), 0x010203u);
  EXPECT_EQ(ClientPixel(100, 15), 0x010203u);
  EXPECT_EQ(ClientPixel(16 + 640, 100), 0x010203u);
  EXPECT_EQ(ClientPixel(100, 16 + 480), 0x010203u);
}

TEST_F(PanoramaTest, EachProjectionKindIsDrawnBySoftware) {
  Load(WritePanorama("pano.bmp", 64, 32));
  Dlg().m_useDirect3D = FALSE;
  for (int kind : {0, 1, 2, 5}) {
    SCOPED_TRACE(kind);
    Dlg().m_panoProjection = kind;
    // A flat picture needs an extent below 180 degrees.
    Dlg().m_panoFovX = kind >= 2 ? 1.5f : 6.2831855f;
    Dlg().m_panoFovY = kind >= 2 ? 1.0f : 3.1415927f;
    Dlg().m_viewImage.Free();
    Click(IDC_REDRAW);
    ASSERT_NE(Dlg().m_viewImage.m_rows, nullptr);
    // Straight ahead (+x) hits the source in every projection.
    const BYTE* centre = Dlg().m_viewImage.m_rows[120] + 3 * 160;
    EXPECT_EQ(centre[2], 200);
  }
  // The flat picture is fixed around +x: looking backwards sees only black.
  Dlg().m_panoProjection = 2;
  Dlg().m_theta = 3.1415927f;
  Dlg().m_viewDir.SetFromAngles(Dlg().m_theta, 0.0f);
  Click(IDC_REDRAW);
  const BYTE* centre = Dlg().m_viewImage.m_rows[120] + 3 * 160;
  EXPECT_EQ(centre[0] | centre[1] | centre[2], 0);
}

TEST_F(PanoramaTest, WithoutPanoramaOrDirect3DRedrawOnlyRewritesTheAngles) {
  Dlg().m_useDirect3D = FALSE;
  FillClient(RGB(1, 2, 3));
  Dlg().m_theta = -1.0f;
  Dlg().m_phi = 0.5f;
  Click(IDC_REDRAW);
  EXPECT_EQ(ClientPixel(16 + 320, 16 + 240), 0x010203u);
  EXPECT_EQ(ClientPixel(16, 16), 0x010203u);
  EXPECT_EQ(Dlg().m_viewImage.m_rows, nullptr);
  EXPECT_EQ(Text(IDC_EXPOSURE_LABEL), "Exposure:  0.00000");
  EXPECT_EQ(Text(IDC_THETA), "-57.30");
  EXPECT_EQ(Text(IDC_PHI), "28.65");
  EXPECT_TRUE(Messages().empty());
}

}  // namespace

namespace {

// An open dialog returns a file that exists: choosing an existing file whose
// name has no extension must load that file, not "<name>.bmp".
TEST_F(PanoramaTest, AnExistingFileNamedWithoutExtensionIsTheOneLoaded) {
  const std::string path = WritePanorama("panorama", 16, 8);  // no ".bmp"
  Load(path);
  EXPECT_TRUE(Backend().ScriptErrors().empty());
  EXPECT_EQ(Text(IDC_PANORAMA_FILE), path);
  ASSERT_NE(Dlg().m_panoramaImage.m_rows, nullptr);
  EXPECT_EQ(Dlg().m_panoramaImage.m_width, 16);
}

}  // namespace
