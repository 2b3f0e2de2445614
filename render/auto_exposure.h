// The frame renderer's exposure modes as pure functions: the automatic
// exposure steered from the environment image around the view, the manual
// slider mapping, the sine-wave sweep and the label text.
//
// Conventions: exposures are linear in [0, 1]; slider positions run 0..65536
// with 65536 + 8192 · log2(exposure), so 65536 is 1 and 0 is 2^-8. Camera
// angles as in core/vec3.h (z up, azimuth from +x toward +y). Held by
// tests/render/auto_exposure_test.cpp.
#pragma once

#include <string>

#include "image/float_image.h"

// Weighted mean luminance of the gamma-encoded environment around the view:
// 41 × 41 samples spaced 1 % of the field of view, weighted by
// (20 - max(|i|, |j|)) / 20, each channel c^(1/2.2) floored at 0.003 (NaN
// too); Y = |0.299 r + 0.587 g + 0.114 b| · 0.25, at least 1e-10. An empty
// image has no pixels to sample and gives the floor.
double ViewLuminance(const FloatImage& env, float theta, float phi, float fovX, float fovY);

// The exposure that makes 256 · exposure · (4 Y) one half: 32 / (65536 Y).
double AutoExposureTarget(const FloatImage& env, float theta, float phi, float fovX, float fovY);

// One damped step toward target: 1 % of the error per frame with 70 % of the
// previous step carried over; the exposure is then limited to [0, 1] (NaN 0).
void StepAutoExposure(float target, float& exposure, float& velocity);

// trunc(8192 · ln(e) / ln 2 + 65536), limited to 0..65536; an exposure of
// 0 or below (or NaN) is the minimum 0. Also places the target tick mark.
int ExposureSliderPosition(double exposure);

// 2^(-8 · (65536 - p) / 65536) for slider position p limited to 0..65536.
float ManualExposure(int position);

// Advances the phase by 0.01 and returns 2^(-4 · sin(2 · phase) - 4), which
// swings between 2^-8 and 1.
float SineExposure(float& phase);

// "Exposure: %1.6f" of exposure^2.2, the text of the exposure label.
std::string ExposureLabelText(float exposure);
