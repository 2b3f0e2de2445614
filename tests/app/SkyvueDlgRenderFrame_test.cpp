// The frame renderer's handler ("Test" and every redraw path): the exposure
// modes as the window's controls choose them, what it writes back into the
// slider, its tick marks and the label, and the frame copied to (16, 16).
#include <cmath>

#include "tests/app/cube_test_support.h"
#include "tests/app/handler_test_support.h"

namespace {

class RenderFrameTest : public HandlerTest {
 protected:
  void Manual() {
    Dlg().m_autoRadio.SetCheck(BST_UNCHECKED);
    Dlg().m_manualRadio.SetCheck(BST_CHECKED);
  }
  // A dim environment (0.01) with one bright pixel in an unused cell, so the
  // automatic exposure heads for a target inside the slider's range.
  void LoadDimEnvironment() {
    const std::string cross = PathIn("dim.hdr");
    ASSERT_EQ(WriteCross(cross, 8,
                         [](int row, int column) {
                           const float v = row == 0 && column == 0 ? 1.0f : 0.01f;
                           return std::array<float, 3>{v, v, v};
                         }),
              1);
    Backend().QueueFileDialog(cross);
    Click(IDC_LOAD_CUBEMAP);
    ASSERT_NE(g_specularLayers[0], nullptr);
  }
};

TEST_F(RenderFrameTest, ManualSliderEndsGiveExposureOneAndOneTwoHundredFiftySixth) {
  Manual();
  struct Case {
    int pos;
    float exposure;
    const char* label;
  };
  const Case cases[] = {{65536, 1.0f, "Exposure: 1.000000"},
                        {0, 0.00390625f, "Exposure: 0.000005"},
                        {32768, 0.0625f, "Exposure: 0.002244"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pos);
    Dlg().m_exposureSlider.SetPos(c.pos);
    Dlg().m_exposureSlider.SetTic(1000);
    Click(IDC_TEST);
    EXPECT_FLOAT_EQ(Dlg().m_exposure, c.exposure);
    EXPECT_EQ(Text(IDC_EXPOSURE_LABEL), c.label);
    EXPECT_EQ(Dlg().m_exposureSlider.GetPos(), c.pos);  // manual: the slider is the user's
    EXPECT_TRUE(Dlg().m_exposureSlider.State()->tics.empty());
  }
  EXPECT_TRUE(Messages().empty());
}

TEST_F(RenderFrameTest, AutoMovesTheSliderAndSetsOneTickWithoutSwitchingToManual) {
  LoadDimEnvironment();
  ASSERT_EQ(Check(IDC_AUTO), BST_CHECKED);
  for (int frame = 0; frame < 3; ++frame) {
    SCOPED_TRACE(frame);
    Click(IDC_TEST);
    const int expected = static_cast<int>(8192 * std::log(Dlg().m_exposure) / std::log(2.0) + 65536);
    EXPECT_NEAR(Dlg().m_exposureSlider.GetPos(), std::clamp(expected, 0, 65536), 1);
    ASSERT_EQ(Dlg().m_exposureSlider.State()->tics.size(), 1u);
    // The tick shows the target: 32 / (65536 Y) with Y about 0.25 × 0.01^(1/2.2).
    const int tick = Dlg().m_exposureSlider.State()->tics[0];
    const double target = 32.0 / (65536.0 * 0.25 * std::pow(0.01, 1 / 2.2));
    EXPECT_NEAR(tick, 8192 * std::log2(target) + 65536, 200);
  }
  EXPECT_GT(Dlg().m_exposure, 0.0f);
  EXPECT_EQ(Check(IDC_AUTO), BST_CHECKED);
  EXPECT_EQ(Check(IDC_MANUAL), BST_UNCHECKED);
  CString label;
  label.Format("Exposure: %1.6f", std::pow(Dlg().m_exposure, 2.2));
  EXPECT_EQ(Text(IDC_EXPOSURE_LABEL), label.Str());
}

TEST_F(RenderFrameTest, AfterTheSliderMovedChoosingAutoHandsItBackToTheRenderer) {
  UserSliderTrack(&Dlg().m_exposureSlider, 1000);
  UserSliderRelease(&Dlg().m_exposureSlider, true);
  ASSERT_EQ(Check(IDC_MANUAL), BST_CHECKED);
  EXPECT_EQ(Dlg().m_exposureSlider.GetPos(), 1000);
  Click(IDC_AUTO);
  EXPECT_EQ(Check(IDC_AUTO), BST_CHECKED);
  EXPECT_EQ(Check(IDC_MANUAL), BST_UNCHECKED);
  EXPECT_EQ(Check(IDC_SINE_WAVE), BST_UNCHECKED);
  Click(IDC_TEST);
  // No environment: the exposure climbs to 1 at once and the slider follows.
  EXPECT_EQ(Dlg().m_exposure, 1.0f);
  EXPECT_EQ(Dlg().m_exposureSlider.GetPos(), 65536);
}

TEST_F(RenderFrameTest, FrameIsCopiedIntoTheViewArea) {
  {
    CClientDC dc(&Dlg());
    dc.FillSolidRect(RECT{0, 0, 672, 632}, RGB(1, 2, 3));
  }
  Dlg().m_backgroundCheck.SetCheck(BST_UNCHECKED);  // cleared to black, nothing drawn
  Click(IDC_TEST);
  EXPECT_EQ(ClientPixel(16, 16), 0u);
  EXPECT_EQ(ClientPixel(16 + 639, 16 + 479), 0u);
  EXPECT_EQ(ClientPixel(15, 16), 0x010203u);
  EXPECT_EQ(ClientPixel(16 + 640, 16), 0x010203u);
  EXPECT_EQ(ClientPixel(16, 16 + 480), 0x010203u);
  // The view direction was recomputed from the angles.
  Dlg().m_theta = 1.0f;
  Click(IDC_TEST);
  EXPECT_NEAR(Dlg().m_viewDir.y, std::sin(1.0), 1e-6);
}

}  // namespace
