// Diffuse lighting of the exported cubes: the irradiance cube and its nine
// spherical-harmonic coefficients.
//
// Conventions: faces, texels and directions in the engine frame of
// ibl_cube_geometry.h (after the turn). A value is (1/pi) Int L(l) max(n.l, 0)
// dl, what a white Lambertian surface returns. The cube sums it exactly over
// every texel of the split's base at the first level with faces of at most
// 32 texels plus every bright excess texel (ibl_bright_split.h), so a sun is
// lit where it lies. The harmonics are the same texels projected on the real
// basis up to order 2 and convolved with the cosine lobe (Ramamoorthi and
// Hanrahan 2001): sum c_i Y_i(n) approximates the cube at n (and rings near a
// sun, which the cube does not). Held by tests/image/ibl_irradiance_test.cpp.
#pragma once

#include "image/ibl_cube_geometry.h"
#include "image/ibl_specular.h"
#include "image/irradiance.h"

class IblBrightSplit;
class IblSourceCube;

constexpr int kIblIrradianceSize = 32;
constexpr int kIblIrradianceSourceSize = 32;

// The source level the diffuse sums read: the first with faces <= 32.
int IblIrradianceSourceLevel(const IblSourceCube& source);

// out gets size kIblIrradianceSize; deterministic for any thread count.
void IblIrradianceCube(const IblBrightSplit& split, const IblRotation& rotation, IblImage& out, int threads);

// Coefficients in the order of EvaluateHarmonicBasis, with engine x, y, z.
HarmonicCoefficients IblIrradianceHarmonics(const IblBrightSplit& split, const IblRotation& rotation);
