// Vec3: three 32-bit floats, the vector of the camera and the keyframes.
//
// Conventions: world z is up; azimuth 0 and elevation 0 look along +x; the
// azimuth turns from +x toward +y and the elevation toward +z. The layout is
// 12 bytes with no padding, because keyframe records store it as is.
// Held by tests/core/vec3_test.cpp.
#pragma once

struct Vec3 {
  float x = 0.0f;
  float y = 0.0f;
  float z = 0.0f;

  Vec3() = default;
  explicit Vec3(float v) : x(v), y(v), z(v) {}
  Vec3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}

  void Set(float ax, float ay, float az) {
    x = ax;
    y = ay;
    z = az;
  }
  Vec3& Add(const Vec3& v);
  Vec3& Subtract(const Vec3& v);
  Vec3& Scale(double s);  // each product in double, stored as float
  Vec3& Scale(float s);   // each product in float
  double Dot(const Vec3& v) const;  // summed in double
  double LengthSquared() const { return Dot(*this); }
  // Scales to unit length and returns the old length; a squared length of
  // exactly 0 or 1 leaves the vector as it is and returns that value.
  double Normalize();
  void Cross(const Vec3& v);  // *this = *this × v, in double
  void SetFromAngles(float azimuth, float elevation);
};
static_assert(sizeof(Vec3) == 12);
