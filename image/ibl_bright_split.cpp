// Bright/base split of an environment; conventions in ibl_bright_split.h.
#include "image/ibl_bright_split.h"

#include <cmath>
#include <new>

#include "image/parallel_blocks.h"

namespace {

std::size_t CountExcess(const IblSourceCube& full, const IblSourceCube& base, int level, int threads) {
  const int n = full.Size(level);
  std::vector<std::size_t> rows(static_cast<std::size_t>(kIblFaceCount) * n, 0);
  ParallelForBlocks(kIblFaceCount * n, threads, [&](int begin, int end) {
    for (int item = begin; item < end; ++item) {
      const int face = item / n, row = item % n;
      std::size_t count = 0;
      for (int c = 0; c < n; ++c) {
        const float* a = full.Texel(level, face, c, row);
        const float* b = base.Texel(level, face, c, row);
        count += a[0] > b[0] || a[1] > b[1] || a[2] > b[2];
      }
      rows[item] = count;
    }
  });
  std::size_t count = 0;
  for (std::size_t r : rows) count += r;
  return count;
}

}  // namespace

IblEmitters IblCollectEmitters(const IblSourceCube& full, const IblSourceCube* base, int level) {
  IblEmitters e;
  const int n = full.Size(level);
  static const float kZero[3] = {0.0f, 0.0f, 0.0f};
  for (int face = 0; face < kIblFaceCount; ++face) {
    for (int row = 0; row < n; ++row) {
      for (int c = 0; c < n; ++c) {
        const float* a = full.Texel(level, face, c, row);
        const float* b = base ? base->Texel(level, face, c, row) : kZero;
        const float ex[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
        if (base && !(ex[0] > 0.0f || ex[1] > 0.0f || ex[2] > 0.0f)) continue;
        double d[3];
        IblFaceDirection(face, (2.0 * c + 1.0) / n - 1.0, (2.0 * row + 1.0) / n - 1.0, d);
        const double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
        const double w = full.SolidAngle(level, c, row);
        e.x.push_back(static_cast<float>(d[0] / len));
        e.y.push_back(static_cast<float>(d[1] / len));
        e.z.push_back(static_cast<float>(d[2] / len));
        e.r.push_back(static_cast<float>(ex[0] * w));
        e.g.push_back(static_cast<float>(ex[1] * w));
        e.b.push_back(static_cast<float>(ex[2] * w));
        e.area.push_back(static_cast<float>(w));
      }
    }
  }
  return e;
}

bool IblBrightSplit::Build(const IblSourceCube& source, int threads) {
  m_source = &source;
  m_split = false;
  m_excess = IblEmitters{};
  const float limit = static_cast<float>(kIblSunFactor * source.MeanLargestChannel(threads));
  if (!m_clamped.BuildClamped(source, limit, threads)) return false;
  if (m_clamped.ClampedCount() == 0) return true;  // nothing above the limit
  m_split = true;
  int level = 0;
  while (level + 1 < source.LevelCount() && CountExcess(source, m_clamped, level, threads) > kIblMaxExactTexels) ++level;
  try {
    m_excess = IblCollectEmitters(source, &m_clamped, level);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
