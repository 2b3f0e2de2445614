// Matrix helpers: laws that hold for any input (seeded random cases) and the
// exact projection the frame renderer builds.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "platform/d3d/d3dx.h"

namespace {

constexpr float kHalfPi = 1.5707964f;

struct Point4 {
  double x, y, z, w;
};

// Row vector times matrix, in double so the check adds no float error.
Point4 Transform(const D3DXMATRIX& m, double x, double y, double z, double w = 1.0) {
  const double p[4] = {x, y, z, w};
  double r[4];
  for (int col = 0; col < 4; ++col) {
    r[col] = 0.0;
    for (int k = 0; k < 4; ++k) r[col] += p[k] * m(k, col);
  }
  return {r[0], r[1], r[2], r[3]};
}

D3DXMATRIX RandomWellConditioned(std::mt19937& rng) {
  // Entries in [-1, 1] plus 4 on the diagonal: strictly diagonally dominant,
  // so the matrix is invertible with a condition number below (4+3)/(4-3) = 7.
  std::uniform_real_distribution<float> entry(-1.0f, 1.0f);
  D3DXMATRIX m;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) m(r, c) = entry(rng) + (r == c ? 4.0f : 0.0f);
  }
  return m;
}

D3DXVECTOR3 RandomVector(std::mt19937& rng, float range) {
  std::uniform_real_distribution<float> d(-range, range);
  return {d(rng), d(rng), d(rng)};
}

void ExpectOrthonormal3x3(const D3DXMATRIX& m, double tolerance) {
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      double dot = 0.0;
      for (int k = 0; k < 3; ++k) dot += static_cast<double>(m(a, k)) * m(b, k);
      EXPECT_NEAR(dot, a == b ? 1.0 : 0.0, tolerance) << "rows " << a << ", " << b;
    }
  }
}

TEST(D3DXMatrixInverse, ProductWithInverseIsIdentity) {
  std::mt19937 rng(20260101);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    const D3DXMATRIX m = RandomWellConditioned(rng);
    D3DXMATRIX inverse;
    float det = 0.0f;
    ASSERT_EQ(D3DXMatrixInverse(&inverse, &det, &m), &inverse);
    EXPECT_GT(std::fabs(det), 1.0f);
    D3DXMATRIX left, right;
    D3DXMatrixMultiply(&left, &m, &inverse);
    D3DXMatrixMultiply(&right, &inverse, &m);
    // Entries of M are at most 5 and of M^-1 at most about 1; each product
    // entry is a float sum of four terms, and the inverse itself carries a
    // relative error of about cond(M) · 2^-24 < 7 · 6e-8. 2e-5 bounds both.
    for (int r = 0; r < 4; ++r) {
      for (int c = 0; c < 4; ++c) {
        EXPECT_NEAR(left(r, c), r == c ? 1.0f : 0.0f, 2e-5f);
        EXPECT_NEAR(right(r, c), r == c ? 1.0f : 0.0f, 2e-5f);
      }
    }
  }
}

TEST(D3DXMatrixInverse, DeterminantOfKnownMatrices) {
  D3DXMATRIX scale, inverse;
  D3DXMatrixScaling(&scale, 2.0f, 3.0f, 4.0f);
  float det = 0.0f;
  ASSERT_NE(D3DXMatrixInverse(&inverse, &det, &scale), nullptr);
  EXPECT_EQ(det, 24.0f);
  EXPECT_FLOAT_EQ(inverse._11, 0.5f);
  EXPECT_FLOAT_EQ(inverse._22, 1.0f / 3.0f);
  EXPECT_FLOAT_EQ(inverse._33, 0.25f);

  // A translation inverts to the opposite translation; the null determinant
  // pointer is allowed.
  D3DXMATRIX move;
  D3DXMatrixTranslation(&move, 1.0f, -2.0f, 3.0f);
  ASSERT_NE(D3DXMatrixInverse(&inverse, nullptr, &move), nullptr);
  EXPECT_EQ(inverse._41, -1.0f);
  EXPECT_EQ(inverse._42, 2.0f);
  EXPECT_EQ(inverse._43, -3.0f);
}

TEST(D3DXMatrixInverse, SingularMatrixReturnsNullAndLeavesOutput) {
  D3DXMATRIX singular;
  D3DXMatrixScaling(&singular, 1.0f, 0.0f, 1.0f);
  D3DXMATRIX out;
  D3DXMatrixTranslation(&out, 7.0f, 8.0f, 9.0f);
  const D3DXMATRIX before = out;
  float det = 5.0f;
  EXPECT_EQ(D3DXMatrixInverse(&out, &det, &singular), nullptr);
  EXPECT_EQ(det, 0.0f);
  for (int i = 0; i < 16; ++i) EXPECT_EQ((&out._11)[i], (&before._11)[i]);
}

TEST(D3DXMatrixMultiply, LeftFactorAppliesFirstAndOutputMayAlias) {
  D3DXMATRIX scale, move;
  D3DXMatrixScaling(&scale, 2.0f, 3.0f, 4.0f);
  D3DXMatrixTranslation(&move, 10.0f, 20.0f, 30.0f);
  D3DXMATRIX product;
  D3DXMatrixMultiply(&product, &scale, &move);
  const Point4 p = Transform(product, 1.0, 1.0, 1.0);
  EXPECT_DOUBLE_EQ(p.x, 12.0);  // scaled, then moved
  EXPECT_DOUBLE_EQ(p.y, 23.0);
  EXPECT_DOUBLE_EQ(p.z, 34.0);

  D3DXMATRIX aliasLeft = scale;
  D3DXMatrixMultiply(&aliasLeft, &aliasLeft, &move);
  D3DXMATRIX aliasRight = move;
  D3DXMatrixMultiply(&aliasRight, &scale, &aliasRight);
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ((&aliasLeft._11)[i], (&product._11)[i]) << i;
    EXPECT_EQ((&aliasRight._11)[i], (&product._11)[i]) << i;
  }
  D3DXMATRIX square = scale;
  D3DXMatrixMultiply(&square, &square, &square);
  EXPECT_EQ(square._11, 4.0f);
  EXPECT_EQ(square._22, 9.0f);
  EXPECT_EQ(square._33, 16.0f);
}

TEST(D3DXMatrixRotation, QuarterTurnsMoveAxesTheDocumentedWay) {
  struct Case {
    const char* name;
    D3DXMATRIX* (*rotate)(D3DXMATRIX*, float);
    double from[3];
    double to[3];
  };
  const Case cases[] = {
      {"X: y to z", D3DXMatrixRotationX, {0, 1, 0}, {0, 0, 1}},
      {"Y: z to x", D3DXMatrixRotationY, {0, 0, 1}, {1, 0, 0}},
      {"Z: x to y", D3DXMatrixRotationZ, {1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    D3DXMATRIX m;
    c.rotate(&m, kHalfPi);
    const Point4 p = Transform(m, c.from[0], c.from[1], c.from[2]);
    // cos(1.5707964f) is -4.4e-8, so off-axis parts stay below 1e-7.
    EXPECT_NEAR(p.x, c.to[0], 1e-7);
    EXPECT_NEAR(p.y, c.to[1], 1e-7);
    EXPECT_NEAR(p.z, c.to[2], 1e-7);
    EXPECT_EQ(m._44, 1.0f);
  }
  D3DXMATRIX z;
  D3DXMatrixRotationZ(&z, 0.5f);
  EXPECT_EQ(z._11, std::cos(0.5f));
  EXPECT_EQ(z._12, std::sin(0.5f));
  EXPECT_EQ(z._21, -std::sin(0.5f));
  EXPECT_EQ(z._22, std::cos(0.5f));
}

TEST(D3DXMatrixRotation, RandomRotationsAreOrthonormalAndAxisMatchesNamedRotations) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> angle(-10.0f, 10.0f);
  for (int trial = 0; trial < 100; ++trial) {
    SCOPED_TRACE(trial);
    const float a = angle(rng);
    D3DXMATRIX named[3];
    D3DXMatrixRotationX(&named[0], a);
    D3DXMatrixRotationY(&named[1], a);
    D3DXMatrixRotationZ(&named[2], a);
    for (int axis = 0; axis < 3; ++axis) {
      // Float sine and cosine are within one rounding (6e-8) of exact, so
      // row dot products stay within a few times that.
      ExpectOrthonormal3x3(named[axis], 1e-6);
      // A non-unit axis must be normalised first.
      D3DXVECTOR3 v{0.0f, 0.0f, 0.0f};
      (&v.x)[axis] = 3.0f;
      D3DXMATRIX general;
      D3DXMatrixRotationAxis(&general, &v, a);
      for (int i = 0; i < 16; ++i) EXPECT_NEAR((&general._11)[i], (&named[axis]._11)[i], 1e-6f) << i;
    }
    const D3DXVECTOR3 axis = RandomVector(rng, 2.0f);
    D3DXMATRIX m;
    D3DXMatrixRotationAxis(&m, &axis, a);
    ExpectOrthonormal3x3(m, 1e-6);
    const Point4 fixed = Transform(m, axis.x, axis.y, axis.z);
    EXPECT_NEAR(fixed.x, axis.x, 1e-5);  // the axis itself does not move
    EXPECT_NEAR(fixed.y, axis.y, 1e-5);
    EXPECT_NEAR(fixed.z, axis.z, 1e-5);
  }
}

TEST(D3DXMatrixRotationAxis, ZeroAxisGivesIdentity) {
  const D3DXVECTOR3 zero{0.0f, 0.0f, 0.0f};
  D3DXMATRIX m;
  D3DXMatrixRotationAxis(&m, &zero, 1.0f);
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) EXPECT_EQ(m(r, c), r == c ? 1.0f : 0.0f);
  }
}

TEST(D3DXMatrixScalingTranslation, ElementsAndEffectOnAPoint) {
  D3DXMATRIX s, t;
  D3DXMatrixScaling(&s, 2.0f, -3.0f, 0.5f);
  D3DXMatrixTranslation(&t, 1.0f, 2.0f, 3.0f);
  const Point4 scaled = Transform(s, 1.0, 2.0, 4.0);
  EXPECT_EQ(scaled.x, 2.0);
  EXPECT_EQ(scaled.y, -6.0);
  EXPECT_EQ(scaled.z, 2.0);
  EXPECT_EQ(t._41, 1.0f);
  EXPECT_EQ(t._42, 2.0f);
  EXPECT_EQ(t._43, 3.0f);
  EXPECT_EQ(t._14, 0.0f);
  const Point4 direction = Transform(t, 1.0, 1.0, 1.0, 0.0);  // w = 0 ignores translation
  EXPECT_EQ(direction.x, 1.0);
  EXPECT_EQ(direction.z, 1.0);
}

TEST(D3DXMatrixPerspectiveFov, ElementsForTheViewersFieldsOfView) {
  const float fovX = 1.4959965f;
  const float fovY = 1.2159357f;
  const float aspect = static_cast<float>(std::tan(fovY / 2.0) / std::tan(fovX / 2.0));
  D3DXMATRIX m;
  ASSERT_EQ(D3DXMatrixPerspectiveFov(&m, fovY, aspect, 0.01f, 20.0f), &m);
  // aspect is rounded to float and multiplied in float: two roundings.
  EXPECT_NEAR(m._11, 1.0 / std::tan(fovX / 2.0), 2.5e-7);
  EXPECT_NEAR(m._22, 1.0 / std::tan(fovY / 2.0), 2.5e-7);
  EXPECT_NEAR(m._11, 1.077744, 1e-6);  // about 85.7 degrees across
  EXPECT_NEAR(m._22, 1.436992, 1e-6);  // about 69.7 degrees up
  EXPECT_EQ(m._33, 20.0f / (0.01f - 20.0f));
  EXPECT_EQ(m._34, -1.0f);
  EXPECT_EQ(m._43, 0.01f * 20.0f / (0.01f - 20.0f));
  const int nonZero[] = {0, 5, 10, 11, 14};  // _11 _22 _33 _34 _43
  for (int i = 0; i < 16; ++i) {
    bool expected = false;
    for (int k : nonZero) expected = expected || k == i;
    if (!expected) {
      EXPECT_EQ((&m._11)[i], 0.0f) << "element " << i;
    }
  }
  // Right-handed: a point in front of the camera has negative z and w = -z.
  const Point4 nearPoint = Transform(m, 0.0, 0.0, -0.01);
  EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0, 1e-6);
  const Point4 farPoint = Transform(m, 0.0, 0.0, -20.0);
  EXPECT_NEAR(farPoint.z / farPoint.w, 1.0, 1e-6);
}

TEST(D3DXMatrixLookAt, EyeGoesToOriginAndTargetOntoTheViewAxis) {
  std::mt19937 rng(99);
  for (int trial = 0; trial < 200; ++trial) {
    SCOPED_TRACE(trial);
    const D3DXVECTOR3 eye = RandomVector(rng, 10.0f);
    const D3DXVECTOR3 at = RandomVector(rng, 10.0f);
    const D3DXVECTOR3 up = RandomVector(rng, 1.0f);
    const double dx = at.x - eye.x, dy = at.y - eye.y, dz = at.z - eye.z;
    const double distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Skip near-degenerate draws: up almost along the view direction.
    const double cx = up.y * dz - up.z * dy, cy = up.z * dx - up.x * dz, cz = up.x * dy - up.y * dx;
    const double upLength = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    if (distance < 0.5 || std::sqrt(cx * cx + cy * cy + cz * cz) < 0.1 * distance * upLength) continue;

    D3DXMATRIX rh, lh;
    D3DXMatrixLookAt(&rh, &eye, &at, &up);
    D3DXMatrixLookAtLH(&lh, &eye, &at, &up);
    for (const D3DXMATRIX* m : {&rh, &lh}) {
      ExpectOrthonormal3x3(*m, 1e-6);
      // Coordinates up to 10 and float matrix entries (relative error 6e-8)
      // put the mapped eye within about 3 · 10 · 2 · 6e-8 of the origin.
      const Point4 e = Transform(*m, eye.x, eye.y, eye.z);
      EXPECT_NEAR(e.x, 0.0, 1e-5);
      EXPECT_NEAR(e.y, 0.0, 1e-5);
      EXPECT_NEAR(e.z, 0.0, 1e-5);
      EXPECT_EQ(m->_44, 1.0f);
    }
    const Point4 targetRh = Transform(rh, at.x, at.y, at.z);
    EXPECT_NEAR(targetRh.x, 0.0, 1e-5);
    EXPECT_NEAR(targetRh.y, 0.0, 1e-5);
    EXPECT_NEAR(targetRh.z, -distance, 1e-5);
    const Point4 targetLh = Transform(lh, at.x, at.y, at.z);
    EXPECT_NEAR(targetLh.x, 0.0, 1e-5);
    EXPECT_NEAR(targetLh.y, 0.0, 1e-5);
    EXPECT_NEAR(targetLh.z, distance, 1e-5);
    // The up vector lands in the upper half of the view.
    EXPECT_GT(Transform(rh, up.x, up.y, up.z, 0.0).y, 0.0);
    EXPECT_GT(Transform(lh, up.x, up.y, up.z, 0.0).y, 0.0);
  }
}

TEST(D3DXMatrixLookAt, KnownRightHandedCamera) {
  // Eye on +x looking at the origin with z up: the view's z axis is +x and
  // its x axis up × z = +y, so world +y is to the right and +z is up.
  const D3DXVECTOR3 eye{5.0f, 0.0f, 0.0f}, at{0.0f, 0.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
  D3DXMATRIX m;
  D3DXMatrixLookAt(&m, &eye, &at, &up);
  const Point4 right = Transform(m, 0.0, 1.0, 0.0, 0.0);
  EXPECT_NEAR(right.x, 1.0, 1e-7);
  const Point4 top = Transform(m, 0.0, 0.0, 1.0, 0.0);
  EXPECT_NEAR(top.y, 1.0, 1e-7);
  EXPECT_EQ(m._43, -5.0f);
}

TEST(D3DXMatrixLookAt, UpAlongViewGivesNoNaN) {
  const D3DXVECTOR3 eye{0.0f, 0.0f, 1.0f}, at{0.0f, 0.0f, 0.0f}, up{0.0f, 0.0f, 1.0f};
  D3DXMATRIX rh, lh;
  D3DXMatrixLookAt(&rh, &eye, &at, &up);
  D3DXMatrixLookAtLH(&lh, &eye, &at, &up);
  for (int i = 0; i < 16; ++i) {
    EXPECT_FALSE(std::isnan((&rh._11)[i])) << i;
    EXPECT_FALSE(std::isnan((&lh._11)[i])) << i;
  }
}

}  // namespace
