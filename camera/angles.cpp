// Field-of-view coupling between the two view axes.
#include "camera/angles.h"

#include <cmath>

double FovFromOtherAxis(float fovA, float sizeA, float sizeB) {
  return 2.0 * std::atan(std::tan(static_cast<double>(fovA) * 0.5) *
                         static_cast<double>(sizeB) / static_cast<double>(sizeA));
}
