// Sample environment; conventions in sample_environment.h.
#include "image/sample_environment.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/parallel_for.h"
#include "image/cube_cross_layout.h"
#include "image/float_image.h"

namespace {

constexpr double kPi = 3.141592653589793;

struct Rgb {
  double r, g, b;
};

// Blends each channel linearly: t = 0 gives a and t = 1 gives b. t is not limited here, so callers
// pass a share already held to 0..1.
Rgb Mix(const Rgb& a, const Rgb& b, double t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

double Clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Coverage of an edge at signed angular distance `inside` (positive inside),
// smoothed over one blur width.
double Coverage(double inside, double blur) { return Clamp01(inside / blur + 0.5); }

constexpr Rgb kSkyHorizon = {0.85, 0.90, 1.00};
constexpr Rgb kSkyZenith = {0.20, 0.38, 0.85};
constexpr Rgb kSunGlow = {0.80, 0.55, 0.30};
constexpr Rgb kGroundHaze = {0.55, 0.60, 0.66};
constexpr Rgb kGroundLight = {0.42, 0.40, 0.34};
constexpr Rgb kGroundDark = {0.09, 0.12, 0.06};
constexpr double kEyeHeight = 1.0;     // above the ground plane; squares are 1 x 1
constexpr double kHazeDistance = 40.0;  // the ground fades to haze over this

// Angles are in radians. halfWidth reaches to each side of azimuth, height is the elevation of the
// top edge, and cap colours the upper fifth.
struct Marker {
  double azimuth, halfWidth, height;
  Rgb body, cap;
};
const Marker kMarkers[] = {
    {0.0, kSampleLandmarkHalfWidth, kSampleLandmarkHeight, {0.90, 0.10, 0.06}, {0.95, 0.95, 0.95}},
    {0.5 * kPi, 0.035, 0.105, {0.10, 0.75, 0.15}, {0.10, 0.75, 0.15}},
    {kPi, 0.035, 0.105, {0.10, 0.20, 0.90}, {0.10, 0.20, 0.90}},
    {-0.5 * kPi, 0.035, 0.105, {0.90, 0.75, 0.10}, {0.90, 0.75, 0.10}},
};

// Box-filtered checker of unit squares: 0 on dark squares, 1 on light ones,
// tending to 0.5 when the filter width w spans many squares.
double FilteredChecker(double px, double py, double w) {
  // The width is a divisor below, so a zero footprint must not reach it.
  w = std::max(w, 1e-6);
  // Mean over a window of width w of a wave that is +1 on 0..1 and -1 on 1..2, taken as a
  // difference of its antiderivative. With p = 0.5 and w = 0.5 the two tri values are 0.375 and
  // 0.125, giving 2 * 0.25 / 0.5 = 1.
  auto integral = [w](double p) {
    auto tri = [](double t) { return std::fabs(t - std::floor(t) - 0.5); };
    return 2.0 * (tri((p - 0.5 * w) * 0.5) - tri((p + 0.5 * w) * 0.5)) / w;
  };
  // Equal signs give a dark square and opposite signs a light one: (0.5, 0.5) gives 0, (1.5, 0.5)
  // gives 1.
  return Clamp01(0.5 - 0.5 * integral(px) * integral(py));
}

Rgb Sky(double elevation, double sunAngle) {
  // The square root makes the colour change fastest near the horizon: a quarter of the way up is
  // already t = 0.5.
  const double t = std::sqrt(Clamp01(elevation / (0.5 * kPi)));
  Rgb c = Mix(kSkyHorizon, kSkyZenith, t);
  const double glow = 0.6 * std::exp(-sunAngle / 0.15);
  c.r += kSunGlow.r * glow;
  c.g += kSunGlow.g * glow;
  c.b += kSunGlow.b * glow;
  return c;
}

// Follows the view ray down to the plane kEyeHeight below the eye and shades the point it hits. z
// must be negative; z = -0.5 gives scale 2.
Rgb Ground(double x, double y, double z, double blur) {
  const double depth = -z;  // > 0, unit direction
  const double scale = kEyeHeight / depth;
  const double px = x * scale, py = y * scale;
  const double distance = std::sqrt(px * px + py * py);
  // A texel of angle blur covers about blur * distance / sin(depression) along the ground.
  const double footprint = blur * scale / depth;
  Rgb c = Mix(kGroundDark, kGroundLight, FilteredChecker(px, py, footprint));
  // At distance 40 the haze share is 1 - 1/e, about 0.63, which also hides the far checker.
  return Mix(c, kGroundHaze, 1.0 - std::exp(-distance / kHazeDistance));
}

}  // namespace

void SampleEnvironmentRadiance(const Vec3& dir, double blur, float rgb[3]) {
  double x = dir.x, y = dir.y, z = dir.z;
  const double len = std::sqrt(x * x + y * y + z * z);
  // Written as a negated comparison so that a NaN length is caught together with zero; such
  // directions give black.
  if (!(len > 0.0) || !std::isfinite(len)) {
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    return;
  }
  x /= len;
  y /= len;
  z /= len;
  blur = std::max(blur, 1e-6);
  // Rounding can push z slightly past 1, where asin would return NaN.
  const double elevation = std::asin(std::clamp(z, -1.0, 1.0));
  const double azimuth = std::atan2(y, x);
  const double sx = std::cos(kSampleSunElevation) * std::cos(kSampleSunAzimuth);
  const double sy = std::cos(kSampleSunElevation) * std::sin(kSampleSunAzimuth);
  const double sz = std::sin(kSampleSunElevation);
  const double sunAngle = std::acos(std::clamp(x * sx + y * sy + z * sz, -1.0, 1.0));

  // The horizon: sky above, hazy ground below, blended over one blur width.
  const double skyShare = Coverage(elevation, blur);
  Rgb c = Sky(std::max(elevation, 0.0), sunAngle);
  // The blend band reaches half a blur above the horizon, where z is zero or positive, so z is
  // held just below zero for the division in Ground.
  if (skyShare < 1.0) c = Mix(Ground(x, y, std::min(z, -1e-9), blur), c, skyShare);

  for (const Marker& m : kMarkers) {
    // Wraps the difference to -pi..pi, so the marker at 180 degrees stays whole across the atan2
    // seam: -179 - 180 = -359 becomes 1 degree.
    double da = std::remainder(azimuth - m.azimuth, 2.0 * kPi);
    // An azimuth step spans a smaller angle higher up; the cosine turns it into the angle that
    // blur is measured in.
    const double across = (m.halfWidth - std::fabs(da)) * std::cos(elevation);
    const double share = Coverage(across, blur) * Coverage(m.height - elevation, blur) *
                         Coverage(elevation + 0.01, blur);  // planted slightly below the horizon
    if (share <= 0.0) continue;
    const Rgb paint = Mix(m.body, m.cap, Coverage(elevation - 0.8 * m.height, blur));
    c = Mix(c, paint, share);
  }

  // The disc is mixed in last and so covers whatever was painted before it.
  const double sun = Coverage(kSampleSunRadius - sunAngle, blur);
  if (sun > 0.0) {
    c = Mix(c, Rgb{kSampleSunRadiance[0], kSampleSunRadiance[1], kSampleSunRadiance[2]}, sun);
  }
  rgb[0] = static_cast<float>(c.r);
  rgb[1] = static_cast<float>(c.g);
  rgb[2] = static_cast<float>(c.b);
}

// Paints into a local image and swaps it in at the end, so a failure leaves cross empty and not
// half drawn.
int MakeSampleEnvironment(FloatImage& cross, int faceSize, int threads) {
  if (faceSize < 1 || faceSize > kMaxCrossFaceSize) {
    cross.Free();
    return 0;
  }
  FloatImage out;
  out.Allocate(3 * faceSize, 4 * faceSize);
  if (!out.m_rows) {
    cross.Free();
    return 0;
  }
  std::memset(out.m_rows[0], 0, out.FloatCount() * sizeof(float));
  const int n = faceSize;
  // One work item is one row of one face: with n = 4, item 9 is face 2, row 1. Rows do not
  // overlap, so the items need no locking.
  ParallelFor(kCrossFaceCount * n, threads, [&](int begin, int end) {
    for (int item = begin; item < end; ++item) {
      const CrossCell cell = CrossFaceCell(item / n);
      const int y = item % n;
      float* row = out.Pixel(cell.row * n + y, cell.column * n);
      for (int x = 0; x < n; ++x) {
        const Vec3 d = CrossTexelDirection(cell, x, y, n);
        const double len = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
        // Takes a face as 2 units wide at distance 1, so a texel is 2 / n wide and looks smaller
        // by the distance len.
        SampleEnvironmentRadiance(d, 2.0 / (n * len), row + 3 * x);
      }
    }
  });
  cross.Swap(out);
  return 1;
}
