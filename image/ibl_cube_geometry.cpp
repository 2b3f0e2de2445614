// Engine-frame cube-face geometry; conventions in ibl_cube_geometry.h.
#include "image/ibl_cube_geometry.h"

#include <cmath>
#include <vector>

#include "core/parallel_for.h"

namespace {

// Solid angle of the face rectangle from the centre to (a, b) at distance 1.
double CornerArea(double a, double b) { return std::atan2(a * b, std::sqrt(a * a + b * b + 1.0)); }

}  // namespace

// A permutation with one sign change, so nothing is rounded: viewer forward (1, 0, 0) becomes (0,
// 0, -1). The input is copied to locals first, so w and e may be the same array.
void IblEngineFromViewer(const double w[3], double e[3]) {
  const double x = w[0], y = w[1], z = w[2];
  e[0] = y;
  e[1] = z;
  e[2] = -x;
}

// Undoes IblEngineFromViewer exactly; a round trip gives back the same numbers.
void IblViewerFromEngine(const double e[3], double w[3]) {
  const double x = e[0], y = e[1], z = e[2];
  w[0] = -z;
  w[1] = x;
  w[2] = y;
}

// At 90 degrees c = 0 and s = 1, so the matrix sends the exported front (0, 0, -1) to (1, 0, 0):
// the front then shows what lay at +X.
IblRotation IblRotationAboutUp(double degrees) {
  // Viewer azimuth grows from +x toward +y; in the engine frame that turn
  // takes -Z toward +X about +Y.
  const double a = degrees * 3.141592653589793 / 180.0;
  double c = std::cos(a), s = std::sin(a);
  // Whole quarter turns exactly, so they move texels without resampling.
  const double quarters = degrees / 90.0;
  if (quarters == std::floor(quarters)) {
    // fmod comes before the cast to keep large turns in integer range, and adding 4 lifts negative
    // ones: -90 degrees gives -1 + 4 = 3, the row with cosine 0 and sine -1.
    const long long q = static_cast<long long>(std::fmod(quarters, 4.0) + 4.0) % 4;
    const double cs[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    c = cs[q][0];
    s = cs[q][1];
  }
  IblRotation r;
  const double m[9] = {c, 0, -s, 0, 1, 0, s, 0, c};
  for (int i = 0; i < 9; ++i) r.m[i] = m[i];
  return r;
}

void IblRotate(const IblRotation& r, const double in[3], double out[3]) {
  const double x = in[0], y = in[1], z = in[2];
  for (int i = 0; i < 3; ++i) out[i] = r.m[3 * i] * x + r.m[3 * i + 1] * y + r.m[3 * i + 2] * z;
}

// Reads the matrix by columns, that is, multiplies by its transpose. This equals the inverse only
// while m is a pure rotation.
void IblRotateInverse(const IblRotation& r, const double in[3], double out[3]) {
  const double x = in[0], y = in[1], z = in[2];
  for (int i = 0; i < 3; ++i) out[i] = r.m[i] * x + r.m[3 + i] * y + r.m[6 + i] * z;
}

void IblTexelSourceDirection(const IblRotation& rotation, int face, int c, int r, int n, double d[3]) {
  double e[3];
  IblFaceDirection(face, (2.0 * c + 1.0) / n - 1.0, (2.0 * r + 1.0) / n - 1.0, e);
  // Face points lie on the cube, not the sphere, so the length is divided out here; the rotation
  // then keeps it at 1.
  const double len = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
  for (double& x : e) x /= len;
  IblRotate(rotation, e, d);
}

double IblTexelSolidAngle(int n, int c, int r) {
  const double a0 = 2.0 * c / n - 1.0, a1 = 2.0 * (c + 1) / n - 1.0;
  const double b0 = 2.0 * r / n - 1.0, b1 = 2.0 * (r + 1) / n - 1.0;
  // Inclusion and exclusion over the four corners. CornerArea changes sign with a and with b, so
  // texels across the face centre need no special case. For n = 1 each corner adds pi/6, giving 2
  // pi/3, a sixth of the sphere.
  return CornerArea(a1, b1) - CornerArea(a0, b1) - CornerArea(a1, b0) + CornerArea(a0, b0);
}

void IblFaceSolidAngles(int n, double* out, int threads) {
  // Neighbouring texels share corners, so the (n + 1) x (n + 1) corner areas are computed once and
  // then differenced as in IblTexelSolidAngle.
  std::vector<double> corner(static_cast<std::size_t>(n + 1) * (n + 1));
  ParallelFor(n + 1, threads, [&](int begin, int end) {
    for (int j = begin; j < end; ++j) {
      for (int i = 0; i <= n; ++i) {
        corner[static_cast<std::size_t>(j) * (n + 1) + i] = CornerArea(2.0 * i / n - 1.0, 2.0 * j / n - 1.0);
      }
    }
  });
  for (int r = 0; r < n; ++r) {
    const double* top = &corner[static_cast<std::size_t>(r) * (n + 1)];
    const double* bottom = top + (n + 1);
    for (int c = 0; c < n; ++c) {
      out[static_cast<std::size_t>(r) * n + c] = bottom[c + 1] - bottom[c] - top[c + 1] + top[c];
    }
  }
}
