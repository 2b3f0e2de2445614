/*
 * Checks the cubic segments built between neighbouring keyframes and the camera read from them for
 * a given frame. A track becomes one list of segments per animated value, and a frame index is
 * scaled to a position along the track, which picks a segment and a local parameter within it.
 * Frames and keyframe counts that do not fit the splines yield no camera.
 */
#include "camera/keyframe_splines.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float kHalfPi = 1.5707964f;

KeyframeArray Track(std::initializer_list<float> thetas) {
  KeyframeArray track;
  float i = 0.0f;
  for (float t : thetas) {
    Keyframe k;
    k.theta = t;
    k.phi = -t;  // so a theta/phi mix-up shows
    k.up = Vec3(0.0f, 1.0f, 0.0f);
    // The fields of view depend on the position in the track, not on theta: the fourth keyframe
    // gets 1 + 3 = 4 and 0.5 + 2 * 3 = 6.5.
    k.fovX = 1.0f + i;
    k.fovY = 0.5f + 2.0f * i;
    i += 1.0f;
    track.Add(k);
  }
  return track;
}

TEST(HermiteSegment, EndpointsAndBasis) {
  // The order is start value, end value, start tangent, end tangent.
  const HermiteSegment s{2.0f, 5.0f, 1.0f, -3.0f};
  EXPECT_EQ(s.Evaluate(0.0f), 2.0f);
  EXPECT_EQ(s.Evaluate(1.0f), 5.0f);
  // t = 0.5: basis 0.5, 0.5, 0.125, -0.125.
  EXPECT_EQ(s.Evaluate(0.5f), static_cast<float>(1.0 + 2.5 + 0.125 + 0.375));
  // Evaluated in double: a result that float arithmetic would round away.
  const HermiteSegment big{16777216.0f, 16777216.0f, 1.0f, 0.0f};
  // The weights of the two equal end values add up to one, and the start tangent weighs 0.015625 -
  // 0.125 + 0.25 = 0.140625.
  EXPECT_EQ(big.Evaluate(0.25f), static_cast<float>(16777216.0 + 0.140625));
}

TEST(BuildKeyframeSplines, TangentsFollowTheNeighbours) {
  const KeyframeSplines s = BuildKeyframeSplines(Track({0.0f, 1.0f, 4.0f}));
  ASSERT_EQ(s.theta.size(), 2u);
  EXPECT_EQ(s.theta[0].p0, 0.0f);
  EXPECT_EQ(s.theta[0].p1, 1.0f);
  EXPECT_EQ(s.theta[0].m0, 0.0f);
  // An inner tangent is half the difference of the two neighbours, (4 - 0) / 2 = 2. Both segments
  // meeting there share it, which keeps the speed continuous, while the tangents at the track's
  // ends are zero.
  EXPECT_EQ(s.theta[0].m1, 2.0f);
  EXPECT_EQ(s.theta[1].m0, 2.0f);
  EXPECT_EQ(s.theta[1].m1, 0.0f);
  EXPECT_EQ(s.phi[0].m1, -2.0f);
  EXPECT_EQ(s.fovX[1].p1, 3.0f);
  EXPECT_EQ(s.fovY[1].p1, 4.5f);
  // A single keyframe has no neighbour to reach, so there is no segment.
  EXPECT_TRUE(BuildKeyframeSplines(Track({1.0f})).theta.empty());
}

TEST(ApplyAnimationFrame, TwoKeyframesOverFiveFrames) {
  const KeyframeArray track = Track({0.0f, kHalfPi});
  const KeyframeSplines s = BuildKeyframeSplines(track);
  // With zero tangents at both ends the curve is 3t^2 - 2t^3 in quarter steps: t = 0.25 gives
  // 0.1875 - 0.03125 = 0.15625.
  const double expected[] = {0.0, 0.15625, 0.5, 0.84375, 1.0};
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const auto c = ApplyAnimationFrame(s, i, 5, 2);
    ASSERT_TRUE(c.has_value());
    EXPECT_FLOAT_EQ(c->theta, static_cast<float>(expected[i] * kHalfPi));
    EXPECT_FLOAT_EQ(c->phi, -c->theta);
    Vec3 dir;
    dir.SetFromAngles(c->theta, c->phi);
    EXPECT_EQ(c->viewDir.x, dir.x);
    EXPECT_EQ(c->viewDir.z, dir.z);
  }
  EXPECT_EQ(ApplyAnimationFrame(s, 4, 5, 2)->theta, kHalfPi);  // ends exactly on it
}

TEST(ApplyAnimationFrame, PassesThroughTheKeyframesForOddFrameCounts) {
  const KeyframeSplines s = BuildKeyframeSplines(Track({0.0f, 1.0f, 4.0f}));
  // An odd count has a true middle frame: for 31 frames, 15 / 30 * 2 = 1 falls exactly on the
  // second keyframe, so exact comparison is possible.
  for (int frames : {3, 5, 31}) {
    SCOPED_TRACE(frames);
    EXPECT_EQ(ApplyAnimationFrame(s, 0, frames, 3)->theta, 0.0f);
    EXPECT_EQ(ApplyAnimationFrame(s, (frames - 1) / 2, frames, 3)->theta, 1.0f);
    EXPECT_EQ(ApplyAnimationFrame(s, frames - 1, frames, 3)->theta, 4.0f);
    EXPECT_EQ(ApplyAnimationFrame(s, frames - 1, frames, 3)->fovY, 4.5f);
  }
}

TEST(ApplyAnimationFrame, LastOfThirtyFramesIsTheFourthKeyframe) {
  const KeyframeArray track = Track({0.1f, 0.7f, -0.4f, 2.5f});
  const KeyframeSplines s = BuildKeyframeSplines(track);
  // The position is 29 / 29 * 3 = 3, one beyond the last segment index 2, so that segment has to
  // be read at its end.
  const auto c = ApplyAnimationFrame(s, 29, 30, 4);
  ASSERT_TRUE(c.has_value());
  EXPECT_EQ(c->theta, 2.5f);
  EXPECT_EQ(c->phi, -2.5f);
  EXPECT_EQ(c->fovX, 4.0f);
  EXPECT_EQ(c->fovY, 6.5f);
  // Frame 10 of 30: u = 10/29*3 = 1.034..., segment 1 near its start.
  const auto mid = ApplyAnimationFrame(s, 10, 30, 4);
  const float u = static_cast<float>(10.0 / 29.0 * 3.0);
  // Exact equality also pins the rounding: the position is computed in double, narrowed to float,
  // and only then reduced by the segment index.
  EXPECT_EQ(mid->theta, s.theta[1].Evaluate(u - 1.0f));
}

TEST(ApplyAnimationFrame, RefusesWhatCannotBeAnimated) {
  const KeyframeSplines two = BuildKeyframeSplines(Track({0.0f, 1.0f}));
  EXPECT_FALSE(ApplyAnimationFrame(BuildKeyframeSplines(Track({1.0f})), 0, 30, 1).has_value());
  EXPECT_FALSE(ApplyAnimationFrame(two, 0, 30, 3).has_value());  // splines of another track
  EXPECT_FALSE(ApplyAnimationFrame(two, 30, 30, 2).has_value());
  EXPECT_FALSE(ApplyAnimationFrame(two, -1, 30, 2).has_value());
  EXPECT_FALSE(ApplyAnimationFrame(two, 0, 0, 2).has_value());
  // One frame shows the first keyframe instead of dividing by zero.
  EXPECT_EQ(ApplyAnimationFrame(two, 0, 1, 2)->theta, 0.0f);
}

}  // namespace
