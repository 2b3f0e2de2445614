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
template <class Weight>
void IblSumEmitters(const IblEmitters& e, float nx, float ny, float nz, const Weight& weight, double out[4]) {
  constexpr int kLanes = 8;
  float sr[kLanes] = {}, sg[kLanes] = {}, sb[kLanes] = {}, sw[kLanes] = {};
  const std::size_t count = e.Count();
  auto add = [&](std::size_t i, int k) {
    const float w = weight(nx * e.x[i] + ny * e.y[i] + nz * e.z[i]);
    sr[k] += w * e.r[i];
    sg[k] += w * e.g[i];
    sb[k] += w * e.b[i];
    sw[k] += w * e.area[i];
  };
  std::size_t i = 0;
  for (; i + kLanes <= count; i += kLanes) {
    for (int k = 0; k < kLanes; ++k) add(i + k, k);
  }
  for (int k = 0; i < count; ++i, ++k) add(i, k);
  for (int k = 0; k < kLanes; ++k) out[0] += sr[k], out[1] += sg[k], out[2] += sb[k], out[3] += sw[k];
}

// Every texel of a level of `full`, or with `base` only its texels above
// base, as their excess.
IblEmitters IblCollectEmitters(const IblSourceCube& full, const IblSourceCube* base, int level);

class IblBrightSplit {
 public:
  // `source` must outlive the split. false when memory runs out.
  bool Build(const IblSourceCube& source, int threads);
  const IblSourceCube& Source() const { return *m_source; }
  // The source itself when nothing exceeds the threshold.
  const IblSourceCube& Base() const { return m_split ? m_clamped : *m_source; }
  const IblEmitters& Excess() const { return m_excess; }

 private:
  const IblSourceCube* m_source = nullptr;
  IblSourceCube m_clamped;
  bool m_split = false;
  IblEmitters m_excess;
};
