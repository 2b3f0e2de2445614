/*
 * Checks the camera plane that BuildViewPlane derives from a direction, an up vector, a picture
 * size and two fields of view. The plane is a unit forward vector, half-extents right and up, and
 * one step per column and row; ViewPlaneRay and ViewPlaneRowStarts turn these into rays. Many
 * comparisons are exact, so the order and precision of the float operations are part of what is
 * tested.
 */
#include "camera/view_plane.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "camera/angles.h"

namespace {

constexpr float kFovX = 1.4959965f;

TEST(BuildViewPlane, NegativeFovYIsDerivedFromTheAspect) {
  // Both a negative and a NaN fovY ask for the derived angle, here 2 * atan(tan(1.4959965 / 2) *
  // 240 / 320), about 1.2159.
  for (float fovY : {-1.0f, std::nanf("")}) {
    SCOPED_TRACE(fovY);
    const ViewPlane p = BuildViewPlane(Vec3(1, 0, 0), Vec3(0, 0, 1), 320, 240, kFovX, fovY);
    EXPECT_EQ(p.fovY, static_cast<float>(FovFromOtherAxis(kFovX, 320.0f, 240.0f)));
    EXPECT_NEAR(p.fovY, 1.2159, 1e-4);
  }
  const ViewPlane given = BuildViewPlane(Vec3(1, 0, 0), Vec3(0, 0, 1), 320, 240, kFovX, 0.5f);
  EXPECT_EQ(given.fovY, 0.5f);
}

TEST(BuildViewPlane, DefaultCameraSpansRightAlongYAndUpAlongZ) {
  // The inputs have lengths 2 and 5, yet the results below must match those of unit vectors.
  const ViewPlane p = BuildViewPlane(Vec3(2, 0, 0), Vec3(0, 0, 5), 320, 240, kFovX, -1.0f);
  EXPECT_EQ(p.forward.x, 1.0f);
  const float tx = static_cast<float>(std::tan(double{kFovX} / 2.0));
  const float ty = static_cast<float>(std::tan(double{p.fovY} / 2.0));
  EXPECT_EQ(p.right.x, 0.0f);
  EXPECT_EQ(p.right.y, tx);
  EXPECT_EQ(p.right.z, 0.0f);
  EXPECT_EQ(p.up.z, ty);
  // The 320 columns span 2 * tx, so one step is tx / 160. The reciprocal is rounded to float
  // before the multiplication, and dividing directly could differ in the last bit.
  EXPECT_EQ(p.colStep.y, tx * static_cast<float>(1.0 / 160.0));
  EXPECT_EQ(p.rowStep.z, ty * static_cast<float>(1.0 / 120.0));
}

TEST(BuildViewPlane, FirstRayIsBottomLeft) {
  const ViewPlane p = BuildViewPlane(Vec3(1, 0, 0), Vec3(0, 0, 1), 320, 240, kFovX, -1.0f);
  const Vec3 ray = ViewPlaneRay(p, 0, 0);
  EXPECT_EQ(ray.x, 1.0f);
  EXPECT_EQ(ray.y, -static_cast<float>(std::tan(double{kFovX} / 2.0)));
  EXPECT_EQ(ray.z, -static_cast<float>(std::tan(double{p.fovY} / 2.0)));
}

TEST(BuildViewPlane, RowStartsFollowTheRunningSums) {
  // A tilted, off-axis camera so every component of the sums matters.
  const ViewPlane p =
      BuildViewPlane(Vec3(0.3f, -0.8f, 0.4f), Vec3(0.1f, 0.2f, 1.0f), 7, 5, 1.1f, 0.7f);
  std::vector<Vec3> starts(5);
  ViewPlaneRowStarts(p, 5, starts.data());
  Vec3 row = p.forward;
  // Adding rowStep once per row accumulates rounding that i * rowStep would not, so the expected
  // values are built by the same running sum to compare exactly.
  row.Subtract(p.up);
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    Vec3 expected = row;
    expected.Subtract(p.right);
    EXPECT_EQ(starts[i].x, expected.x);
    EXPECT_EQ(starts[i].y, expected.y);
    EXPECT_EQ(starts[i].z, expected.z);
    const Vec3 same = ViewPlaneRay(p, i, 0);
    EXPECT_EQ(same.x, expected.x);
    row.Add(p.rowStep);
  }
  // The last column stops one step short of the right edge: about
  // f + r * (1 - 2 / W) + u * (2 i / H - 1), up to the running sums' rounding.
  const Vec3 last = ViewPlaneRay(p, 4, 6);
  for (int c = 0; c < 3; ++c) {
    const float* f = &p.forward.x;
    const float* r = &p.right.x;
    const float* u = &p.up.x;
    // Column 6 of 7 lies at 2 * 6 / 7 - 1 = 5/7 of right, and row 4 of 5 at 2 * 4 / 5 - 1 = 3/5 of
    // up.
    const float exact = f[c] + r[c] * (1.0f - 2.0f / 7.0f) + u[c] * (8.0f / 5.0f - 1.0f);
    EXPECT_NEAR((&last.x)[c], exact, 1e-6);
  }
  // Rays are not normalised; the plane is orthogonal to forward.
  EXPECT_NEAR(p.up.Dot(p.forward), 0.0, 1e-6);
  EXPECT_NEAR(p.right.Dot(p.forward), 0.0, 1e-6);
  EXPECT_NEAR(p.right.Dot(p.up), 0.0, 1e-6);
}

TEST(BuildViewPlane, UpParallelToDirectionMakesEveryRayForward) {
  // The cross product of parallel vectors is zero, so right and up vanish and only forward is left
  // in each ray.
  const ViewPlane p = BuildViewPlane(Vec3(0, 0, 2), Vec3(0, 0, 1), 4, 3, 1.0f, 1.0f);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      const Vec3 r = ViewPlaneRay(p, i, j);
      EXPECT_EQ(r.x, 0.0f);
      EXPECT_EQ(r.y, 0.0f);
      EXPECT_EQ(r.z, 1.0f);
    }
  }
}

TEST(BuildViewPlane, EmptySizeHasNoSteps) {
  // Half of a zero size has no finite reciprocal, so the steps must come out as 0 instead.
  const ViewPlane p = BuildViewPlane(Vec3(1, 0, 0), Vec3(0, 0, 1), 0, 0, 1.0f, 1.0f);
  EXPECT_EQ(p.colStep.y, 0.0f);
  EXPECT_EQ(p.rowStep.z, 0.0f);
}

}  // namespace
