// Bright/base split of an environment; conventions in ibl_bright_split.h.
#include "image/ibl_bright_split.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "core/parallel_for.h"

namespace {

// Counts the texels of one level where at least one channel of full exceeds base. Each work item
// is one row of one face and writes only its own slot, so the tasks need no lock and the total
// does not depend on the thread count.
std::size_t CountExcess(const IblSourceCube& full, const IblSourceCube& base, int level, int threads) {
  const int n = full.Size(level);
  std::vector<std::size_t> rows(static_cast<std::size_t>(kIblFaceCount) * n, 0);
  ParallelFor(kIblFaceCount * n, threads, [&](int begin, int end) {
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

// Orders the emitters of one level (as IblCollectEmitters gives them, face
// by face and row by row) by 8 x 8 blocks of texels, and describes each block.
void Cluster(const IblSourceCube& source, int level, IblEmitters& e, std::vector<IblEmitterCluster>& clusters) {
  const int n = source.Size(level);
  // Rounded up, so a size that is not a multiple of 8 gets a narrower last block: n = 20 gives 3
  // blocks, the last 4 texels wide.
  const int blocks = (n + 7) / 8;
  std::vector<std::size_t> key(e.Count()), order(e.Count());
  for (std::size_t i = 0; i < e.Count(); ++i) {
    float u, v;
    const float d[3] = {e.x[i], e.y[i], e.z[i]};
    const int face = IblFaceCoordinates(d, u, v);
    // Emitters carry no texel index, so column and row are recovered from the direction. A texel
    // centre lands midway between integers (column 5 of 16 has u = -0.3125, giving 5.5), which
    // keeps float rounding from reaching a neighbour.
    const int c = std::clamp(static_cast<int>((u + 1.0f) * 0.5f * n), 0, n - 1);
    const int r = std::clamp(static_cast<int>((v + 1.0f) * 0.5f * n), 0, n - 1);
    // Blocks are numbered by face, then block row, then block column: with n = 16, face 1, row 9,
    // column 5 the key is (1 * 2 + 1) * 2 + 0 = 6.
    key[i] = (static_cast<std::size_t>(face) * blocks + r / 8) * blocks + c / 8;
    order[i] = i;
  }
  // Stable, so members of a block keep their collected order and the float sums over them stay
  // reproducible.
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return key[a] < key[b]; });
  IblEmitters sorted;
  for (std::size_t i : order) {
    sorted.x.push_back(e.x[i]);
    sorted.y.push_back(e.y[i]);
    sorted.z.push_back(e.z[i]);
    sorted.r.push_back(e.r[i]);
    sorted.g.push_back(e.g[i]);
    sorted.b.push_back(e.b[i]);
    sorted.area.push_back(e.area[i]);
  }
  const double texelRadius = 0.75 * 3.141592653589793 / (2 * n);  // half a diagonal, roughly
  // Each run of equal keys becomes one cluster. Keys are indexed by the old position, hence the
  // lookup through order, while sorted already follows the new one.
  for (std::size_t first = 0; first < order.size();) {
    std::size_t last = first;
    while (last < order.size() && key[order[last]] == key[order[first]]) ++last;
    IblEmitterCluster c{};
    double d[3] = {};
    for (std::size_t i = first; i < last; ++i) {
      const double power = static_cast<double>(sorted.r[i]) + sorted.g[i] + sorted.b[i];
      d[0] += power * sorted.x[i];
      d[1] += power * sorted.y[i];
      d[2] += power * sorted.z[i];
      c.r += sorted.r[i];
      c.g += sorted.g[i];
      c.b += sorted.b[i];
      c.area += sorted.area[i];
    }
    double len = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Without a usable weighted direction (zero power, for instance) the first member's direction
    // serves as the centre, avoiding a division by zero.
    if (!(len > 0.0)) {
      d[0] = sorted.x[first], d[1] = sorted.y[first], d[2] = sorted.z[first];
      len = 1.0;
    }
    c.x = static_cast<float>(d[0] / len);
    c.y = static_cast<float>(d[1] / len);
    c.z = static_cast<float>(d[2] / len);
    double radius = 0.0;
    for (std::size_t i = first; i < last; ++i) {
      const double cosine = c.x * sorted.x[i] + c.y * sorted.y[i] + c.z * sorted.z[i];
      // Rounding can push the cosine of two unit vectors just above 1, where acos would give NaN.
      radius = std::max(radius, std::acos(std::min(1.0, cosine)));
    }
    radius += texelRadius;
    // Once 16 radii reach pi no normal is far enough; -2 lies below every cosine, so such a
    // cluster is summed member by member. A radius of 0.1 gives cos(1.6), about -0.03; 0.2 gives
    // -2.
    c.cosFar = static_cast<float>(16.0 * radius < 3.141592653589793 ? std::cos(16.0 * radius) : -2.0);
    c.first = first;
    c.last = last;
    clusters.push_back(c);
    first = last;
  }
  e = std::move(sorted);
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
        // Texel centres on the face's -1 to 1 square: with n = 4, column 0 lies at -0.75.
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
  // Cleared before the early return below, so a rebuild from a source without bright texels keeps
  // no earlier emitters.
  m_excess = IblEmitters{};
  m_clusters.clear();
  const float limit = static_cast<float>(kIblSunFactor * source.MeanLargestChannel(threads));
  if (!m_clamped.BuildClamped(source, limit, threads)) return false;
  if (m_clamped.ClampedCount() == 0) return true;  // nothing above the limit
  m_split = true;
  int level = 0;
  while (level + 1 < source.LevelCount() && CountExcess(source, m_clamped, level, threads) > kIblMaxExactTexels) ++level;
  try {
    m_excess = IblCollectEmitters(source, &m_clamped, level);
    m_clusters.clear();
    // Reorders m_excess itself, so that the first and last of each cluster index into it.
    Cluster(source, level, m_excess, m_clusters);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}
