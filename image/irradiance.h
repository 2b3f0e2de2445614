// Irradiance: the diffuse cube cross of an environment cross, for the viewer's
// matte teapot ("Load Diffusemap").
//
// Conventions: crosses follow cube_cross_layout.h (world z up); the environment
// is projected on the nine real spherical harmonics of order <= 2 in world
// coordinates, each texel weighted by its exact solid angle on the cube, and
// the output is the cosine-convolved irradiance divided by pi (Ramamoorthi and
// Hanrahan 2001), so a white matte surface under a uniform environment L shows
// L. Held by tests/image/irradiance_test.cpp.
#pragma once

#include <limits>
#include <vector>

#include "core/vec3.h"

class FloatImage;

// Basis order: Y00; Y1-1 (y), Y10 (z), Y11 (x); Y2-2 (xy), Y2-1 (yz),
// Y20 (3z^2 - 1), Y21 (xz), Y22 (x^2 - y^2).
constexpr int kHarmonicCount = 9;
struct HarmonicCoefficients {
  double rgb[kHarmonicCount][3] = {};
};

// The nine basis functions at unit direction (x, y, z).
void EvaluateHarmonicBasis(double x, double y, double z, double basis[kHarmonicCount]);

// Projects the six face cells of a cross (faceW = width / 3, faceH = height /
// 4, any aspect) on the harmonics. Non-finite texel values count as 0. 1 on
// success, 0 when the cross has no faces. The sums are formed per face row and
// added in a fixed order, so any thread count gives the same bits.
int ProjectCrossOnHarmonics(const FloatImage& cross, HarmonicCoefficients& sh, int threads);

// Irradiance / pi for the surface normal n (any length), negative results
// clamped to 0.
void EvaluateIrradiance(const HarmonicCoefficients& sh, const Vec3& n, float rgb[3]);

// Order-2 harmonics ring around a small bright source such as the sun: a
// point light's lobe dips below zero about 120 degrees away and rises again
// behind it, which darkens and then brightens a matte object wrongly. Texels
// whose largest channel exceeds a threshold can therefore be kept out of the
// harmonics and lit exactly, max(0, n.l) each, summed into directional lights
// over a 32 x 32 grid of bins per face (power-weighted mean direction per bin).
struct DirectionalLight {
  double direction[3] = {};  // unit
  double power[3] = {};      // sum of radiance x solid angle
};
struct EnvironmentLighting {
  HarmonicCoefficients sh;
  std::vector<DirectionalLight> lights;  // in bin order
};
constexpr int kDirectLightBins = 32;
constexpr float kNoDirectLights = std::numeric_limits<float>::infinity();

// As ProjectCrossOnHarmonics, with texels brighter than directAbove (largest
// channel) turned into directional lights; +infinity or NaN keeps every texel
// in the harmonics. Deterministic for any thread count.
int ProjectCrossLighting(const FloatImage& cross, float directAbove, EnvironmentLighting& lighting, int threads);
// Harmonics plus lights, divided by pi; the sum is clamped to 0.
void EvaluateIrradiance(const EnvironmentLighting& lighting, const Vec3& n, float rgb[3]);

// Writes the 3 * outFaceSize by 4 * outFaceSize diffuse cross of envCross
// (unused cells 0). out may be envCross itself. 1 on success; 0 when envCross
// has no faces, outFaceSize is outside 1..kMaxCrossFaceSize or the allocation
// fails (out is then empty). threads <= 0 uses the program's ThreadCount(); the
// result is bit-identical for any count. directAbove as for
// ProjectCrossLighting; the default is pure order-2 harmonics. For the sample
// environment (sky below 2, sun 5000) a threshold of 100 takes out the sun.
int ComputeIrradianceCross(const FloatImage& envCross, int outFaceSize, FloatImage& out, int threads,
                           float directAbove = kNoDirectLights);
