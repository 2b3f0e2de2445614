// Field of view along one axis from the other axis' field of view and the
// view's sizes: 2·atan(tan(fovA / 2)·sizeB / sizeA), in radians, evaluated in
// double precision (callers store the result as a float).
// Held by tests/app/field_of_view_test.cpp.
#pragma once

double FovFromOtherAxis(float fovA, float sizeA, float sizeB);
