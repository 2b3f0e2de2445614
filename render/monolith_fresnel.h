// The Fresnel monolith's geometry and reflectance as pure functions: the
// world transform of each of its six faces and the reflectance of each pair
// of opposite faces for a viewing direction.
//
// Conventions: world z is up; the slab is 1.92 (x) by 0.48 (y) by 4.32 (z),
// centred on the origin and turned about z by the rotation; matrices are
// row-vector (left factor first). Pairs in drawing order: 0 z faces, 1 y
// faces, 2 x faces; face 0 is the one on the negative side. Held by
// tests/render/monolith_fresnel_test.cpp.
#pragma once

#include "core/vec3.h"
#include "platform/d3d/d3dx.h"

constexpr float kMonolithWidth = 1.92f;   // along x
constexpr float kMonolithDepth = 0.48f;   // along y
constexpr float kMonolithHeight = 4.32f;  // along z
constexpr int kMonolithPairCount = 3;

// The unit grid (z = 0 plane) scaled, stood up and moved onto the face, then
// turned by rotation about z. pair is limited to 0..2; any face other than
// 0 is the positive one.
D3DXMATRIX MonolithFaceTransform(int pair, int face, float rotation);

// The normal n used for a pair's reflectance, in the frame of the view
// direction: z (0, 0, 1), y (cos ρ, -sin ρ, 0), x (sin ρ, cos ρ, 0).
Vec3 MonolithPairNormal(int pair, float rotation);

// Half the slab's thickness across the pair: H/2, D/2, W/2.
float MonolithHalfThickness(int pair);

// The smaller of |p1·n| and |p2·n| for p1 = 5d - h n and p2 = 5d + h n,
// each normalised: the cosine of the face seen more obliquely.
double MonolithViewingCosine(const Vec3& d, int pair, float rotation);

// F = (0.92 (1 - c)^6 + 0.04)^(1/2.2) · exposure, in double, stored as float.
float MonolithReflectance(const Vec3& d, int pair, float rotation, float exposure);
