// Fresnel monolith geometry and reflectance. Held by
// tests/render/monolith_fresnel_test.cpp.
#include "render/monolith_fresnel.h"

#include <algorithm>
#include <cmath>

namespace {

// π/2 in float precision, used to stand the flat grid upright.
constexpr float kQuarterTurn = 1.5707964f;

// An out-of-range pair takes the nearest valid one: -1 acts as 0 and 7 as 2. The default branches
// below therefore mean pair 2 only.
int LimitPair(int pair) { return std::clamp(pair, 0, kMonolithPairCount - 1); }

// With row vectors a point passes through a first and then b.
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DXMATRIX& b) {
  D3DXMATRIX out;
  D3DXMatrixMultiply(&out, &a, &b);
  return out;
}

}  // namespace

float MonolithHalfThickness(int pair) {
  switch (LimitPair(pair)) {
    case 0: return kMonolithHeight / 2.0f;
    case 1: return kMonolithDepth / 2.0f;
    default: return kMonolithWidth / 2.0f;
  }
}

// Given in the exchanged axes of d, so at rotation 0 the y faces have (1, 0, 0), which is world
// (0, -1, 0). The sign is free, since MonolithViewingCosine offsets both ways and takes absolute
// values.
Vec3 MonolithPairNormal(int pair, float rotation) {
  switch (LimitPair(pair)) {
    case 0: return {0.0f, 0.0f, 1.0f};
    case 1: return {std::cos(rotation), -std::sin(rotation), 0.0f};
    default: return {std::sin(rotation), std::cos(rotation), 0.0f};
  }
}

// The scale is given in the grid's own axes, before it is stood up: the turn about x carries grid
// y to z, the one about y carries grid x to -z, and that axis gets the height. The turn about z
// comes last so that the moved faces rotate together as one slab.
D3DXMATRIX MonolithFaceTransform(int pair, int face, float rotation) {
  const float side = face == 0 ? -1.0f : 1.0f;
  D3DXMATRIX scale, stand, move, turn;
  D3DXMatrixRotationZ(&turn, rotation);
  switch (LimitPair(pair)) {
    case 0:
      D3DXMatrixScaling(&scale, kMonolithWidth, kMonolithDepth, 1.0f);
      D3DXMatrixTranslation(&move, 0.0f, 0.0f, side * kMonolithHeight / 2.0f);
      return Product(Product(scale, move), turn);
    case 1:
      D3DXMatrixScaling(&scale, kMonolithWidth, kMonolithHeight, 1.0f);
      D3DXMatrixRotationX(&stand, kQuarterTurn);
      D3DXMatrixTranslation(&move, 0.0f, side * kMonolithDepth / 2.0f, 0.0f);
      break;
    default:
      D3DXMatrixScaling(&scale, kMonolithHeight, kMonolithDepth, 1.0f);
      D3DXMatrixRotationY(&stand, kQuarterTurn);
      D3DXMatrixTranslation(&move, side * kMonolithWidth / 2.0f, 0.0f, 0.0f);
      break;
  }
  return Product(Product(Product(scale, stand), move), turn);
}

double MonolithViewingCosine(const Vec3& d, int pair, float rotation) {
  const Vec3 n = MonolithPairNormal(pair, rotation);
  Vec3 offset = n;
  offset.Scale(MonolithHalfThickness(pair));
  Vec3 p1 = d;
  p1.Scale(5.0f);
  // Copied before Subtract changes p1 in place. For d = (0.6, 0.8, 0), pair 1 and rotation 0, p1
  // is (2.76, 4, 0) and p2 is (3.24, 4, 0); the cosines are about 0.568 and 0.629, and 0.568 is
  // returned.
  Vec3 p2 = p1;
  p1.Subtract(offset);
  p2.Add(offset);
  p1.Normalize();
  p2.Normalize();
  const double c1 = std::fabs(p1.Dot(n));
  const double c2 = std::fabs(p2.Dot(n));
  return c1 < c2 ? c1 : c2;
}

float MonolithReflectance(const Vec3& d, int pair, float rotation, float exposure) {
  const double c = MonolithViewingCosine(d, pair, rotation);
  // Runs from 0.04 face-on (c = 1) to 0.96 edge-on (c = 0), about 0.23 and 0.98 after the root.
  // The exposure multiplies after the root, so half the exposure halves the result.
  const double fresnel = 0.92 * std::pow(1.0 - c, 6.0) + 0.04;
  return static_cast<float>(std::pow(fresnel, 1.0 / 2.2) * exposure);
}
