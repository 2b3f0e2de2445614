// Vec3 operations. Each one states its precision because the keyframe
// file and the panorama rays depend on the exact float results.
#include "core/vec3.h"

#include <cmath>

Vec3& Vec3::Add(const Vec3& v) {
  x += v.x;
  y += v.y;
  z += v.z;
  return *this;
}

Vec3& Vec3::Subtract(const Vec3& v) {
  x -= v.x;
  y -= v.y;
  z -= v.z;
  return *this;
}

Vec3& Vec3::Scale(double s) {
  x = static_cast<float>(static_cast<double>(x) * s);
  y = static_cast<float>(static_cast<double>(y) * s);
  z = static_cast<float>(static_cast<double>(z) * s);
  return *this;
}

Vec3& Vec3::Scale(float s) {
  x *= s;
  y *= s;
  z *= s;
  return *this;
}

double Vec3::Dot(const Vec3& v) const {
  return static_cast<double>(x) * v.x + static_cast<double>(y) * v.y +
         static_cast<double>(z) * v.z;
}

double Vec3::Normalize() {
  const double l2 = LengthSquared();
  // Exactly unit or zero: nothing to do, and a zero vector must not become NaN.
  if (l2 == 1.0 || l2 == 0.0) return l2;
  const double len = std::sqrt(l2);
  Scale(1.0 / len);
  return len;
}

void Vec3::Cross(const Vec3& v) {
  const double ax = x, ay = y, az = z;
  const double bx = v.x, by = v.y, bz = v.z;
  x = static_cast<float>(ay * bz - by * az);
  y = static_cast<float>(az * bx - bz * ax);
  z = static_cast<float>(ax * by - bx * ay);
}

void Vec3::SetFromAngles(float azimuth, float elevation) {
  const double a = azimuth, b = elevation;
  const double cb = std::cos(b);
  x = static_cast<float>(std::cos(a) * cb);
  y = static_cast<float>(std::sin(a) * cb);
  z = static_cast<float>(std::sin(b));
}
