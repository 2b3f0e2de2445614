// GGX specular prefilter; conventions in ibl_specular.h.
#include "image/ibl_specular.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "image/ibl_bright_split.h"
#include "image/ibl_source.h"
#include "core/parallel_for.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Half a level coarser than the sample's own footprint: smooth enough for a
// fixed sample set (no rings), with the sun's excess summed exactly the blur
// stays small (measured against the brute-force sums of the tests).
constexpr double kLodBias = 0.5;
// Wider lobes read coarser levels, so each level doubles the sample count of
// the one before (up to 16 times), which costs little: each has a quarter of
// the texels.
constexpr int kMaxSampleDoublings = 4;

struct LobeSample {
  float x, y, z;  // light direction in the frame whose z is the normal
  float weight;   // n.l
  float lod;
};

std::vector<LobeSample> LobeSamples(float roughness, int count, int sourceSize) {
  const double alpha = static_cast<double>(roughness) * roughness;
  const double a2 = alpha * alpha;
  // Solid angle of one source texel at level 0, on average.
  const double texelAngle = 4.0 * kPi / (6.0 * sourceSize * sourceSize);
  std::vector<LobeSample> samples;
  samples.reserve(count);
  for (int i = 0; i < count; ++i) {
    float xi1, xi2;
    IblHammersley(static_cast<unsigned>(i), static_cast<unsigned>(count), xi1, xi2);
    const double cos2 = (1.0 - xi1) / (1.0 + (a2 - 1.0) * xi1);
    const double cosH = std::sqrt(cos2), sinH = std::sqrt(std::max(0.0, 1.0 - cos2));
    const double phi = 2.0 * kPi * xi2;
    // l = reflect(-n, h) with n = v = z.
    const double nl = 2.0 * cos2 - 1.0;
    if (nl <= 0.0) continue;
    LobeSample s;
    s.x = static_cast<float>(2.0 * cosH * sinH * std::cos(phi));
    s.y = static_cast<float>(2.0 * cosH * sinH * std::sin(phi));
    s.z = static_cast<float>(nl);
    s.weight = static_cast<float>(nl);
    // pdf of l = D(h) (n.h) / (4 v.h) = D(h) / 4; the sample stands for
    // 1 / (count pdf) of the sphere, read at the level whose texels are that
    // big, a little coarser to blend neighbouring samples.
    const double denom = cos2 * (a2 - 1.0) + 1.0;
    const double d = a2 / (kPi * denom * denom);
    const double sampleAngle = 4.0 / (count * d);
    s.lod = static_cast<float>(std::max(0.0, 0.5 * std::log2(sampleAngle / texelAngle) + kLodBias));
    samples.push_back(s);
  }
  return samples;
}

// D(h) max(n.l, 0) up to the factor a2 / pi, which depends on n.l alone when
// n = v: (n.h)^2 = (1 + n.l) / 2.
struct GgxLobe {
  float half, base;
  explicit GgxLobe(float a2) : half(0.5f * (a2 - 1.0f)), base(1.0f + 0.5f * (a2 - 1.0f)) {}
  float operator()(float nl) const {
    nl = nl > 0.0f ? nl : 0.0f;
    const float q = base + half * nl;
    return nl / (q * q);
  }
};

// One level. With `exact`, every texel of `whole` (the source below the
// threshold at a level fine against the lobe) is summed and normalised by
// its own weights; otherwise the base is importance-sampled. The bright
// excess is summed exactly in both cases.
void PrefilterLevel(const IblSourceCube& base, const IblEmitters& whole, const IblBrightSplit& split, bool exact,
                    const IblRotation& rotation, float roughness, int samples, IblImage& out, int threads) {
  const IblEmitters& excess = split.Excess();
  const int n = out.size;
  const std::vector<LobeSample> lobe = exact ? std::vector<LobeSample>() : LobeSamples(roughness, samples, base.Size(0));
  float lobeWeight = 0.0f;
  for (const LobeSample& s : lobe) lobeWeight += s.weight;
  const double alpha = static_cast<double>(roughness) * roughness;
  const float a2 = static_cast<float>(alpha * alpha);
  const double excessScale = a2 / (kPi * IblLobeNormalisation(alpha));
  const GgxLobe lobeOf(a2);
  // Clusters of the excess act as one only beyond eight lobe half widths,
  // where the lobe is smooth.
  const float cosNear = static_cast<float>(8 * 1.3 * alpha < kPi ? std::cos(8 * 1.3 * alpha) : -2.0);
  ParallelFor(kIblFaceCount * n, threads, [&](int begin, int end) {
    for (int item = begin; item < end; ++item) {
      const int face = item / n, row = item % n;
      for (int c = 0; c < n; ++c) {
        double nd[3];
        IblTexelSourceDirection(rotation, face, c, row, n, nd);
        const float nx = static_cast<float>(nd[0]), ny = static_cast<float>(nd[1]), nz = static_cast<float>(nd[2]);
        float* dst = out.Texel(face, c, row);
        double bright[4] = {};
        if (excess.Count() > 0) IblSumClustered(excess, split.ExcessClusters(), nx, ny, nz, cosNear, lobeOf, bright);
        if (exact) {
          double sum[4] = {};
          IblSumEmitters(whole, nx, ny, nz, lobeOf, sum);
          for (int ch = 0; ch < 3; ++ch) {
            dst[ch] = sum[3] > 0.0 ? static_cast<float>((sum[ch] + bright[ch]) / sum[3]) : 0.0f;
          }
          continue;
        }
        // A tangent frame: any one will do for an isotropic lobe; this one
        // changes smoothly except at the poles.
        double t[3];
        if (std::fabs(nd[1]) < 0.999) {
          t[0] = nd[2];
          t[1] = 0.0;
          t[2] = -nd[0];
        } else {
          t[0] = 0.0;
          t[1] = -nd[2];
          t[2] = nd[1];
        }
        const double tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
        for (double& x : t) x /= tl;
        const double b[3] = {nd[1] * t[2] - nd[2] * t[1], nd[2] * t[0] - nd[0] * t[2], nd[0] * t[1] - nd[1] * t[0]};
        const float tx = static_cast<float>(t[0]), ty = static_cast<float>(t[1]), tz = static_cast<float>(t[2]);
        const float bx = static_cast<float>(b[0]), by = static_cast<float>(b[1]), bz = static_cast<float>(b[2]);
        IblTexel4 sum = {0, 0, 0, 0};
        for (const LobeSample& s : lobe) {
          const float l[3] = {tx * s.x + bx * s.y + nx * s.z, ty * s.x + by * s.y + ny * s.z,
                              tz * s.x + bz * s.y + nz * s.z};
          sum += base.Trilinear(l, s.lod) * s.weight;
        }
        for (int ch = 0; ch < 3; ++ch) {
          dst[ch] = (lobeWeight > 0.0f ? sum[ch] / lobeWeight : 0.0f) + static_cast<float>(bright[ch] * excessScale);
        }
      }
    }
  });
}

// The finest source level the lobe needs: the coarsest whose texels are at
// most a quarter of the lobe's half width (about 1.3 alpha).
int LobeLevel(const IblSourceCube& source, double alpha) {
  const double halfWidth = 1.3 * alpha;
  int level = 0;
  while (level + 1 < source.LevelCount() && (kPi / 2) / source.Size(level + 1) <= 0.25 * halfWidth) ++level;
  return level;
}

}  // namespace

double IblLobeNormalisation(double alpha) {
  // Int over the sphere of a2 mu / (pi q^2), q = 1 + (a2 - 1)(1 + mu) / 2,
  // mu = n.l in (0, 1]: 2 a2 Int mu / q^2 dmu, in closed form.
  const double a2 = alpha * alpha;
  if (std::fabs(a2 - 1.0) < 1e-6) return 1.0;  // D = 1 / pi: the cosine lobe, 2 pi / (2 pi)
  const double A = 2.0 / (a2 - 1.0), B = -(a2 + 1.0) / (a2 - 1.0);
  auto primitive = [&](double q) { return A * (A * std::log(q) - B / q); };
  return 2.0 * a2 * (primitive(a2) - primitive(0.5 * (1.0 + a2)));
}

int IblLevelCount(int size) {
  int levels = 1;
  while (size > 1) {
    size >>= 1;
    ++levels;
  }
  return levels;
}

void IblHammersley(unsigned i, unsigned n, float& x, float& y) {
  unsigned bits = i;
  bits = (bits << 16u) | (bits >> 16u);
  bits = ((bits & 0x55555555u) << 1u) | ((bits & 0xAAAAAAAAu) >> 1u);
  bits = ((bits & 0x33333333u) << 2u) | ((bits & 0xCCCCCCCCu) >> 2u);
  bits = ((bits & 0x0F0F0F0Fu) << 4u) | ((bits & 0xF0F0F0F0u) >> 4u);
  bits = ((bits & 0x00FF00FFu) << 8u) | ((bits & 0xFF00FF00u) >> 8u);
  x = static_cast<float>(static_cast<double>(i) / n);
  y = static_cast<float>(bits * 2.3283064365386963e-10);
}

namespace {

bool IsQuarterTurn(const IblRotation& r) {
  for (double v : r.m) {
    if (v != 0.0 && v != 1.0 && v != -1.0) return false;
  }
  return true;
}

}  // namespace

void IblResampleLevel(const IblSourceCube& source, const IblRotation& rotation, IblImage& out, int threads) {
  const int n = out.size;
  // A source level of the output's size already holds the solid-angle means
  // of its texels; a quarter turn only moves texels, so read it straight.
  if (IsQuarterTurn(rotation)) {
    for (int level = 0; level < source.LevelCount(); ++level) {
      if (source.Size(level) != n || (level > 0 && source.Size(level - 1) != 2 * n)) continue;
      ParallelFor(kIblFaceCount * n, threads, [&](int begin, int end) {
        for (int item = begin; item < end; ++item) {
          const int face = item / n, row = item % n;
          for (int c = 0; c < n; ++c) {
            double d[3];
            IblTexelSourceDirection(rotation, face, c, row, n, d);
            const float df[3] = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
            float u, v;
            const int sf = IblFaceCoordinates(df, u, v);
            const int sc = std::clamp(static_cast<int>((u + 1.0f) * 0.5f * n), 0, n - 1);
            const int sr = std::clamp(static_cast<int>((v + 1.0f) * 0.5f * n), 0, n - 1);
            const float* t = source.Texel(level, sf, sc, sr);
            float* dst = out.Texel(face, c, row);
            for (int ch = 0; ch < 3; ++ch) dst[ch] = t[ch];
          }
        }
      });
      return;
    }
  }
  const int s = source.Size(0);
  const int k = std::max(1, (s + n - 1) / n);  // sub-samples per texel side
  const int m = n * k;                        // the grid the sub-samples lie on
  ParallelFor(kIblFaceCount * n, threads, [&](int begin, int end) {
    for (int item = begin; item < end; ++item) {
      const int face = item / n, row = item % n;
      for (int c = 0; c < n; ++c) {
        double sum[3] = {}, weight = 0.0;
        for (int j = 0; j < k; ++j) {
          const double v = (2.0 * (row * k + j) + 1.0) / m - 1.0;
          for (int i = 0; i < k; ++i) {
            const double u = (2.0 * (c * k + i) + 1.0) / m - 1.0;
            double e[3], d[3];
            IblFaceDirection(face, u, v, e);
            IblRotate(rotation, e, d);
            const float df[3] = {static_cast<float>(d[0]), static_cast<float>(d[1]), static_cast<float>(d[2])};
            float su, sv, rgb[3];
            const int sf = IblFaceCoordinates(df, su, sv);
            source.Bilinear(0, sf, su, sv, rgb);
            // Solid angle of a grid cell, by its centre: du dv / (1 + u^2 + v^2)^1.5.
            const double q = 1.0 + u * u + v * v;
            const double w = 1.0 / (q * std::sqrt(q));
            for (int ch = 0; ch < 3; ++ch) sum[ch] += w * rgb[ch];
            weight += w;
          }
        }
        float* dst = out.Texel(face, c, row);
        for (int ch = 0; ch < 3; ++ch) dst[ch] = static_cast<float>(sum[ch] / weight);
      }
    }
  });
}

bool IblPrefilterSpecular(const IblBrightSplit& split, const IblRotation& rotation, int size, int samples,
                          int threads, std::vector<IblImage>& chain, const std::function<void(int, int)>& progress,
                          double exactBudget) {
  const IblSourceCube& source = split.Source();
  const IblSourceCube& base = split.Base();
  const int levels = IblLevelCount(size);
  chain.clear();
  try {
    chain.resize(levels);
    for (int k = 0; k < levels; ++k) {
      chain[k].size = size >> k;
      chain[k].data.assign(3 * static_cast<std::size_t>(kIblFaceCount) * chain[k].size * chain[k].size, 0.0f);
    }
  } catch (const std::bad_alloc&) {
    chain.clear();
    return false;
  }
  IblResampleLevel(source, rotation, chain[0], threads);
  if (progress) progress(1, levels);
  for (int k = 1; k < levels; ++k) {
    const float roughness = static_cast<float>(k) / (levels - 1);
    const double alpha = static_cast<double>(roughness) * roughness;
    const double texels = static_cast<double>(kIblFaceCount) * chain[k].size * chain[k].size;
    const int level = LobeLevel(source, alpha);
    const bool exact = texels * kIblFaceCount * source.Size(level) * source.Size(level) <= exactBudget;
    IblEmitters whole;
    try {
      if (exact) whole = IblCollectEmitters(base, nullptr, level);
    } catch (const std::bad_alloc&) {
      chain.clear();
      return false;
    }
    PrefilterLevel(base, whole, split, exact, rotation, roughness,
                   samples << std::min(k - 1, kMaxSampleDoublings), chain[k], threads);
    if (progress) progress(k + 1, levels);
  }
  return true;
}

bool IblPrefilterSpecular(const IblSourceCube& source, const IblRotation& rotation, int size, int samples,
                          int threads, std::vector<IblImage>& chain, const std::function<void(int, int)>& progress,
                          double exactBudget) {
  IblBrightSplit split;
  if (!split.Build(source, threads)) return false;
  return IblPrefilterSpecular(split, rotation, size, samples, threads, chain, progress, exactBudget);
}
