// Splitting an environment at a brightness threshold, so that a small bright
// source (a sun) can be summed exactly texel by texel while the rest is
// filtered the usual way: base = min(L, t) per channel at level 0, halved as
// usual; excess = L - base at the finest level that holds at most
// kIblMaxExactTexels bright texels. The threshold t is kIblSunFactor times
// the map's mean. Directions are in the source (unturned) engine frame. Held
// by tests/image/ibl_specular_test.cpp and tests/image/ibl_irradiance_test.cpp.
#pragma once

#include <cstddef>
#include <vector>

#include "image/ibl_source.h"

// Radiance above this many times the map's mean is summed exactly.
constexpr double kIblSunFactor = 16.0;
// At most this many bright texels are summed (a coarser source level is
// taken when a larger bright area has more).
constexpr int kIblMaxExactTexels = 2048;

// Texels as point emitters: unit direction, radiance times solid angle, and
// the solid angle.
struct IblEmitters {
  std::vector<float> x, y, z, r, g, b, area;
  std::size_t Count() const { return x.size(); }
};

// Adds weight(n.l) times each emitter's red, green, blue and solid angle at
// unit normal n to out[0..3], in eight independent lanes so that the loop
// vectorises; the order is fixed, so the bits never depend on the threads.
// [first, last) limits the sum to a range of emitters.
template <class Weight>
void IblSumEmitters(const IblEmitters& e, float nx, float ny, float nz, const Weight& weight, double out[4],
                    std::size_t first = 0, std::size_t last = static_cast<std::size_t>(-1)) {
  constexpr int kLanes = 8;
  float sr[kLanes] = {}, sg[kLanes] = {}, sb[kLanes] = {}, sw[kLanes] = {};
  const std::size_t count = last < e.Count() ? last : e.Count();
  auto add = [&](std::size_t i, int k) {
    const float w = weight(nx * e.x[i] + ny * e.y[i] + nz * e.z[i]);
    sr[k] += w * e.r[i];
    sg[k] += w * e.g[i];
    sb[k] += w * e.b[i];
    sw[k] += w * e.area[i];
  };
  std::size_t i = first;
  for (; i + kLanes <= count; i += kLanes) {
    for (int k = 0; k < kLanes; ++k) add(i + k, k);
  }
  for (int k = 0; i < count; ++i, ++k) add(i, k);
  for (int k = 0; k < kLanes; ++k) out[0] += sr[k], out[1] += sg[k], out[2] += sb[k], out[3] += sw[k];
}

// Every texel of a level of `full`, or with `base` only its texels above
// base, as their excess.
IblEmitters IblCollectEmitters(const IblSourceCube& full, const IblSourceCube* base, int level);

// Emitters gathered into clusters of up to 8 x 8 neighbouring texels (the
// emitters of a cluster are contiguous): seen from far away a cluster acts as
// one emitter at its power-weighted centre. Its kernel then differs from the
// members' by the square of the cluster's angular radius over the distance,
// under 0.4 % beyond 16 radii.
struct IblEmitterCluster {
  float x, y, z;            // unit centre
  double r, g, b, area;     // the members' sums
  float cosFar;             // cos(16 radii): beyond it the cluster acts as one
  std::size_t first, last;  // members
};

// Sums as IblSumEmitters, a cluster at once when the normal is farther than
// both its 16 radii and `cosNear` (the lobe's own reach, so the kernel is
// smooth there).
template <class Weight>
void IblSumClustered(const IblEmitters& e, const std::vector<IblEmitterCluster>& clusters, float nx, float ny,
                     float nz, float cosNear, const Weight& weight, double out[4]) {
  for (const IblEmitterCluster& c : clusters) {
    const float d = nx * c.x + ny * c.y + nz * c.z;
    if (d < c.cosFar && d < cosNear) {
      const double w = weight(d);
      out[0] += w * c.r;
      out[1] += w * c.g;
      out[2] += w * c.b;
      out[3] += w * c.area;
    } else {
      IblSumEmitters(e, nx, ny, nz, weight, out, c.first, c.last);
    }
  }
}

class IblBrightSplit {
 public:
  // `source` must outlive the split. false when memory runs out.
  bool Build(const IblSourceCube& source, int threads);
  const IblSourceCube& Source() const { return *m_source; }
  // The source itself when nothing exceeds the threshold.
  const IblSourceCube& Base() const { return m_split ? m_clamped : *m_source; }
  const IblEmitters& Excess() const { return m_excess; }
  const std::vector<IblEmitterCluster>& ExcessClusters() const { return m_clusters; }

 private:
  const IblSourceCube* m_source = nullptr;
  IblSourceCube m_clamped;
  bool m_split = false;
  IblEmitters m_excess;
  std::vector<IblEmitterCluster> m_clusters;
};
