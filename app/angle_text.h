// Angles are radians in the viewer state and degrees in every edit box,
// written with "%0.2f" and read back with atof.
// Held by tests/app/SkyvueDlgInput_test.cpp and tests/app/SkyvueDlgPanorama_test.cpp.
#pragma once

#include "platform/win/afx_types.h"

// π as the double the degree conversions use.
constexpr double kPiDouble = 3.141592653589793;

// "%0.2f" of radians · 180 / π, in double precision.
CString AngleText(float radians);

// The degrees of an edit's text as radians (atof · π / 180 in double), stored as a float.
float RadiansFromText(const char* text);
