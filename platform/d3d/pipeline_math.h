// Small matrix and vector helpers of the pipeline, row-vector convention
// (p × M; in A × B the left factor applies first), as d3dtypes.h.
#pragma once

#include <cmath>

#include "platform/api/d3dtypes.h"

namespace d3dsoft {

struct Vec4f {
  float x, y, z, w;
};

inline D3DMATRIX MultiplyMatrices(const D3DMATRIX& a, const D3DMATRIX& b) {
  D3DMATRIX r{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += a(i, k) * b(k, j);
      r(i, j) = sum;
    }
  }
  return r;
}

inline Vec4f TransformPoint(const D3DMATRIX& m, float x, float y, float z, float w = 1.0f) {
  return {x * m._11 + y * m._21 + z * m._31 + w * m._41, x * m._12 + y * m._22 + z * m._32 + w * m._42,
          x * m._13 + y * m._23 + z * m._33 + w * m._43, x * m._14 + y * m._24 + z * m._34 + w * m._44};
}

inline D3DVECTOR TransformDirection(const D3DMATRIX& m, float x, float y, float z) {
  return {x * m._11 + y * m._21 + z * m._31, x * m._12 + y * m._22 + z * m._32,
          x * m._13 + y * m._23 + z * m._33};
}

// The matrix that carries normals with `m`: the inverse transpose of its
// upper 3 × 3, returned in the upper 3 × 3 of a 4 × 4 matrix. A singular
// matrix gives its cofactor matrix, which keeps directions where it can.
inline D3DMATRIX NormalMatrix(const D3DMATRIX& m) {
  // Cofactors of the 3 × 3 part; the cofactor matrix is det × inverse transpose.
  D3DMATRIX r{};
  r._11 = m._22 * m._33 - m._23 * m._32;
  r._12 = m._23 * m._31 - m._21 * m._33;
  r._13 = m._21 * m._32 - m._22 * m._31;
  r._21 = m._13 * m._32 - m._12 * m._33;
  r._22 = m._11 * m._33 - m._13 * m._31;
  r._23 = m._12 * m._31 - m._11 * m._32;
  r._31 = m._12 * m._23 - m._13 * m._22;
  r._32 = m._13 * m._21 - m._11 * m._23;
  r._33 = m._11 * m._22 - m._12 * m._21;
  const float det = m._11 * r._11 + m._12 * r._12 + m._13 * r._13;
  const float scale = std::fabs(det) > 1e-30f ? 1.0f / det : 1.0f;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) r(i, j) *= scale;
  }
  r._44 = 1.0f;
  return r;
}

inline float Dot3(const D3DVECTOR& a, const D3DVECTOR& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

inline D3DVECTOR Normalized(const D3DVECTOR& v) {
  const float length = std::sqrt(Dot3(v, v));
  if (length <= 0.0f) return v;
  return {v.x / length, v.y / length, v.z / length};
}

}  // namespace d3dsoft
