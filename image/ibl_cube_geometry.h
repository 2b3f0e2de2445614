// Cube-face geometry of the exported lighting cubes, in the engine frame.
//
// Conventions: the engine frame is +Y up; looking along -Z, +X is to the right.
// A viewer direction w (x forward at theta = 0, y to the right, z up) is
// E = (w.y, w.z, -w.x) in it, which is also the cross space of
// cube_cross_layout.h. Faces are +X, -X, +Y, -Y, +Z, -Z; a face texel (column
// c, row r, row 0 first in the file) of an n x n face has u = 2(c + 0.5)/n - 1,
// v = 2(r + 0.5)/n - 1, and (u, v) = (sc, tc) / |ma| of the cube-map face table
// of the Vulkan and OpenGL specifications. Held by
// tests/image/ibl_cube_geometry_test.cpp.
#pragma once

constexpr int kIblFaceCount = 6;

// The point of face `face` at (u, v) on the cube of half size 1 (not unit).
void IblFaceDirection(int face, double u, double v, double dir[3]);
void IblFaceDirection(int face, float u, float v, float dir[3]);

// The face the table picks for direction dir (any length, not zero) and the
// (u, v) in [-1, 1] where dir meets it. Ties go to X over Y over Z. Inline for
// the prefilters' inner loops.
inline int IblFaceCoordinates(const float d[3], float& u, float& v) {
  const float ax = d[0] < 0 ? -d[0] : d[0], ay = d[1] < 0 ? -d[1] : d[1], az = d[2] < 0 ? -d[2] : d[2];
  if (ax >= ay && ax >= az) {
    const float inv = 1.0f / ax;
    u = (d[0] > 0 ? -d[2] : d[2]) * inv;
    v = -d[1] * inv;
    return d[0] > 0 ? 0 : 1;
  }
  if (ay >= az) {
    const float inv = 1.0f / ay;
    u = d[0] * inv;
    v = (d[1] > 0 ? d[2] : -d[2]) * inv;
    return d[1] > 0 ? 2 : 3;
  }
  const float inv = 1.0f / az;
  u = (d[2] > 0 ? d[0] : -d[0]) * inv;
  v = -d[1] * inv;
  return d[2] > 0 ? 4 : 5;
}

// Viewer (z up) and engine frames.
void IblEngineFromViewer(const double w[3], double e[3]);
void IblViewerFromEngine(const double e[3], double w[3]);

// Turning the map about the vertical axis: the source direction to sample for
// an exported engine direction, so that the view at azimuth `degrees` comes to
// the front (-Z). A 3 x 3 row-major matrix applied as src = M e.
struct IblRotation {
  double m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
};
IblRotation IblRotationAboutUp(double degrees);
void IblRotate(const IblRotation& r, const double in[3], double out[3]);
void IblRotateInverse(const IblRotation& r, const double in[3], double out[3]);

// Solid angle of the texel (column c, row r) of an n x n face: the exact
// spherical area of its square on the cube.
double IblTexelSolidAngle(int n, int c, int r);
// The same for every texel of an n x n face, row by row into out[n * n].
// threads as ParallelForBlocks.
void IblFaceSolidAngles(int n, double* out, int threads = 1);
