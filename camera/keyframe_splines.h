// Camera animation: cubic Hermite curves through the keyframes.
//
// Conventions: segment i runs from keyframe i (t = 0) to keyframe i + 1
// (t = 1); tangents are per keyframe interval, zero at both ends of the
// track; frames 0 .. F - 1 spread evenly over the intervals.
// Held by tests/camera/keyframe_splines_test.cpp.
#pragma once

#include <optional>
#include <vector>

#include "camera/keyframe.h"
#include "core/vec3.h"

struct HermiteSegment {
  float p0 = 0.0f;  // value at t = 0
  float p1 = 0.0f;  // value at t = 1
  float m0 = 0.0f;  // tangent at t = 0
  float m1 = 0.0f;  // tangent at t = 1

  // The cubic Hermite curve at t, in double, rounded to float.
  float Evaluate(float t) const;
};

// n - 1 segments for each animated value of n keyframes (none for n < 2).
struct KeyframeSplines {
  std::vector<HermiteSegment> theta;
  std::vector<HermiteSegment> phi;
  std::vector<HermiteSegment> fovX;
  std::vector<HermiteSegment> fovY;
};

// Tangents (k[i+1] - k[i-1]) / 2 in float inside, 0 at the ends; angles are
// taken as plain numbers, never wrapped.
KeyframeSplines BuildKeyframeSplines(const KeyframeArray& keyframes);

// The camera of one animation frame. The up vector is not animated.
struct AnimationCamera {
  float theta = 0.0f;
  float phi = 0.0f;
  Vec3 viewDir;  // Vec3::SetFromAngles(theta, phi)
  float fovX = 0.0f;
  float fovY = 0.0f;
};

// Frame `frame` of `frameCount` frames over n keyframes. Empty when n < 2,
// when the splines do not hold n - 1 segments, or when the frame is not in
// 0 .. frameCount - 1. A one-frame animation shows the first keyframe.
std::optional<AnimationCamera> ApplyAnimationFrame(const KeyframeSplines& splines,
                                                   int frame, int frameCount, int n);
