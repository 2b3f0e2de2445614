// Hermite interpolation of the keyframe track.
#include "camera/keyframe_splines.h"

#include <cmath>

// Turns a keyframe track into piecewise cubic curves and samples them by frame number.
// BuildKeyframeSplines makes one segment list per animated value; ApplyAnimationFrame finds the
// segment and local t for a frame and evaluates all four lists there. The segments hold copies of
// the keyframe values, so they must be rebuilt after the track is edited; the size check notices
// only a changed count.
float HermiteSegment::Evaluate(float tf) const {
  const double t = tf;
  const double v = p0 * ((2.0 * t - 3.0) * t * t + 1.0) + p1 * (3.0 - 2.0 * t) * t * t +
                   m0 * ((t - 2.0) * t + 1.0) * t + m1 * (t - 1.0) * t * t;
  return static_cast<float>(v);
}

namespace {

std::vector<HermiteSegment> BuildSegments(const KeyframeArray& keyframes,
                                          float Keyframe::*value) {
  const int n = keyframes.GetSize();
  std::vector<HermiteSegment> segments;
  if (n < 2) return segments;
  std::vector<float> tangents(static_cast<size_t>(n), 0.0f);
  // Values 0, 10, 40 give tangents 0, 20, 0. Adjacent segments share the tangent at their common
  // keyframe, which keeps the slope continuous there.
  for (int i = 1; i + 1 < n; ++i) {
    tangents[i] = (keyframes.ElementAt(i + 1).*value - keyframes.ElementAt(i - 1).*value) / 2.0f;
  }
  segments.reserve(static_cast<size_t>(n - 1));
  for (int i = 0; i + 1 < n; ++i) {
    segments.push_back({keyframes.ElementAt(i).*value, keyframes.ElementAt(i + 1).*value,
                        tangents[i], tangents[i + 1]});
  }
  return segments;
}

}  // namespace

KeyframeSplines BuildKeyframeSplines(const KeyframeArray& keyframes) {
  KeyframeSplines splines;
  splines.theta = BuildSegments(keyframes, &Keyframe::theta);
  splines.phi = BuildSegments(keyframes, &Keyframe::phi);
  splines.fovX = BuildSegments(keyframes, &Keyframe::fovX);
  splines.fovY = BuildSegments(keyframes, &Keyframe::fovY);
  return splines;
}

std::optional<AnimationCamera> ApplyAnimationFrame(const KeyframeSplines& splines,
                                                   int frame, int frameCount, int n) {
  const size_t segments = n >= 2 ? static_cast<size_t>(n - 1) : 0;
  if (segments == 0 || splines.theta.size() != segments || splines.phi.size() != segments ||
      splines.fovX.size() != segments || splines.fovY.size() != segments) {
    return std::nullopt;
  }
  if (frame < 0 || frame >= frameCount) return std::nullopt;

  // One frame would divide by zero; it shows where the animation starts.
  const double u = frameCount > 1 ? static_cast<double>(frame) / (frameCount - 1) * (n - 1)
                                  : 0.0;
  // With 3 keyframes and 11 frames, frame 7 gives u = 1.4, hence segment 1 at t = 0.4.
  int s = static_cast<int>(u);
  float t = static_cast<float>(u) - static_cast<float>(s);
  // The last frame reaches u = n - 1, one past the last segment, so it becomes the end of segment
  // n - 2.
  if (s >= n - 1) {
    s = n - 2;
    t = 1.0f;
  }

  AnimationCamera camera;
  camera.theta = splines.theta[s].Evaluate(t);
  camera.phi = splines.phi[s].Evaluate(t);
  camera.viewDir.SetFromAngles(camera.theta, camera.phi);
  camera.fovX = splines.fovX[s].Evaluate(t);
  camera.fovY = splines.fovY[s].Evaluate(t);
  return camera;
}
