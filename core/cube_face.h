// Cube-map face geometry, as Direct3D lays out cube textures: a direction
// lands on the face of its largest component, at texture coordinates (s, t)
// in [0, 1] of that face, and back.
//
// Conventions: faces 0 to 5 are +x, -x, +y, -y, +z, -z; on each face
// s = u / (2 m) + 1/2 and t = v / (2 m) + 1/2 with m the major component's
// magnitude and (u, v) = +x (-z, -y), -x (z, -y), +y (x, z), -y (x, -z),
// +z (x, -y), -z (-x, -y). Held by tests/core/cube_face_test.cpp.
#pragma once

#include <cmath>

#include "core/vec3.h"

// The face of direction (x, y, z) and its coordinates there; ties go to x
// over y and z, and to y over z. A zero or NaN direction gives face 0 at its
// centre.
inline int CubeFaceFromDirection(float x, float y, float z, float& s, float& t) {
  const float ax = std::fabs(x), ay = std::fabs(y), az = std::fabs(z);
  int face;
  float u, v, m;
  if (ax >= ay && ax >= az) {
    m = ax;
    face = x >= 0.0f ? 0 : 1;
    u = x >= 0.0f ? -z : z;
    v = -y;
  } else if (ay >= az) {
    m = ay;
    face = y >= 0.0f ? 2 : 3;
    u = x;
    v = y >= 0.0f ? z : -z;
  } else {
    m = az;
    face = z >= 0.0f ? 4 : 5;
    u = z >= 0.0f ? x : -x;
    v = -y;
  }
  if (!(m > 0.0f)) {
    s = t = 0.5f;
    return 0;
  }
  const float inv = 0.5f / m;
  s = u * inv + 0.5f;
  t = v * inv + 0.5f;
  return face;
}

// The coordinates of direction (x, y, z) on a given face, continued past its
// edges; false when the direction points away from the face.
[[gnu::always_inline]] inline bool ProjectOntoCubeFace(int face, float x, float y, float z, float& s, float& t) {
  float u, v, m;
  switch (face) {
    case 0:
      m = x, u = -z, v = -y;
      break;
    case 1:
      m = -x, u = z, v = -y;
      break;
    case 2:
      m = y, u = x, v = z;
      break;
    case 3:
      m = -y, u = x, v = -z;
      break;
    case 4:
      m = z, u = x, v = -y;
      break;
    default:
      m = -z, u = -x, v = -y;
      break;
  }
  if (!(m > 0.0f)) return false;
  const float inv = 0.5f / m;
  s = u * inv + 0.5f;
  t = v * inv + 0.5f;
  return true;
}

// The inverse: the direction through (s, t) of a face, on the face's plane at
// distance 1 (its major component is +-1).
inline Vec3 DirectionFromCubeFace(int face, float s, float t) {
  const float u = 2.0f * s - 1.0f;
  const float v = 2.0f * t - 1.0f;
  switch (face) {
    case 0: return Vec3(1.0f, -v, -u);
    case 1: return Vec3(-1.0f, -v, u);
    case 2: return Vec3(u, 1.0f, v);
    case 3: return Vec3(u, -1.0f, -v);
    case 4: return Vec3(u, -v, 1.0f);
    default: return Vec3(-u, -v, -1.0f);
  }
}
