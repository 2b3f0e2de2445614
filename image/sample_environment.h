// Sample environment: a procedural outdoor scene as a vertical cube cross, so
// the viewer has something to show without a downloaded map.
//
// Conventions: world z up, azimuth from +x toward +y (camera conventions); the
// cross follows cube_cross_layout.h, unused cells black. Linear radiance: sky
// about 0.3-1, sun disc 5000. Held by tests/image/sample_environment_test.cpp.
#pragma once

#include "core/vec3.h"

class FloatImage;

// Where things are, in radians, for callers and tests.
constexpr double kSampleSunAzimuth = 2.0943951023931953;     // 120 degrees: right of the default view
constexpr double kSampleSunElevation = 0.5235987755982988;   // 30 degrees
constexpr double kSampleSunRadius = 0.04363323129985824;     // 2.5 degrees
constexpr float kSampleSunRadiance[3] = {5000.0f, 4700.0f, 4100.0f};
// A red pillar at azimuth 0 (the default view), 3 degrees wide on each side,
// from the horizon to 10 degrees up; smaller green, blue and yellow markers
// stand at azimuth 90, 180 and -90 degrees.
constexpr double kSampleLandmarkHalfWidth = 0.05235987755982988;
constexpr double kSampleLandmarkHeight = 0.17453292519943295;

// Linear radiance seen along world direction d (any length). blur is the
// angular size of the area the value stands for (a texel); edges of the sun,
// the pillars and the checker squares are smoothed over it.
void SampleEnvironmentRadiance(const Vec3& d, double blur, float rgb[3]);

// Fills cross with a 3 * faceSize by 4 * faceSize vertical cross. 1 on success,
// 0 when faceSize is below 1 or too large, or the allocation fails (the image
// is then empty). threads <= 0 uses the program's ThreadCount(); the result is the
// same for any count.
int MakeSampleEnvironment(FloatImage& cross, int faceSize, int threads = 0);
