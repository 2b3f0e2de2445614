// Irradiance cube and harmonics; conventions in ibl_irradiance.h.
#include "image/ibl_irradiance.h"

#include <cmath>
#include <vector>

#include "image/ibl_bright_split.h"
#include "image/ibl_source.h"
#include "core/parallel_for.h"

namespace {

// Computes diffuse lighting twice from the same emitters: as a small cube, by summing the clamped
// cosine for each texel normal, and as nine harmonic coefficients. Both take a coarse level of the
// split's base plus its whole bright excess, and both apply the rotation, the cube to its normals
// and the harmonics to the emitters.
constexpr double kPi = 3.141592653589793;

// Cosine-lobe factors A_l / pi per band.
constexpr double kBandFactor[3] = {1.0, 2.0 / 3.0, 1.0 / 4.0};
constexpr int kBandOf[kHarmonicCount] = {0, 1, 1, 1, 2, 2, 2, 2, 2};

// Adds to sh, so the base and the excess can be projected in turn. No solid angle is applied here:
// the emitter colours must already carry it.
void Project(const IblEmitters& e, const IblRotation& rotation, HarmonicCoefficients& sh) {
  double basis[kHarmonicCount];
  for (std::size_t i = 0; i < e.Count(); ++i) {
    // Into the exported frame, renormalised in double.
    const double s[3] = {e.x[i], e.y[i], e.z[i]};
    double d[3];
    IblRotateInverse(rotation, s, d);
    const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    EvaluateHarmonicBasis(d[0] / len, d[1] / len, d[2] / len, basis);
    const double rgb[3] = {e.r[i], e.g[i], e.b[i]};
    for (int k = 0; k < kHarmonicCount; ++k) {
      for (int c = 0; c < 3; ++c) sh.rgb[k][c] += basis[k] * rgb[c];
    }
  }
}

}  // namespace

int IblIrradianceSourceLevel(const IblSourceCube& source) {
  // Faces of 100, 50 and 25 texels give level 2; a source of 32 or less stays at level 0.
  int level = 0;
  while (level + 1 < source.LevelCount() && source.Size(level) > kIblIrradianceSourceSize) ++level;
  return level;
}

void IblIrradianceCube(const IblBrightSplit& split, const IblRotation& rotation, IblImage& out, int threads) {
  const IblEmitters base = IblCollectEmitters(split.Base(), nullptr, IblIrradianceSourceLevel(split.Base()));
  const IblEmitters& excess = split.Excess();
  const int n = kIblIrradianceSize;
  out.size = n;
  out.faces = kIblFaceCount;
  out.channels = 3;
  out.data.assign(3 * static_cast<std::size_t>(kIblFaceCount) * n * n, 0.0f);
  ParallelFor(kIblFaceCount * n, threads, [&](int begin, int end) {
    for (int item = begin; item < end; ++item) {
      // A work item is one row of one face: with n = 32, item 40 is row 8 of face 1.
      const int face = item / n, row = item % n;
      for (int c = 0; c < n; ++c) {
        double d[3];
        IblTexelSourceDirection(rotation, face, c, row, n, d);  // the normal in the source frame
        const float nx = static_cast<float>(d[0]), ny = static_cast<float>(d[1]), nz = static_cast<float>(d[2]);
        const auto cosine = [](float nl) { return nl > 0.0f ? nl : 0.0f; };
        // Both calls add into the same sum; only its first three entries are used here.
        double sum[4] = {};
        IblSumEmitters(base, nx, ny, nz, cosine, sum);
        IblSumEmitters(excess, nx, ny, nz, cosine, sum);
        float* dst = out.Texel(face, c, row);
        // A uniform radiance of 1 integrates to pi over the hemisphere, so this stores 1 for it.
        for (int k = 0; k < 3; ++k) dst[k] = static_cast<float>(sum[k] / kPi);
      }
    }
  });
}

HarmonicCoefficients IblIrradianceHarmonics(const IblBrightSplit& split, const IblRotation& rotation) {
  HarmonicCoefficients sh;
  Project(IblCollectEmitters(split.Base(), nullptr, IblIrradianceSourceLevel(split.Base())), rotation, sh);
  Project(split.Excess(), rotation, sh);
  // Scaling waits until both projections are in, so each emitter gets its band's factor exactly
  // once.
  for (int k = 0; k < kHarmonicCount; ++k) {
    for (int c = 0; c < 3; ++c) sh.rgb[k][c] *= kBandFactor[kBandOf[k]];
  }
  return sh;
}
