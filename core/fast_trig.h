// Float atan2 without branches, for loops over a row of rays.
//
// The library function costs 20 to 40 ns a call, more than the whole budget
// of one panorama pixel; this one vectorises and stays within 3 float ulps
// of the exact angle (measured below 2.5), exact on the axes. NaN in gives
// NaN out.
// Held by tests/core/fast_trig_test.cpp.
#pragma once

#include <cmath>

namespace fast_trig {

inline constexpr float kPi = 3.14159265358979323846f;
inline constexpr float kHalfPi = 1.57079632679489661923f;
inline constexpr float kQuarterPi = 0.78539816339744830962f;

// atan2(y, x) in (-pi, pi]; a y of -0 counts as 0, and (0, 0) gives 0.
inline float Atan2(float y, float x) {
  const float ax = std::fabs(x);
  const float ay = std::fabs(y);
  const bool steep = ay > ax;
  const float mn = steep ? ax : ay;
  const float mx = steep ? ay : ax;
  // atan(mn / mx) with mn / mx in [0, 1]; beyond tan(pi/8) it is taken as
  // pi/4 + atan((mn - mx) / (mn + mx)), so there is one division either way.
  const bool upper = mn > 0.41421356f * mx;
  const float num = upper ? mn - mx : mn;
  const float den = upper ? mn + mx : mx;
  const float z = num / (den == 0.0f ? 1.0f : den);  // (0, 0) gives 0
  const float z2 = z * z;
  // Minimax polynomial for atan on [-tan(pi/8), tan(pi/8)] (Cephes atanf).
  float r = (((8.05374449538e-2f * z2 - 1.38776856032e-1f) * z2 + 1.99777106478e-1f) * z2 -
             3.33329491539e-1f) * z2 * z + z;
  r += upper ? kQuarterPi : 0.0f;
  r = steep ? kHalfPi - r : r;
  r = x < 0.0f ? kPi - r : r;
  return y < 0.0f ? -r : r;
}

}  // namespace fast_trig
