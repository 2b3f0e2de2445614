// Angles of a direction and the coupling of the two fields of view.
//
// Conventions: z is up; azimuth 0 and elevation 0 look along +x, the azimuth
// turns toward +y and lies in (-pi, pi], the elevation in [-pi/2, pi/2].
// Held by tests/camera/angles_test.cpp.
#pragma once

#include <cmath>

#include "core/fast_trig.h"
#include "core/vec3.h"

struct DirectionAngles {
  float azimuth = 0.0f;
  float elevation = 0.0f;
};

// Inverse of Vec3::SetFromAngles up to whole turns; v need not be unit
// length. (0, 0, 0) gives (0, 0); a NaN component gives NaN angles. Inline
// and branch-free (fast_trig), so the renderers' row loops vectorise.
inline DirectionAngles AnglesFromDirection(const Vec3& v) {
  DirectionAngles a;
  a.azimuth = fast_trig::Atan2(v.y, v.x);
  a.elevation = fast_trig::Atan2(v.z, std::sqrt(v.x * v.x + v.y * v.y));
  return a;
}

// Field of view along the other axis: 2 atan(tan(fovA / 2) sizeB / sizeA),
// in double. sizeA is the view size along fovA's axis.
double FovFromOtherAxis(float fovA, float sizeA, float sizeB);
