// Exposure modes of the frame renderer. Held by tests/render/auto_exposure_test.cpp.
#include "render/auto_exposure.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/vec3.h"
#include "render/cube_cross.h"

namespace {

// Meters the environment image around the camera and converts exposures to and from slider
// positions. ViewLuminance averages the samples, AutoExposureTarget turns that mean into an
// exposure, and StepAutoExposure moves the caller's exposure toward it by one step per call. No
// state is kept here: exposure, velocity and phase belong to the caller and must carry over from
// call to call.
constexpr int kSampleRadius = 20;  // 41 × 41 samples
constexpr double kGammaFloor = 0.003;
constexpr double kLuminanceFloor = 1e-10;

// trunc(x) limited to 0..size-1; NaN reads the first pixel. Directions on a
// face edge give u or v of exactly 1, which reads the last column or row.
int PixelIndex(double x, int size) {
  if (!(x >= 0.0)) return 0;
  if (x >= static_cast<double>(size)) return size - 1;
  return static_cast<int>(x);
}

double GammaEncoded(float linear) {
  const double c = std::pow(static_cast<double>(linear), 1.0 / 2.2);
  return c >= kGammaFloor ? c : kGammaFloor;  // NaN fails the test too
}

}  // namespace

double ViewLuminance(const FloatImage& env, float theta, float phi, float fovX, float fovY) {
  const bool hasPixels = env.m_rows != nullptr && env.m_width > 0 && env.m_height > 0;
  double sum[3] = {0.0, 0.0, 0.0};
  double total = 0.0;
  for (int i = -kSampleRadius; i <= kSampleRadius; ++i) {
    for (int j = -kSampleRadius; j <= kSampleRadius; ++j) {
      const float azimuth = static_cast<float>(i * 0.01 * fovX + theta);
      const float elevation = static_cast<float>(j * 0.01 * fovY + phi);
      Vec3 s;
      s.SetFromAngles(azimuth, elevation);
      s.Set(s.y, s.z, -s.x);  // world axes to the cross's face axes
      // The weight falls off linearly in square rings: 1 at the centre, 0.5 at i = 10, j = -5, and
      // 0 on the outermost ring.
      const double weight = (kSampleRadius - std::max(std::abs(i), std::abs(j))) / double{kSampleRadius};
      total += weight;
      // The weight is added before this test, so total is 533 even for an empty image and the
      // divisions below stay defined.
      if (!hasPixels) continue;
      const CubeCrossPoint p = CubeCrossCoordinates(s);
      const int column = PixelIndex(p.u * env.m_width, env.m_width);
      const int row = PixelIndex(p.v * env.m_height, env.m_height);
      const float* pixel = env.Pixel(row, column);
      for (int c = 0; c < 3; ++c) sum[c] += weight * GammaEncoded(pixel[c]);
    }
  }
  const double r = sum[0] / total, g = sum[1] / total, b = sum[2] / total;
  const double y = std::fabs(0.299 * r + 0.587 * g + 0.114 * b) * 0.25;
  return y < kLuminanceFloor ? kLuminanceFloor : y;
}

double AutoExposureTarget(const FloatImage& env, float theta, float phi, float fovX, float fovY) {
  return 32.0 / (65536.0 * ViewLuminance(env, theta, phi, fovX, fovY));
}

void StepAutoExposure(float target, float& exposure, float& velocity) {
  // From rest at exposure 0 toward 1, the first step is 0.01 · 0.7 = 0.007 and the second (0.007 +
  // 0.00993) · 0.7, about 0.0119. Limiting the exposure below leaves the velocity as it is.
  velocity = static_cast<float>((velocity + 0.01 * (static_cast<double>(target) - exposure)) * 0.7);
  exposure += velocity;
  if (!(exposure >= 0.0f)) {
    exposure = 0.0f;
  } else if (exposure > 1.0f) {
    exposure = 1.0f;
  }
}

int ExposureSliderPosition(double exposure) {
  if (!(exposure > 0.0)) return 0;
  const double position = std::trunc(8192.0 * std::log(exposure) / std::log(2.0) + 65536.0);
  // Both limits are tested on the double, because converting an infinite or out-of-range value to
  // int is undefined.
  if (!(position >= 0.0)) return 0;
  if (position > 65536.0) return 65536;
  return static_cast<int>(position);
}

float ManualExposure(int position) {
  const int p = std::clamp(position, 0, 65536);
  // Inverse of ExposureSliderPosition within the slider's range: 57344 gives 2^-1 = 0.5, and 0.5
  // gives 57344 again.
  return static_cast<float>(std::pow(2.0, -8.0 * (65536 - p) / 65536.0));
}

float SineExposure(float& phase) {
  // The sine takes twice the phase, so a full sweep lasts pi in phase, about 314 calls.
  phase += 0.01f;
  return static_cast<float>(std::pow(2.0, -4.0 * std::sin(2.0 * phase) - 4.0));
}

std::string ExposureLabelText(float exposure) {
  char text[64];
  std::snprintf(text, sizeof text, "Exposure: %1.6f", std::pow(static_cast<double>(exposure), 2.2));
  return text;
}
