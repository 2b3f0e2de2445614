// The split-sum environment BRDF table (Karis 2013) for GGX with the
// height-correlated Smith visibility (Heitz 2014).
//
// Conventions: 128 x 128 texels, two channels; column i holds n.v =
// (i + 0.5) / 128, row j (row 0 first) perceptual roughness (j + 0.5) / 128,
// alpha = roughness^2. Red is the scale and green the bias of F0: the
// specular reflectance under a white environment is F0 * red + green, with
// Schlick's Fresnel. Each texel is the mean over a fixed Hammersley set of
// half vectors drawn from the GGX distribution. Held by
// tests/image/ibl_dfg_test.cpp.
#pragma once

#include "image/ibl_specular.h"

constexpr int kIblDfgSize = 128;
constexpr int kIblDfgSamples = 1024;

// The two terms at one (n.v, roughness).
void IblDfgTerms(float nDotV, float roughness, int samples, float& scale, float& bias);

// The whole table: faces 1, channels 2, size kIblDfgSize.
void IblDfgTable(IblImage& out, int threads);
