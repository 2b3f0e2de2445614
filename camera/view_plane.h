// The image plane of the perspective camera and its pixel rays.
//
// Conventions: rows run from the bottom of the picture (row 0) upward, columns
// from left to right; the screen's right is up x forward. Rays are produced by
// running float sums, never per pixel from scratch, and are not normalised.
// Held by tests/camera/view_plane_test.cpp.
#pragma once

#include "core/vec3.h"

struct ViewPlane {
  Vec3 forward;  // unit viewing direction
  Vec3 up;       // unit up, orthogonal to forward, times tan(fovY / 2)
  Vec3 right;    // unit right times tan(fovX / 2)
  Vec3 rowStep;  // up times 1 / (H / 2): from one row's rays to the next
  Vec3 colStep;  // right times 1 / (W / 2): from one column's ray to the next
  float fovY = 0.0f;  // the vertical field of view used, derived when negative
};

// dir and up need not be unit vectors. A fovY that is not >= 0 (negative or
// NaN) is derived from fovX and the aspect. Up parallel to dir leaves up and
// right zero, so every ray equals forward.
ViewPlane BuildViewPlane(Vec3 dir, Vec3 up, int width, int height, float fovX,
                         float fovY);

// The ray of column 0 of each row 0 .. height - 1: the running row vector
// (forward - up, plus rowStep after each row) minus right.
void ViewPlaneRowStarts(const ViewPlane& plane, int height, Vec3* rowStarts);

// Advances a ray to the next column, exactly as the renderers do.
inline void StepColumn(const ViewPlane& plane, Vec3& ray) {
  ray.x += plane.colStep.x;
  ray.y += plane.colStep.y;
  ray.z += plane.colStep.z;
}

// The ray of column `column` of row `row` by the same running sums; for
// callers that need a few rays, not for the render loop.
Vec3 ViewPlaneRay(const ViewPlane& plane, int row, int column);
