// The Utah teapot's Bezier patch table, carried in the source so that builds
// need no data files.
//
// Conventions: z is up, base at z = 0, spout toward +x; 16 control-point
// indices (0-based) per patch, row by row, row = u and column = v; the
// cross product dP/du × dP/dv points into the pot on every patch. Held by
// tests/platform/d3d/teapot_tessellation_test.cpp.
#pragma once

constexpr int kTeapotControlPointCount = 306;
constexpr int kTeapotPatchCount = 32;

extern const float kTeapotControlPoints[kTeapotControlPointCount][3];
extern const unsigned short kTeapotPatches[kTeapotPatchCount][16];
