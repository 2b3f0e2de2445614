// Exposure modes: where the automatic exposure looks and what it settles on,
// the slider mappings, the sine sweep and the label.
#include "render/auto_exposure.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kFovX = 1.4959965f;
constexpr float kFovY = 1.2159357f;

void Fill(FloatImage& image, int width, int height, float r, float g, float b) {
  image.Allocate(width, height);
  ASSERT_NE(image.m_rows, nullptr);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      float* p = image.Pixel(y, x);
      p[0] = r;
      p[1] = g;
      p[2] = b;
    }
  }
}

// A 3 × 4 cross of 10-pixel cells, dark except one bright cell.
void CrossWithBrightCell(FloatImage& image, int cellColumn, int cellRow) {
  Fill(image, 30, 40, 1e-4f, 1e-4f, 1e-4f);
  for (int y = cellRow * 10; y < cellRow * 10 + 10; ++y) {
    for (int x = cellColumn * 10; x < cellColumn * 10 + 10; ++x) {
      float* p = image.Pixel(y, x);
      p[0] = p[1] = p[2] = 1.0f;
    }
  }
}

float Converge(float target, float exposure, int frames) {
  float velocity = 0.0f;
  for (int frame = 0; frame < frames; ++frame) {
    StepAutoExposure(target, exposure, velocity);
    EXPECT_GE(exposure, 0.0f);
    EXPECT_LE(exposure, 1.0f);
  }
  return exposure;
}

TEST(ViewLuminance, UniformMapGivesItsGammaEncodedLuminance) {
  FloatImage image;
  Fill(image, 12, 16, 0.5f, 0.25f, 0.125f);
  const double r = std::pow(0.5, 1 / 2.2), g = std::pow(0.25, 1 / 2.2), b = std::pow(0.125, 1 / 2.2);
  const double expected = (0.299 * r + 0.587 * g + 0.114 * b) * 0.25;
  // A weighted mean of 1681 equal values: only summation rounding, 1e-13.
  EXPECT_NEAR(ViewLuminance(image, 0.3f, -0.2f, kFovX, kFovY), expected, 1e-13);
  EXPECT_NEAR(AutoExposureTarget(image, 0.3f, -0.2f, kFovX, kFovY), 32.0 / (65536.0 * expected), 1e-12);
}

TEST(ViewLuminance, EachViewDirectionReadsItsOwnCell) {
  // Looking along +x sees the centre cell (-z of the cross); the samples are
  // turned with s = (s.y, s.z, -s.x) before the cross lookup.
  struct Case {
    const char* name;
    float theta, phi;
    int column, row;
  };
  const Case cases[] = {
      {"forward, +x", 0.0f, 0.0f, 1, 1},        {"backward, -x", kPi, 0.0f, 1, 3},
      {"azimuth +90, +y", kPi / 2, 0.0f, 2, 1}, {"azimuth -90, -y", -kPi / 2, 0.0f, 0, 1},
      {"up, +z", 0.0f, kPi / 2 - 0.2f, 1, 0},   {"down, -z", 0.0f, -kPi / 2 + 0.2f, 1, 2},
  };
  const double bright = 0.25;  // every channel 1.0
  const double dark = 0.25 * std::pow(static_cast<double>(1e-4f), 1 / 2.2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    for (int column = 0; column < 3; ++column) {
      for (int row = 0; row < 4; ++row) {
        FloatImage image;
        CrossWithBrightCell(image, column, row);
        // A field of view of 0.2 rad keeps every sample inside one face.
        const double y = ViewLuminance(image, c.theta, c.phi, 0.2f, 0.2f);
        if (column == c.column && row == c.row) {
          EXPECT_NEAR(y, bright, 1e-12) << column << ", " << row;
        } else {
          EXPECT_NEAR(y, dark, 1e-12) << column << ", " << row;
        }
      }
    }
  }
}

TEST(ViewLuminance, ChannelWeightsAndTheGammaFloor) {
  FloatImage red;
  Fill(red, 3, 4, 1.0f, 0.0f, -2.0f);  // green under the floor, blue negative
  EXPECT_NEAR(ViewLuminance(red, 0, 0, kFovX, kFovY), 0.25 * (0.299 + 0.587 * 0.003 + 0.114 * 0.003), 1e-13);
  FloatImage nan;
  const float q = std::numeric_limits<float>::quiet_NaN();
  Fill(nan, 3, 4, q, q, q);
  EXPECT_NEAR(ViewLuminance(nan, 0, 0, kFovX, kFovY), 0.25 * 0.003, 1e-13);
}

TEST(ViewLuminance, SamplesOnTheImageEdgeStayInside) {
  // A single pixel: every sample, including those with u or v of 1, reads it.
  FloatImage one;
  Fill(one, 1, 1, 0.2f, 0.2f, 0.2f);
  const double expected = 0.25 * std::pow(static_cast<double>(0.2f), 1 / 2.2);
  for (float theta : {0.0f, 0.7853982f, 2.0f, -2.5f}) {
    for (float phi : {0.0f, 0.6154797f, -1.5707964f, 1.5707964f}) {
      EXPECT_NEAR(ViewLuminance(one, theta, phi, kFovX, kFovY), expected, 1e-13) << theta << ", " << phi;
    }
  }
}

TEST(AutoExposure, UniformMapConvergesToItsTarget) {
  FloatImage image;
  Fill(image, 30, 40, 0.002f, 0.002f, 0.002f);
  const float target = static_cast<float>(AutoExposureTarget(image, 0, 0, kFovX, kFovY));
  ASSERT_GT(target, 0.0f);
  ASSERT_LT(target, 1.0f);
  // The spring's slowest mode shrinks by about 3 % per frame: after 2000
  // frames the error is far below float resolution.
  EXPECT_NEAR(Converge(target, 0.0f, 2000), target, 1e-6f);
  EXPECT_NEAR(Converge(target, 1.0f, 2000), target, 1e-6f);
}

TEST(AutoExposure, NoMapDrivesTheExposureToOne) {
  FloatImage empty;
  EXPECT_EQ(ViewLuminance(empty, 0, 0, kFovX, kFovY), 1e-10);
  const double target = AutoExposureTarget(empty, 0, 0, kFovX, kFovY);
  EXPECT_DOUBLE_EQ(target, 32.0 / (65536.0 * 1e-10));
  EXPECT_EQ(Converge(static_cast<float>(target), 0.0f, 100), 1.0f);
}

TEST(AutoExposure, BlackMapSettlesOnTheGammaFloorTarget) {
  // Every channel floors at 0.003, so Y = 0.003 · 0.25 and the target is
  // 32 / (65536 · 0.00075), not 1.
  FloatImage black;
  Fill(black, 30, 40, 0.0f, 0.0f, 0.0f);
  const double target = AutoExposureTarget(black, 1.0f, 0.5f, kFovX, kFovY);
  EXPECT_NEAR(target, 32.0 / (65536.0 * 0.00075), 1e-9);
  EXPECT_NEAR(target, 0.651, 1e-3);
  EXPECT_NEAR(Converge(static_cast<float>(target), 0.0f, 2000), 0.651f, 1e-3f);
}

TEST(StepAutoExposure, OneStepFollowsTheSpringAndClamps) {
  float exposure = 0.5f, velocity = 0.1f;
  StepAutoExposure(0.7f, exposure, velocity);
  EXPECT_FLOAT_EQ(velocity, static_cast<float>((0.1f + 0.01 * (0.7f - 0.5f)) * 0.7));
  EXPECT_FLOAT_EQ(exposure, 0.5f + velocity);

  exposure = 0.05f;
  velocity = -0.2f;
  StepAutoExposure(0.0f, exposure, velocity);
  EXPECT_EQ(exposure, 0.0f);
  EXPECT_LT(velocity, 0.0f);  // the velocity is kept, only the exposure clamps

  exposure = 0.99f;
  velocity = 0.5f;
  StepAutoExposure(1.0f, exposure, velocity);
  EXPECT_EQ(exposure, 1.0f);
}

TEST(ExposureSlider, PositionsAndManualValues) {
  EXPECT_EQ(ExposureSliderPosition(1.0), 65536);
  EXPECT_EQ(ExposureSliderPosition(0.5), 65536 - 8192);
  EXPECT_EQ(ExposureSliderPosition(1.0 / 256.0), 0);
  EXPECT_EQ(ExposureSliderPosition(0.3), 51306);  // 65536 + 8192 · log2(0.3) = 51306.8
  EXPECT_EQ(ExposureSliderPosition(0.0), 0);
  EXPECT_EQ(ExposureSliderPosition(-1.0), 0);
  EXPECT_EQ(ExposureSliderPosition(1e-9), 0);
  EXPECT_EQ(ExposureSliderPosition(std::numeric_limits<double>::quiet_NaN()), 0);
  EXPECT_EQ(ExposureSliderPosition(4.88e6), 65536);  // the no-map target's tick

  EXPECT_EQ(ManualExposure(65536), 1.0f);
  EXPECT_EQ(ManualExposure(0), 1.0f / 256.0f);
  EXPECT_EQ(ManualExposure(32768), 1.0f / 16.0f);
  EXPECT_EQ(ManualExposure(70000), 1.0f);
  EXPECT_EQ(ManualExposure(-5), 1.0f / 256.0f);
  // Round trip within one slider step (a factor of 2^(1/8192)).
  for (int p = 0; p <= 65536; p += 4099) {
    SCOPED_TRACE(p);
    const int back = ExposureSliderPosition(ManualExposure(p));
    EXPECT_LE(std::abs(back - p), 1);
  }
}

TEST(SineExposure, AdvancesThePhaseAndSwingsBetweenTheLimits) {
  float phase = 0.0f;
  const float first = SineExposure(phase);
  EXPECT_EQ(phase, 0.01f);
  EXPECT_FLOAT_EQ(first, static_cast<float>(std::pow(2.0, -4.0 * std::sin(0.02) - 4.0)));
  float low = 1.0f, high = 0.0f;
  for (int frame = 0; frame < 400; ++frame) {  // more than one period of π
    const float e = SineExposure(phase);
    low = std::min(low, e);
    high = std::max(high, e);
  }
  EXPECT_NEAR(low, 1.0f / 256.0f, 1e-5f);
  EXPECT_NEAR(high, 1.0f, 1e-3f);
  EXPECT_GE(low, 1.0f / 256.0f * 0.9999f);
  EXPECT_LE(high, 1.0001f);
}

TEST(ExposureLabelText, ShowsTheExposureRaisedToTwoPointTwo) {
  EXPECT_EQ(ExposureLabelText(1.0f), "Exposure: 1.000000");
  EXPECT_EQ(ExposureLabelText(ManualExposure(0)), "Exposure: 0.000005");
  EXPECT_EQ(ExposureLabelText(0.5f), "Exposure: 0.217638");
  EXPECT_EQ(ExposureLabelText(0.0f), "Exposure: 0.000000");
}

}  // namespace
