// Irradiance cube and harmonics; conventions in ibl_irradiance.h.
#include "image/ibl_irradiance.h"

#include <cmath>
#include <vector>

#include "image/ibl_source.h"
#include "image/parallel_blocks.h"

namespace {

constexpr double kPi = 3.141592653589793;

// Every texel of one source level as a unit direction in the exported frame
// and its radiance times solid angle, in structure-of-arrays form.
struct Emitters {
  std::vector<float> x, y, z, r, g, b;
};

Emitters CollectEmitters(const IblSourceCube& source, const IblRotation& rotation) {
  const int level = IblIrradianceSourceLevel(source);
  const int n = source.Size(level);
  Emitters e;
  const std::size_t count = static_cast<std::size_t>(kIblFaceCount) * n * n;
  for (std::vector<float>* v : {&e.x, &e.y, &e.z, &e.r, &e.g, &e.b}) v->reserve(count);
  for (int face = 0; face < kIblFaceCount; ++face) {
    for (int row = 0; row < n; ++row) {
      for (int c = 0; c < n; ++c) {
        double d[3], o[3];
        IblFaceDirection(face, (2.0 * c + 1.0) / n - 1.0, (2.0 * row + 1.0) / n - 1.0, d);
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        for (double& v : d) v /= len;
        IblRotateInverse(rotation, d, o);
        const double w = source.SolidAngle(level, c, row);
        const float* t = source.Texel(level, face, c, row);
        e.x.push_back(static_cast<float>(o[0]));
        e.y.push_back(static_cast<float>(o[1]));
        e.z.push_back(static_cast<float>(o[2]));
        e.r.push_back(static_cast<float>(t[0] * w));
        e.g.push_back(static_cast<float>(t[1] * w));
        e.b.push_back(static_cast<float>(t[2] * w));
      }
    }
  }
  return e;
}

// Cosine-lobe factors A_l / pi per band.
constexpr double kBandFactor[3] = {1.0, 2.0 / 3.0, 1.0 / 4.0};
constexpr int kBandOf[kHarmonicCount] = {0, 1, 1, 1, 2, 2, 2, 2, 2};

}  // namespace

int IblIrradianceSourceLevel(const IblSourceCube& source) {
  int level = 0;
  while (level + 1 < source.LevelCount() && source.Size(level) > kIblIrradianceSourceSize) ++level;
  return level;
}

void IblIrradianceCube(const IblSourceCube& source, const IblRotation& rotation, IblImage& out, int threads) {
  const Emitters e = CollectEmitters(source, rotation);
  const int n = kIblIrradianceSize;
  out.size = n;
  out.faces = kIblFaceCount;
  out.channels = 3;
  out.data.assign(3 * static_cast<std::size_t>(kIblFaceCount) * n * n, 0.0f);
  const std::size_t count = e.x.size();
  ParallelForBlocks(kIblFaceCount * n, threads, [&](int begin, int end) {
    constexpr int kLanes = 8;  // independent partial sums, so the loop vectorises
    for (int item = begin; item < end; ++item) {
      const int face = item / n, row = item % n;
      for (int c = 0; c < n; ++c) {
        double d[3];
        IblFaceDirection(face, (2.0 * c + 1.0) / n - 1.0, (2.0 * row + 1.0) / n - 1.0, d);
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const float nx = static_cast<float>(d[0] / len), ny = static_cast<float>(d[1] / len),
                    nz = static_cast<float>(d[2] / len);
        float sr[kLanes] = {}, sg[kLanes] = {}, sb[kLanes] = {};
        std::size_t i = 0;
        for (; i + kLanes <= count; i += kLanes) {
          for (int k = 0; k < kLanes; ++k) {
            const float cosine = nx * e.x[i + k] + ny * e.y[i + k] + nz * e.z[i + k];
            const float w = cosine > 0.0f ? cosine : 0.0f;
            sr[k] += w * e.r[i + k];
            sg[k] += w * e.g[i + k];
            sb[k] += w * e.b[i + k];
          }
        }
        for (int k = 0; i < count; ++i, ++k) {
          const float cosine = nx * e.x[i] + ny * e.y[i] + nz * e.z[i];
          const float w = cosine > 0.0f ? cosine : 0.0f;
          sr[k] += w * e.r[i];
          sg[k] += w * e.g[i];
          sb[k] += w * e.b[i];
        }
        double tr = 0.0, tg = 0.0, tb = 0.0;
        for (int k = 0; k < kLanes; ++k) {
          tr += sr[k];
          tg += sg[k];
          tb += sb[k];
        }
        float* dst = out.Texel(face, c, row);
        dst[0] = static_cast<float>(tr / kPi);
        dst[1] = static_cast<float>(tg / kPi);
        dst[2] = static_cast<float>(tb / kPi);
      }
    }
  });
}

HarmonicCoefficients IblIrradianceHarmonics(const IblSourceCube& source, const IblRotation& rotation) {
  const Emitters e = CollectEmitters(source, rotation);
  HarmonicCoefficients sh;
  double basis[kHarmonicCount];
  for (std::size_t i = 0; i < e.x.size(); ++i) {
    // Renormalised in double: the float directions are a few ulps off.
    const double x = e.x[i], y = e.y[i], z = e.z[i];
    const double len = std::sqrt(x * x + y * y + z * z);
    EvaluateHarmonicBasis(x / len, y / len, z / len, basis);
    const double rgb[3] = {e.r[i], e.g[i], e.b[i]};
    for (int k = 0; k < kHarmonicCount; ++k) {
      for (int c = 0; c < 3; ++c) sh.rgb[k][c] += basis[k] * rgb[c];
    }
  }
  for (int k = 0; k < kHarmonicCount; ++k) {
    for (int c = 0; c < 3; ++c) sh.rgb[k][c] *= kBandFactor[kBandOf[k]];
  }
  return sh;
}
