// Cube-face geometry of the exported lighting cubes, in the engine frame.
//
// Conventions: the engine frame is +Y up; looking along -Z, +X is to the right.
// A viewer direction w (x forward at theta = 0, y to the right, z up) is
// E = (w.y, w.z, -w.x) in it, which is also the cross space of
// core/cube_cross.h. Faces are +X, -X, +Y, -Y, +Z, -Z; a face texel (column
// c, row r, row 0 first in the file) of an n x n face has u = 2(c + 0.5)/n - 1,
// v = 2(r + 0.5)/n - 1, and (u, v) = (sc, tc) / |ma| of the cube-map face table
// of the Vulkan and OpenGL specifications (core/cube_face.h, which Direct3D
// shares). Held by tests/image/ibl_cube_geometry_test.cpp.
#pragma once

#include "core/cube_face.h"

constexpr int kIblFaceCount = 6;

// The face table is core/cube_face.h's; these adapters give its (s, t) as
// (u, v) = (2 s - 1, 2 t - 1), the plane coordinates the lighting code works
// in. The point of face `face` at (u, v) on the cube of half size 1:
inline void IblFaceDirection(int face, float u, float v, float dir[3]) {
  const Vec3 p = DirectionFromCubeFace(face, 0.5f * (u + 1.0f), 0.5f * (v + 1.0f));
  dir[0] = p.x;
  dir[1] = p.y;
  dir[2] = p.z;
}
inline void IblFaceDirection(int face, double u, double v, double dir[3]) {
  float f[3];
  IblFaceDirection(face, static_cast<float>(u), static_cast<float>(v), f);
  for (int i = 0; i < 3; ++i) dir[i] = f[i];
}
// The face a direction (any length, not zero) falls on and its (u, v).
[[gnu::always_inline]] inline int IblFaceCoordinates(const float d[3], float& u, float& v) {
  float s, t;
  const int face = CubeFaceFromDirection(d[0], d[1], d[2], s, t);
  u = 2.0f * s - 1.0f;
  v = 2.0f * t - 1.0f;
  return face;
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

// The unit direction through the centre of texel (c, r) of an n x n face,
// turned into the source frame: where an exported texel looks in the map.
void IblTexelSourceDirection(const IblRotation& rotation, int face, int c, int r, int n, double d[3]);

// Solid angle of the texel (column c, row r) of an n x n face: the exact
// spherical area of its square on the cube.
double IblTexelSolidAngle(int n, int c, int r);
// The same for every texel of an n x n face, row by row into out[n * n].
// threads as ParallelFor.
void IblFaceSolidAngles(int n, double* out, int threads = 1);
