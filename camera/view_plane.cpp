// Image plane and pixel rays of the panorama view.
#include "camera/view_plane.h"

#include <cmath>

#include "camera/angles.h"

// Turns a camera's direction, up vector and fields of view into an image plane, then walks that
// plane to give pixel rays. BuildViewPlane has to run first, since its scaled axes and steps feed
// both ray functions. ViewPlaneRowStarts sums upward through the rows for column 0, and
// ViewPlaneRay repeats the same sums for a single pixel.
ViewPlane BuildViewPlane(Vec3 dir, Vec3 up, int width, int height, float fovX,
                         float fovY) {
  ViewPlane plane;
  Vec3 f = dir;
  f.Normalize();
  Vec3 u = up;
  u.Normalize();

  if (!(fovY >= 0.0f)) {
    fovY = static_cast<float>(FovFromOtherAxis(fovX, static_cast<float>(width),
                                               static_cast<float>(height)));
  }

  // Make up orthogonal to forward.
  Vec3 t = f;
  t.Scale(f.Dot(u));
  u.Subtract(t);
  u.Normalize();

  Vec3 r = u;
  r.Cross(f);
  r.Normalize();

  u.Scale(std::tan(static_cast<double>(fovY) / 2.0));
  r.Scale(std::tan(static_cast<double>(fovX) / 2.0));

  // An empty image has no steps; this also keeps 1 / 0 out.
  const float kRow = height > 0 ? static_cast<float>(1.0 / (height / 2.0)) : 0.0f;
  // Width 4 gives a step of 0.5, so columns lie at -1, -0.5, 0 and 0.5 times right: a ray passes
  // through its pixel's left edge, not its centre.
  const float kCol = width > 0 ? static_cast<float>(1.0 / (width / 2.0)) : 0.0f;
  Vec3 rowStep = u;
  rowStep.Scale(kRow);
  Vec3 colStep = r;
  colStep.Scale(kCol);

  plane.forward = f;
  plane.up = u;
  plane.right = r;
  plane.rowStep = rowStep;
  plane.colStep = colStep;
  plane.fovY = fovY;
  return plane;
}

void ViewPlaneRowStarts(const ViewPlane& plane, int height, Vec3* rowStarts) {
  Vec3 rowVector = plane.forward;
  rowVector.Subtract(plane.up);
  for (int i = 0; i < height; ++i) {
    Vec3 ray = rowVector;
    ray.Subtract(plane.right);
    rowStarts[i] = ray;
    rowVector.Add(plane.rowStep);
  }
}

Vec3 ViewPlaneRay(const ViewPlane& plane, int row, int column) {
  Vec3 rowVector = plane.forward;
  rowVector.Subtract(plane.up);
  // Repeated adds, because row * rowStep could round differently from ViewPlaneRowStarts.
  for (int i = 0; i < row; ++i) rowVector.Add(plane.rowStep);
  Vec3 ray = rowVector;
  ray.Subtract(plane.right);
  for (int j = 0; j < column; ++j) StepColumn(plane, ray);
  return ray;
}
