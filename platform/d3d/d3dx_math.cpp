// The utility library's matrix helpers.
//
// Conventions: row-vector matrices (p × M; in A × B the left factor applies
// first), translation in _41.._43, right-handed unless the name ends in "LH".
// Every function writes *out and returns out (Inverse returns null for a
// singular matrix). Held by tests/platform/d3d/d3dx_math_test.cpp.
#include <cmath>

#include "platform/d3d/d3dx.h"

namespace {

// Builds 4 × 4 float matrices for transforms, cameras and projection, and multiplies and inverts
// them. Both camera functions reduce to a forward vector, which LookAlong turns into three axes
// and ViewFromAxes lays out as a view matrix. That path, the inverse and the axis rotation work in
// double and narrow to float when they store the result. The functions share no state, so each
// result depends on the arguments alone.
struct Vector3d {
  double x, y, z;
};

Vector3d ToDouble(const D3DXVECTOR3& v) { return {v.x, v.y, v.z}; }
Vector3d Sub(const Vector3d& a, const Vector3d& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(const Vector3d& a, const Vector3d& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Operand order sets the sign: (1,0,0) × (0,1,0) gives (0,0,1), and swapping the two gives
// (0,0,-1).
Vector3d Cross(const Vector3d& a, const Vector3d& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
// A zero vector stays zero, so a degenerate camera gives zeros, never NaN.
Vector3d Normalized(const Vector3d& v) {
  const double length = std::sqrt(Dot(v, v));
  if (length == 0.0) return v;
  return {v.x / length, v.y / length, v.z / length};
}

D3DXMATRIX Zero() { return D3DXMATRIX{}; }

// Both look-at variants share the layout; only the forward axis differs.
D3DXMATRIX ViewFromAxes(const Vector3d& xAxis, const Vector3d& yAxis, const Vector3d& zAxis,
                        const Vector3d& eye) {
  D3DXMATRIX m = Zero();
  // The axes fill columns, not rows, so that p × M yields the dot product of p with each axis.
  m._11 = static_cast<float>(xAxis.x);
  m._21 = static_cast<float>(xAxis.y);
  m._31 = static_cast<float>(xAxis.z);
  m._12 = static_cast<float>(yAxis.x);
  m._22 = static_cast<float>(yAxis.y);
  m._32 = static_cast<float>(yAxis.z);
  m._13 = static_cast<float>(zAxis.x);
  m._23 = static_cast<float>(zAxis.y);
  m._33 = static_cast<float>(zAxis.z);
  // Minus the eye's projection on each axis puts the eye at the origin: with eye (0,0,5) and zAxis
  // (0,0,1), _43 is -5 and the eye's z becomes 0.
  m._41 = static_cast<float>(-Dot(xAxis, eye));
  m._42 = static_cast<float>(-Dot(yAxis, eye));
  m._43 = static_cast<float>(-Dot(zAxis, eye));
  m._44 = 1.0f;
  return m;
}

// Needs neither a unit up vector nor one perpendicular to forward: up only fixes the plane from
// which xAxis is taken, and yAxis is then rebuilt from the other two. With up (0,1,0) and forward
// (0,0,2), the axes come out as (1,0,0), (0,1,0) and (0,0,1). If up is parallel to forward, xAxis
// and yAxis are both zero.
D3DXMATRIX LookAlong(const Vector3d& eye, const Vector3d& forward, const D3DXVECTOR3& up) {
  const Vector3d zAxis = Normalized(forward);
  const Vector3d xAxis = Normalized(Cross(ToDouble(up), zAxis));
  // No normalizing is needed: the cross product of two perpendicular unit vectors already has
  // length one.
  const Vector3d yAxis = Cross(zAxis, xAxis);
  return ViewFromAxes(xAxis, yAxis, zAxis, eye);
}

}  // namespace

D3DXMATRIX* D3DXMatrixIdentity(D3DXMATRIX* out) {
  *out = Zero();
  out->_11 = out->_22 = out->_33 = out->_44 = 1.0f;
  return out;
}

D3DXMATRIX* D3DXMatrixMultiply(D3DXMATRIX* out, const D3DXMATRIX* m1, const D3DXMATRIX* m2) {
  // Computed into a temporary because out may be m1 or m2.
  D3DXMATRIX product;
  for (int row = 0; row < 4; ++row) {
    for (int col = 0; col < 4; ++col) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += (*m1)(row, k) * (*m2)(k, col);
      product(row, col) = sum;
    }
  }
  *out = product;
  return out;
}

D3DXMATRIX* D3DXMatrixInverse(D3DXMATRIX* out, float* determinant, const D3DXMATRIX* m) {
  // Cofactor expansion through the 2 × 2 minors of the upper and lower row
  // pairs, in double so that the float result carries no extra cancellation.
  double a[16];
  // Reads the matrix as sixteen consecutive floats, row by row from _11, so a[4] is _21. Because
  // the input is copied here, out may be the same matrix as m.
  for (int i = 0; i < 16; ++i) a[i] = (&m->_11)[i];
  // s0 to s5 are the minors of the first two rows and c0 to c5 those of the last two, over column
  // pairs 01, 02, 03, 12, 13 and 23.
  const double s0 = a[0] * a[5] - a[4] * a[1];
  const double s1 = a[0] * a[6] - a[4] * a[2];
  const double s2 = a[0] * a[7] - a[4] * a[3];
  const double s3 = a[1] * a[6] - a[5] * a[2];
  const double s4 = a[1] * a[7] - a[5] * a[3];
  const double s5 = a[2] * a[7] - a[6] * a[3];
  const double c5 = a[10] * a[15] - a[14] * a[11];
  const double c4 = a[9] * a[15] - a[13] * a[11];
  const double c3 = a[9] * a[14] - a[13] * a[10];
  const double c2 = a[8] * a[15] - a[12] * a[11];
  const double c1 = a[8] * a[14] - a[12] * a[10];
  const double c0 = a[8] * a[13] - a[12] * a[9];
  // Each upper minor is paired with the lower minor of the two remaining columns, so s0 (columns 0
  // and 1) meets c5 (columns 2 and 3).
  const double det = s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0;
  // Stored before the singularity test, so the caller gets the determinant even when null is
  // returned; out is left untouched in that case.
  if (determinant != nullptr) *determinant = static_cast<float>(det);
  if (det == 0.0 || !std::isfinite(det)) return nullptr;
  const double k = 1.0 / det;
  // The transposed cofactors divided by the determinant, in row order. For diagonal 2, 4, 5, 1, s0
  // is 8, c5 is 5 and det is 40, so the first entry is 4 · 5 / 40 = 0.5.
  const double inv[16] = {
      (a[5] * c5 - a[6] * c4 + a[7] * c3) * k,   (-a[1] * c5 + a[2] * c4 - a[3] * c3) * k,
      (a[13] * s5 - a[14] * s4 + a[15] * s3) * k, (-a[9] * s5 + a[10] * s4 - a[11] * s3) * k,
      (-a[4] * c5 + a[6] * c2 - a[7] * c1) * k,  (a[0] * c5 - a[2] * c2 + a[3] * c1) * k,
      (-a[12] * s5 + a[14] * s2 - a[15] * s1) * k, (a[8] * s5 - a[10] * s2 + a[11] * s1) * k,
      (a[4] * c4 - a[5] * c2 + a[7] * c0) * k,   (-a[0] * c4 + a[1] * c2 - a[3] * c0) * k,
      (a[12] * s4 - a[13] * s2 + a[15] * s0) * k, (-a[8] * s4 + a[9] * s2 - a[11] * s0) * k,
      (-a[4] * c3 + a[5] * c1 - a[6] * c0) * k,  (a[0] * c3 - a[1] * c1 + a[2] * c0) * k,
      (-a[12] * s3 + a[13] * s1 - a[14] * s0) * k, (a[8] * s3 - a[9] * s1 + a[10] * s0) * k,
  };
  for (int i = 0; i < 16; ++i) (&out->_11)[i] = static_cast<float>(inv[i]);
  return out;
}

D3DXMATRIX* D3DXMatrixScaling(D3DXMATRIX* out, float sx, float sy, float sz) {
  *out = Zero();
  out->_11 = sx;
  out->_22 = sy;
  out->_33 = sz;
  out->_44 = 1.0f;
  return out;
}

D3DXMATRIX* D3DXMatrixTranslation(D3DXMATRIX* out, float x, float y, float z) {
  D3DXMatrixIdentity(out);
  out->_41 = x;
  out->_42 = y;
  out->_43 = z;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationX(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  D3DXMatrixIdentity(out);
  // A quarter turn takes (0,1,0) to (0,0,1).
  out->_22 = c;
  out->_23 = s;
  out->_32 = -s;
  out->_33 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationY(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  D3DXMatrixIdentity(out);
  out->_11 = c;
  // The minus sign sits above the diagonal here, unlike in the X and Z rotations, because a
  // positive turn about Y takes z towards x: (0,0,1) goes to (1,0,0) after a quarter turn.
  out->_13 = -s;
  out->_31 = s;
  out->_33 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationZ(D3DXMATRIX* out, float angle) {
  const float c = std::cos(angle);
  const float s = std::sin(angle);
  D3DXMatrixIdentity(out);
  out->_11 = c;
  out->_12 = s;
  out->_21 = -s;
  out->_22 = c;
  return out;
}

D3DXMATRIX* D3DXMatrixRotationAxis(D3DXMATRIX* out, const D3DXVECTOR3* axis, float angle) {
  const Vector3d v = Normalized(ToDouble(*axis));
  D3DXMatrixIdentity(out);
  if (v.x == 0.0 && v.y == 0.0 && v.z == 0.0) return out;  // no axis: no turn
  const double c = std::cos(static_cast<double>(angle));
  const double s = std::sin(static_cast<double>(angle));
  // Each entry below sums a part along the axis (t), a cosine part on the diagonal and a sine part
  // that is antisymmetric. For axis (0,0,1) this gives _12 = s, _21 = -s and _33 = 1, the same as
  // D3DXMatrixRotationZ.
  const double t = 1.0 - c;
  out->_11 = static_cast<float>(t * v.x * v.x + c);
  out->_12 = static_cast<float>(t * v.x * v.y + s * v.z);
  out->_13 = static_cast<float>(t * v.x * v.z - s * v.y);
  out->_21 = static_cast<float>(t * v.x * v.y - s * v.z);
  out->_22 = static_cast<float>(t * v.y * v.y + c);
  out->_23 = static_cast<float>(t * v.y * v.z + s * v.x);
  out->_31 = static_cast<float>(t * v.x * v.z + s * v.y);
  out->_32 = static_cast<float>(t * v.y * v.z - s * v.x);
  out->_33 = static_cast<float>(t * v.z * v.z + c);
  return out;
}

// aspect is the view's height over its width, so _11 = aspect · _22: with
// aspect = tan(fovY/2) / tan(fovX/2), _11 becomes 1 / tan(fovX/2).
D3DXMATRIX* D3DXMatrixPerspectiveFov(D3DXMATRIX* out, float fovY, float aspect, float zNear, float zFar) {
  const float yScale = static_cast<float>(1.0 / std::tan(0.5 * static_cast<double>(fovY)));
  *out = Zero();
  out->_11 = aspect * yScale;
  out->_22 = yScale;
  // With _34 = -1, w is -z, so visible points have negative z. For zNear 1 and zFar 3, _33 and _43
  // are both -1.5: z = -1 gives 0 / 1 = 0 and z = -3 gives 3 / 3 = 1. Equal planes would divide by
  // zero.
  out->_33 = zFar / (zNear - zFar);
  out->_34 = -1.0f;
  out->_43 = zNear * zFar / (zNear - zFar);
  return out;
}

D3DXMATRIX* D3DXMatrixLookAt(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                             const D3DXVECTOR3* up) {
  // The z axis points from the target back to the eye, so the target lands at negative z, as
  // D3DXMatrixPerspectiveFov expects.
  const Vector3d e = ToDouble(*eye);
  *out = LookAlong(e, Sub(e, ToDouble(*at)), *up);
  return out;
}

D3DXMATRIX* D3DXMatrixLookAtLH(D3DXMATRIX* out, const D3DXVECTOR3* eye, const D3DXVECTOR3* at,
                               const D3DXVECTOR3* up) {
  // The reverse subtraction puts the target at positive z.
  const Vector3d e = ToDouble(*eye);
  *out = LookAlong(e, Sub(ToDouble(*at), e), *up);
  return out;
}
