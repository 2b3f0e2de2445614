// Load Cubemap and Load Diffusemap through the main window with the
// software device: the file dialog, the normaliser, the three layer textures
// and what they hold, the failure message, and the release on close.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "image/cube_layers.h"
#include "image/environment_layout.h"
#include "image/float_image.h"
#include "image/openexr_writer.h"
#include "image/radiance_writer.h"
#include "platform/win/window_state.h"
#include "tests/app/cube_test_support.h"
#include "tests/app/handler_test_support.h"

namespace {

constexpr int kFace = 4;

// Cell (column, row) of a pixel.
int CellColumn(int column) { return column / kFace; }
int CellRow(int row) { return row / kFace; }

// The fixture cross: the brightest pixel (4, 4, 4) sits in the unused corner
// cell (0, 0), the -Z cell (1, 2) is orange-ish (1, 0.5, 0.25), the rest dim
// and different per channel.
std::array<float, 3> FixtureColour(int row, int column) {
  if (row == 0 && column == 0) return {4.0f, 4.0f, 4.0f};
  if (CellColumn(column) == 1 && CellRow(row) == 2) return {1.0f, 0.5f, 0.25f};
  return {0.05f, 0.1f + 0.01f * static_cast<float>(column), 0.2f};
}

class CubemapTest : public HandlerTest {
 protected:
  void SetUp() override {
    HandlerTest::SetUp();
    Dlg().m_useDirect3D = FALSE;
    m_cross = PathIn("cross.hdr");
    ASSERT_EQ(WriteCross(m_cross, kFace, FixtureColour), 1);
    ASSERT_GT(m_read.LoadHdr(m_cross.c_str()), 0);  // the values as the reader gives them
  }
  void LoadCubemap(const std::string& path) {
    Backend().QueueFileDialog(path);
    Click(IDC_LOAD_CUBEMAP);
  }
  // Each of the three diffuse layers holds something in `channel` (0 blue,
  // 1 green, 2 red) and nothing in the other two.
  static void ExpectDiffuseLayersOnlyIn(int channel) {
    for (int layer = 0; layer < 3; ++layer) {
      SCOPED_TRACE(layer);
      ASSERT_NE(g_diffuseLayers[layer], nullptr);
      int lit = 0;
      ForEachTexel(g_diffuseLayers[layer], [&](int, int, const BYTE* b) {
        for (int k = 0; k < 3; ++k) {
          if (k != channel) {
            EXPECT_EQ(b[k], 0) << "channel " << k;
          }
        }
        lit += b[channel] != 0;
      });
      EXPECT_GT(lit, 0);
    }
  }
  void LoadDiffusemap(const std::string& path) {
    Backend().QueueFileDialog(path);
    ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_FILE_LOAD_DIFFUSEMAP));
  }
  float ReadMax() {
    float m = 0.0f;
    for (int r = 0; r < m_read.m_height; ++r)
      for (int c = 0; c < m_read.m_width; ++c)
        for (int k = 0; k < 3; ++k) m = std::max(m, m_read.Pixel(r, c)[k]);
    return m;
  }

  std::string m_cross;
  FloatImage m_read;
};

TEST_F(CubemapTest, LoadCubemapNormalisesAndFillsTheThreeLayers) {
  LoadCubemap(m_cross);
  ASSERT_EQ(Backend().FileDialogs().size(), 1u);
  const FileDialogRequest& request = Backend().FileDialogs()[0];
  EXPECT_TRUE(request.open);
  EXPECT_EQ(request.defaultExtension, "hdr");
  EXPECT_EQ(request.initialName, "");
  EXPECT_EQ(request.flags, 0x81000u);
  EXPECT_EQ(request.filter, "HDR files (*.hdr;*.exr)|*.hdr;*.exr|All Files (*.*)|*.*||");
  EXPECT_TRUE(Messages().empty());

  const float scale = static_cast<float>(1.0 / ReadMax());
  EXPECT_EQ(Dlg().m_envScale, scale);
  EXPECT_NEAR(Dlg().m_envScale, 0.25, 0.01);
  ASSERT_EQ(g_environmentImage.m_width, 3 * kFace);
  ASSERT_EQ(g_environmentImage.m_height, 4 * kFace);
  // The whole cross kept, scaled and clamped below 1.
  EXPECT_EQ(g_environmentImage.Pixel(0, 0)[0], 0.99999899f);
  EXPECT_EQ(g_environmentImage.Pixel(9, 5)[1], m_read.Pixel(9, 5)[1] * scale);
  for (int i = 0; i < 3; ++i) ASSERT_NE(g_specularLayers[i], nullptr) << i;
  EXPECT_EQ(g_diffuseLayers[0], nullptr);

  // The -Z face's top level is the uniform cell: each layer byte follows
  // the layer encoding of its gamma-encoded value, red in byte 2.
  std::array<std::array<int, 3>, 3> expected{};  // [layer][channel r, g, b]
  for (int k = 0; k < 3; ++k) {
    const float v = m_read.Pixel(2 * kFace, kFace)[k] * scale;
    const float g = static_cast<float>(std::pow(v, kGammaEncode));
    const int fine = static_cast<int>(65536.0f * g) & 0xFF;
    const int n16 = static_cast<int>(4096.0f * g);
    const int coarse = std::min(255, static_cast<int>(256.0f * g));
    expected[0][k] = fine;
    expected[1][k] = n16 > 255 ? 255 : (n16 & 0xF0);
    expected[2][k] = coarse;
  }
  for (int layer = 0; layer < 3; ++layer) {
    SCOPED_TRACE(layer);
    int checked = 0;
    const long texels = ForEachTexel(g_specularLayers[layer], [&](int face, int level, const BYTE* b) {
      if (face != 5 || level != 0) return;
      ++checked;
      EXPECT_EQ(b[2], expected[layer][0]);
      EXPECT_EQ(b[1], expected[layer][1]);
      EXPECT_EQ(b[0], expected[layer][2]);
    });
    EXPECT_EQ(checked, kFace * kFace);
    EXPECT_GE(texels, 6L * kFace * kFace);
  }
  EXPECT_GT(expected[2][0], expected[2][2]);  // red brighter than blue: no channel swap
}

TEST_F(CubemapTest, BadFileSaysCannotLoadFileAndKeepsTheTextures) {
  LoadCubemap(m_cross);
  IDirectDrawSurface7* before[3] = {g_specularLayers[0], g_specularLayers[1], g_specularLayers[2]};
  const float scale = Dlg().m_envScale;
  const std::string bad = PathIn("bad.hdr");
  ASSERT_TRUE(WriteWholeFile(bad, {'#', '?', 'R', 'A', 'D', 'I', 'A', 'N', 'C', 'E', '\n', 'x'}));
  const std::vector<float> environment(g_environmentImage.m_rows[0],
                                       g_environmentImage.m_rows[0] + g_environmentImage.FloatCount());
  LoadCubemap(bad);
  // The message names the file and the reason on a second line.
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Cannot Load File\nbad.hdr: no valid resolution line"}));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g_specularLayers[i], before[i]) << i;
  EXPECT_EQ(Dlg().m_envScale, scale);
  // The failed file was read into an image of its own: the environment that
  // auto exposure and Compute Diffusemap read is the one still shown.
  ASSERT_NE(g_environmentImage.m_rows, nullptr);
  EXPECT_EQ(std::vector<float>(g_environmentImage.m_rows[0], g_environmentImage.m_rows[0] + g_environmentImage.FloatCount()),
            environment);

  Backend().Reset();
  LoadDiffusemap(m_cross);
  IDirectDrawSurface7* diffuse = g_diffuseLayers[0];
  LoadDiffusemap(bad);
  EXPECT_EQ(Messages(), (std::vector<std::string>{"Cannot Load File\nbad.hdr: no valid resolution line"}));
  EXPECT_EQ(g_diffuseLayers[0], diffuse);
}

TEST_F(CubemapTest, AnOpenExrCrossLoadsAsItsRadianceTwin) {
  const std::string exr = PathIn("cross.exr");
  std::string error;
  ASSERT_TRUE(WriteOpenExr(m_read, exr.c_str(), error)) << error;
  LoadCubemap(exr);
  EXPECT_TRUE(Messages().empty());
  ASSERT_EQ(g_environmentImage.m_width, 3 * kFace);
  ASSERT_EQ(g_environmentImage.m_height, 4 * kFace);
  ASSERT_NE(g_specularLayers[2], nullptr);
  // Normalised by the same maximum, to half precision.
  EXPECT_NEAR(Dlg().m_envScale, 1.0 / ReadMax(), 1e-3 / ReadMax());
  const float* p = g_environmentImage.Pixel(2 * kFace + 1, kFace + 1);
  EXPECT_NEAR(p[0], m_read.Pixel(2 * kFace + 1, kFace + 1)[0] / ReadMax(), 1e-3);
  LoadDiffusemap(exr);
  EXPECT_TRUE(Messages().empty());
  EXPECT_NE(g_diffuseLayers[0], nullptr);
}

TEST_F(CubemapTest, FailedOpenExrAndOddShapesNameTheFileAndKeepEverything) {
  LoadCubemap(m_cross);
  LoadDiffusemap(m_cross);
  IDirectDrawSurface7* specular = g_specularLayers[0];
  IDirectDrawSurface7* diffuse = g_diffuseLayers[0];
  const float scale = Dlg().m_envScale;
  const float pixel = g_environmentImage.Pixel(5, 5)[1];
  const std::string exr = PathIn("cross.exr"), cut = PathIn("cut.exr"), odd = PathIn("odd.hdr");
  std::string error;
  ASSERT_TRUE(WriteOpenExr(m_read, exr.c_str(), error)) << error;
  std::vector<unsigned char> bytes;
  {
    std::FILE* f = std::fopen(exr.c_str(), "rb");
    for (int c; (c = std::fgetc(f)) != EOF;) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
  }
  bytes.resize(bytes.size() - 20);  // the last pixel chunk cut short
  ASSERT_TRUE(WriteWholeFile(cut, bytes));
  {
    FloatImage picture;  // neither cross, strip nor panorama
    picture.Allocate(13, 5);
    std::fill(picture.m_rows[0], picture.m_rows[0] + picture.FloatCount(), 1.0f);
    ASSERT_EQ(WriteHdr(picture, odd.c_str(), false), 1);
  }
  for (bool environment : {true, false}) {
    SCOPED_TRACE(environment ? "Load Cubemap" : "Load Diffusemap");
    Backend().Reset();
    environment ? LoadCubemap(cut) : LoadDiffusemap(cut);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].rfind("Cannot Load File\ncut.exr: ", 0), 0u) << Messages()[0];
    EXPECT_GT(Messages()[0].size(), std::string("Cannot Load File\ncut.exr: ").size());
    Backend().Reset();
    environment ? LoadCubemap(odd) : LoadDiffusemap(odd);
    EXPECT_EQ(Messages(), (std::vector<std::string>{std::string(kUnknownLayoutMessage) + "\nodd.hdr: 13 x 5 pixels"}));
    EXPECT_EQ(g_specularLayers[0], specular);
    EXPECT_EQ(g_diffuseLayers[0], diffuse);
    EXPECT_EQ(Dlg().m_envScale, scale);
    ASSERT_NE(g_environmentImage.m_rows, nullptr);
    EXPECT_EQ(g_environmentImage.Pixel(5, 5)[1], pixel);
  }
}

TEST_F(CubemapTest, CancelledDialogChangesNothing) {
  Backend().QueueFileDialogCancel();
  Click(IDC_LOAD_CUBEMAP);
  Backend().QueueFileDialogCancel();
  Click(IDC_LOAD_DIFFUSEMAP);
  EXPECT_EQ(g_specularLayers[0], nullptr);
  EXPECT_EQ(g_diffuseLayers[0], nullptr);
  EXPECT_EQ(Dlg().m_envScale, 1.0f);
  EXPECT_TRUE(Messages().empty());
  EXPECT_TRUE(Backend().ScriptErrors().empty());
}

TEST_F(CubemapTest, RedDiffuseColourLeavesGreenAndBlueLayersEmpty) {
  LoadCubemap(m_cross);
  const float scale = Dlg().m_envScale;
  const float envPixel = g_environmentImage.Pixel(9, 5)[1];
  Dlg().m_diffuseColor = Vec3(1.0f, 0.0f, 0.0f);
  LoadDiffusemap(m_cross);
  EXPECT_TRUE(Messages().empty());
  ExpectDiffuseLayersOnlyIn(2);
  // The environment and its scale are not the diffuse loader's.
  EXPECT_EQ(Dlg().m_envScale, scale);
  EXPECT_EQ(g_environmentImage.Pixel(9, 5)[1], envPixel);
}

TEST_F(CubemapTest, DiffuseMapBeforeAnyEnvironmentUsesScaleOne) {
  Dlg().m_diffuseColor = Vec3(1.0f, 1.0f, 1.0f);
  LoadDiffusemap(m_cross);
  EXPECT_EQ(g_environmentImage.m_rows, nullptr);
  // The -Z cell's red 1.0 (as read) stays at the clamp, well above 0.5.
  int checked = 0;
  ForEachTexel(g_diffuseLayers[2], [&](int face, int level, const BYTE* b) {
    if (face != 5 || level != 0) return;
    ++checked;
    EXPECT_EQ(b[2], 255);
    EXPECT_EQ(b[1], static_cast<int>(256.0f * static_cast<float>(std::pow(m_read.Pixel(2 * kFace, kFace)[1],
                                                                             kGammaEncode))));
  });
  EXPECT_EQ(checked, kFace * kFace);
}

TEST_F(CubemapTest, CloseReleasesEveryLayerTexture) {
  LoadCubemap(m_cross);
  LoadDiffusemap(m_cross);
  IDirectDrawSurface7* all[6] = {g_specularLayers[0], g_specularLayers[1], g_specularLayers[2],
                                 g_diffuseLayers[0],  g_diffuseLayers[1],  g_diffuseLayers[2]};
  for (IDirectDrawSurface7* t : all) ASSERT_EQ(t->AddRef(), 2u);  // ours and the window's
  UserCloseBox(&Dlg());
  // The close handler let go of the window's references; ours are the last.
  for (IDirectDrawSurface7* t : all) EXPECT_EQ(t->Release(), 0u);
  // The pointers were left as they were; clear them before they are used.
  EXPECT_EQ(g_specularLayers[0], all[0]);
  for (int i = 0; i < 3; ++i) g_specularLayers[i] = g_diffuseLayers[i] = nullptr;
}

// The headless backend that also keeps every caption the main window shows.
class CaptionRecorder : public HeadlessBackend {
 public:
  void StateChanged(WindowState& state, WindowChange what) override {
    HeadlessBackend::StateChanged(state, what);
    if (what == WindowChange::Text && !state.parent) captions.push_back(state.text);
  }
  std::vector<std::string> captions;
};

TEST_F(CubemapTest, LongLoadShowsItsProgressInTheCaption) {
  // A latlong map read in several bands; the delay is taken down to 0 so
  // that this small load counts as a long one.
  FloatImage pano;
  pano.Allocate(1024, 512);
  for (int y = 0; y < 512; ++y)
    for (int x = 0; x < 1024; ++x) pano.Pixel(y, x)[0] = pano.Pixel(y, x)[1] = pano.Pixel(y, x)[2] = 0.5f;
  const std::string path = PathIn("forest.hdr");
  ASSERT_EQ(WriteHdr(pano, path.c_str(), true), 1);
  CString before;
  Dlg().GetWindowText(before);
  CaptionRecorder recorder;
  AfxSetBackend(&recorder);
  Dlg().m_loadProgressDelayMs = 0;
  recorder.QueueFileDialog(path);
  Click(IDC_LOAD_CUBEMAP);
  AfxSetBackend(&AfxHeadlessBackend());
  EXPECT_TRUE(recorder.MessageBoxes().empty());
  ASSERT_GE(recorder.captions.size(), 4u);
  // The caption comes back, then names the loaded file.
  EXPECT_EQ(recorder.captions.back(), before.Str() + " - forest.hdr");
  EXPECT_EQ(recorder.captions[recorder.captions.size() - 2], before.Str());
  EXPECT_EQ(recorder.captions[recorder.captions.size() - 3], "Loading forest.hdr \xE2\x80\xA6 100 %");
  EXPECT_EQ(recorder.captions[0].rfind("Loading forest.hdr \xE2\x80\xA6 ", 0), 0u);
  EXPECT_EQ(g_environmentImage.m_width, 3 * 256);

  // A quick load shows no progress: the caption only names the file.
  CaptionRecorder quiet;
  AfxSetBackend(&quiet);
  Dlg().m_loadProgressDelayMs = 500;
  quiet.QueueFileDialog(m_cross);
  Click(IDC_LOAD_CUBEMAP);
  AfxSetBackend(&AfxHeadlessBackend());
  ASSERT_EQ(quiet.captions.size(), 1u);
  EXPECT_EQ(quiet.captions[0], before.Str() + " - " + std::filesystem::path(m_cross).filename().string());
}

TEST_F(CubemapTest, ComputeDiffusemapWithoutAnEnvironmentSaysSo) {
  ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_FILE_COMPUTE_DIFFUSEMAP));
  EXPECT_EQ(Messages(), std::vector<std::string>{
                            "No environment map is loaded: load one first, the diffuse map is computed from it."});
  EXPECT_EQ(g_diffuseLayers[0], nullptr);
}

// The diffuse layers of the loaded environment, on 64-texel faces and tinted
// by the diffuse colour like a loaded diffuse map.
TEST_F(CubemapTest, ComputeDiffusemapFillsTintedDiffuseLayersFromTheEnvironment) {
  LoadCubemap(m_cross);
  Dlg().m_diffuseColor = Vec3(0.0f, 1.0f, 0.0f);
  ASSERT_TRUE(UserMenuCommand(&Dlg(), ID_FILE_COMPUTE_DIFFUSEMAP));
  EXPECT_TRUE(Messages().empty());
  ExpectDiffuseLayersOnlyIn(1);
  for (int layer = 0; layer < 3; ++layer) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    ASSERT_EQ(g_diffuseLayers[layer]->GetSurfaceDesc(&desc), DD_OK);
    EXPECT_EQ(desc.dwWidth, 64u) << layer;
  }
}

}  // namespace
