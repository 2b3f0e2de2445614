// Mip-mapped engine-frame environment cube; conventions in ibl_source.h.
#include "image/ibl_source.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "image/cube_cross_layout.h"
#include "image/float_image.h"
#include "image/ibl_cube_geometry.h"
#include "core/parallel_for.h"

namespace {

// Builds a mip chain of cube faces from an environment cross. Level 0 is copied or resampled from
// the cross, with negative and non-finite values turned to 0, and each further level is an
// area-weighted reduction of the one above. A level's interior must be complete on all faces
// before its borders are filled, since borders read other faces. A clamped copy reuses the
// finished chain and recomputes only what the clamp touched. When an allocation is caught failing,
// the level list is emptied, so no partial chain remains.
float Radiance(float v) { return std::isfinite(v) && v > 0.0f ? v : 0.0f; }

// The cross pixel (continuous) that shows engine direction e.
CrossPixel CrossPixelOfEngine(const double e[3], int faceW, int faceH) {
  double w[3];
  IblViewerFromEngine(e, w);
  return CrossPixelFromDirection(Vec3(static_cast<float>(w[0]), static_cast<float>(w[1]), static_cast<float>(w[2])),
                                 faceW, faceH);
}

// Bilinear value of a cross cell at continuous pixel p, clamped to the cell.
void CellBilinear(const FloatImage& cross, const CrossPixel& p, int faceW, int faceH, float rgb[3]) {
  // Cells that touch in the cross need not touch on the cube, so sampling stays inside its own
  // cell. Pixel centres sit at half integers, hence the 0.5: with cells 4 wide, column 4.2 in cell
  // 1 becomes 3.7 and is clamped to 4.
  const double x0c = p.cell.column * faceW, y0c = p.cell.row * faceH;
  const double x = std::clamp(p.column - 0.5, x0c, x0c + faceW - 1);
  const double y = std::clamp(p.row - 0.5, y0c, y0c + faceH - 1);
  const int xi = std::min(static_cast<int>(x), static_cast<int>(x0c) + faceW - 1);
  const int yi = std::min(static_cast<int>(y), static_cast<int>(y0c) + faceH - 1);
  // On the last column both samples are the same pixel and fx is 0, so nothing is read from the
  // next cell.
  const int xj = std::min(xi + 1, static_cast<int>(x0c) + faceW - 1);
  const int yj = std::min(yi + 1, static_cast<int>(y0c) + faceH - 1);
  const float fx = static_cast<float>(x - xi), fy = static_cast<float>(y - yi);
  const float* a = cross.Pixel(yi, xi);
  const float* b = cross.Pixel(yi, xj);
  const float* c = cross.Pixel(yj, xi);
  const float* d = cross.Pixel(yj, xj);
  for (int k = 0; k < 3; ++k) {
    // Values are cleaned before mixing; a NaN pixel then counts as 0 instead of spoiling its
    // neighbours.
    const float top = Radiance(a[k]) + (Radiance(b[k]) - Radiance(a[k])) * fx;
    const float bottom = Radiance(c[k]) + (Radiance(d[k]) - Radiance(c[k])) * fx;
    rgb[k] = top + (bottom - top) * fy;
  }
}

}  // namespace

// Source texels and area weights of each output texel when n texels become h.
struct IblSourceCube::Span {
  int first = 0;
  int count = 0;
  // Three are enough: with h = (n + 1) / 2 an output texel is at most two source texels wide and
  // so overlaps no more than three.
  double weight[3] = {};
};
std::vector<IblSourceCube::Span> IblSourceCube::Spans(int n, int h) {
  std::vector<Span> spans(h);
  for (int i = 0; i < h; ++i) {
    // Output i covers [lo, hi) in source texels. For n = 5, h = 3, output 1 covers 1.667 to 3.333:
    // texels 1, 2 and 3 with weights 1/3, 1 and 1/3. An even n gives two whole texels each.
    const double lo = static_cast<double>(i) * n / h, hi = static_cast<double>(i + 1) * n / h;
    Span& s = spans[i];
    s.first = static_cast<int>(std::floor(lo));
    for (int j = s.first; j < n && j < hi && s.count < 3; ++j) {
      s.weight[s.count++] = std::min<double>(hi, j + 1) - std::max<double>(lo, j);
    }
  }
  return spans;
}

bool IblSourceCube::Allocate(Level& level, int size, int threads) {
  level.size = size;
  // One border texel on each side, so columns and rows run from -1 to size.
  level.stride = size + 2;
  try {
    level.texels.assign(4 * static_cast<std::size_t>(kIblFaceCount) * level.stride * level.stride, 0.0f);
    // The solid angles depend only on column and row, so one face's table serves all six.
    level.area.resize(static_cast<std::size_t>(size) * size);
  } catch (const std::bad_alloc&) {
    return false;
  }
  IblFaceSolidAngles(size, level.area.data(), threads);
  return true;
}

bool IblSourceCube::Build(const FloatImage& cross, int threads) {
  m_levels.clear();
  m_clamped = 0;
  int faceW = 0, faceH = 0;
  if (!cross.m_rows || !CrossFaceSize(cross.m_width, cross.m_height, faceW, faceH)) return false;
  // Cells that are not square still give square faces, at the longer side's resolution.
  const int size = std::max(faceW, faceH);
  // The count must match the round-up halving in BuildLevelsBelowTop so that the last level is one
  // texel: size 5 gives 4 levels of 5, 3, 2 and 1.
  int levels = 1;
  while ((size - 1) >> (levels - 1) > 0) ++levels;  // ceil(log2(size)) + 1
  try {
    m_levels.resize(levels);
  } catch (const std::bad_alloc&) {
    m_levels.clear();
    return false;
  }
  if (!Allocate(m_levels[0], size, threads)) {
    m_levels.clear();
    return false;
  }
  Level& top = m_levels[0];
  const double inv = 1.0 / size;
  // Every item writes only its own face row, so the threads need no lock.
  ParallelFor(kIblFaceCount * size, threads, [&](int begin, int end) {
    for (int item = begin; item < end; ++item) {
      const int face = item / size, row = item % size;
      const double v = (2.0 * row + 1.0) * inv - 1.0;
      if (faceW == faceH) {
        // The faces coincide with the cross cells: texel (c, row) is the cross
        // pixel p0 + c * dp, found from two texel centres of the row.
        int px[2], py[2];
        // Texel centres fall near pixel centres, so small float errors in the direction do not
        // move the floor to another pixel.
        for (int i = 0; i < 2; ++i) {
          double e[3];
          IblFaceDirection(face, (2.0 * i + 1.0) * inv - 1.0, v, e);
          const CrossPixel p = CrossPixelOfEngine(e, faceW, faceH);
          px[i] = static_cast<int>(std::floor(p.column));
          py[i] = static_cast<int>(std::floor(p.row));
        }
        // With a single texel the second centre lies at u = 2, off the face; its pixel is dropped
        // and the step becomes 0.
        if (size == 1) px[1] = px[0], py[1] = py[0];
        // In floats, three per pixel. It is negative where a face runs against the cross's columns
        // or rows, so it has to be signed.
        const std::ptrdiff_t step = 3 * (static_cast<std::ptrdiff_t>(py[1] - py[0]) * cross.m_width + (px[1] - px[0]));
        const float* src = cross.Pixel(py[0], px[0]);
        for (int c = 0; c < size; ++c, src += step) {
          float* dst = top.At(face, c, row);
          for (int k = 0; k < 3; ++k) dst[k] = Radiance(src[k]);
        }
      } else {
        for (int c = 0; c < size; ++c) {
          double e[3];
          IblFaceDirection(face, (2.0 * c + 1.0) * inv - 1.0, v, e);
          CellBilinear(cross, CrossPixelOfEngine(e, faceW, faceH), faceW, faceH, top.At(face, c, row));
        }
      }
    }
  });
  FillBorders(top, threads);
  return BuildLevelsBelowTop(threads);
}

bool IblSourceCube::BuildLevelsBelowTop(int threads) {
  for (std::size_t l = 1; l < m_levels.size(); ++l) {
    // Rounds up, so an odd size keeps full coverage. Halving reads interior texels only; borders
    // are filled afterwards for whoever samples the level.
    if (!Allocate(m_levels[l], (m_levels[l - 1].size + 1) / 2, threads)) {
      m_levels.clear();
      return false;
    }
    Halve(m_levels[l - 1], m_levels[l], threads);
    FillBorders(m_levels[l], threads);
  }
  return true;
}

bool IblSourceCube::BuildClamped(const IblSourceCube& full, float limit, int threads) {
  // The own levels are dropped before full is read, so full must be another cube.
  m_levels.clear();
  m_clamped = 0;
  if (full.Empty()) return false;
  try {
    m_levels = full.m_levels;
  } catch (const std::bad_alloc&) {
    m_levels.clear();
    return false;
  }
  // Level 0 clamped; the texels it changed are listed per face row and
  // joined in order, so the result never depends on the threads.
  struct Texel {
    int face, c, row;
  };
  Level& top = m_levels[0];
  const int n = top.size;
  // One list per face row: each is touched by a single work item, and joining them by index gives
  // a fixed order.
  std::vector<std::vector<Texel>> rows(static_cast<std::size_t>(kIblFaceCount) * n);
  ParallelFor(kIblFaceCount * n, threads, [&](int begin, int end) {
    for (int item = begin; item < end; ++item) {
      const int face = item / n, row = item % n;
      for (int c = 0; c < n; ++c) {
        float* t = top.At(face, c, row);
        if (!(t[0] > limit || t[1] > limit || t[2] > limit)) continue;
        for (int k = 0; k < 3; ++k) t[k] = std::min(t[k], limit);
        rows[item].push_back({face, c, row});
      }
    }
  });
  std::vector<Texel> changed;
  for (const std::vector<Texel>& r : rows) changed.insert(changed.end(), r.begin(), r.end());
  m_clamped = changed.size();
  // Nothing exceeded the limit, so the copied levels and borders are already right.
  if (changed.empty()) return true;
  FillBorders(top, threads);
  // Below, only the texels over a changed one differ from the full cube's.
  for (std::size_t l = 1; l < m_levels.size() && !changed.empty(); ++l) {
    const Level& from = m_levels[l - 1];
    Level& to = m_levels[l];
    const int h = to.size;
    // The same spans as Halve uses, so a recomputed texel gets the value a full rebuild would give
    // it.
    const std::vector<Span> spans = Spans(from.size, h);
    // The parents of each child index (one, or two where odd sizes split it).
    std::vector<std::vector<int>> parents(from.size);
    for (int i = 0; i < h; ++i) {
      // Going from 5 to 3, child 1 lies under parents 0 and 1, while child 2 lies under parent 1
      // only.
      for (int k = 0; k < spans[i].count; ++k) parents[spans[i].first + k].push_back(i);
    }
    std::vector<char> marked(static_cast<std::size_t>(kIblFaceCount) * h * h, 0);
    std::vector<Texel> next;
    for (const Texel& t : changed) {
      for (int pr : parents[t.row]) {
        for (int pc : parents[t.c]) {
          char& m = marked[(static_cast<std::size_t>(t.face) * h + pr) * h + pc];
          // Several changed children can share a parent; it is listed and recomputed once.
          if (m) continue;
          m = 1;
          next.push_back({t.face, pc, pr});
        }
      }
    }
    for (const Texel& t : next) HalveTexel(from, to, spans, t.face, t.c, t.row);
    // All borders are refreshed, because a changed texel near an edge also shows in a neighbouring
    // face's border.
    FillBorders(to, threads);
    // The texels just recomputed are the changed ones for the next level.
    changed.swap(next);
  }
  return true;
}

// Weights each top-level texel's largest channel by its solid angle and divides by the full
// sphere, 4 pi: a cube of constant value 2 gives 2. An empty cube gives 0.
double IblSourceCube::MeanLargestChannel(int threads) const {
  if (Empty()) return 0.0;
  const Level& top = m_levels[0];
  const int n = top.size;
  const std::vector<double>& area = top.area;
  // One partial sum per face row, added in order: the same for any threads.
  std::vector<double> rows(static_cast<std::size_t>(kIblFaceCount) * n, 0.0);
  ParallelFor(kIblFaceCount * n, threads, [&](int begin, int end) {
    for (int item = begin; item < end; ++item) {
      const int face = item / n, r = item % n;
      double sum = 0.0;
      for (int c = 0; c < n; ++c) {
        const float* t = top.At(face, c, r);
        sum += area[static_cast<std::size_t>(r) * n + c] * std::max({t[0], t[1], t[2]});
      }
      rows[item] = sum;
    }
  });
  // Floating-point sums depend on order, so the row sums are added serially.
  double sum = 0.0;
  for (double r : rows) sum += r;
  return sum / (4.0 * 3.141592653589793);
}

void IblSourceCube::HalveTexel(const Level& from, Level& to, const std::vector<Span>& spans, int face, int c,
                               int row) {
  const int n = from.size;
  const Span& sr = spans[row];
  const Span& sc = spans[c];
  double sum[3] = {}, weight = 0.0;
  for (int i = 0; i < sr.count; ++i) {
    for (int j = 0; j < sc.count; ++j) {
      const int y = sr.first + i, x = sc.first + j;
      // The share of the source texel that this output covers times its solid angle, so texels
      // near a face corner, which span less of the sphere, count less.
      const double w = sr.weight[i] * sc.weight[j] * from.area[static_cast<std::size_t>(y) * n + x];
      const float* t = from.At(face, x, y);
      for (int k = 0; k < 3; ++k) sum[k] += w * t[k];
      weight += w;
    }
  }
  float* dst = to.At(face, c, row);
  // Dividing by the summed weight keeps a constant area constant, whatever the spans.
  for (int k = 0; k < 3; ++k) dst[k] = static_cast<float>(sum[k] / weight);
}

// The target must already be allocated; its size sets the spans, computed once for rows and
// columns alike.
void IblSourceCube::Halve(const Level& from, Level& to, int threads) {
  const int h = to.size;
  const std::vector<Span> spans = Spans(from.size, h);
  ParallelFor(kIblFaceCount * h, threads, [&](int begin, int end) {
    for (int item = begin; item < end; ++item) {
      for (int c = 0; c < h; ++c) HalveTexel(from, to, spans, item / h, c, item % h);
    }
  });
}

// Writes only border texels and reads only interiors, so the faces can be done in parallel and in
// any order.
void IblSourceCube::FillBorders(Level& level, int threads) {
  const int n = level.size;
  const float inv = 1.0f / n;
  // Each border texel is the neighbouring face's bilinear value where the
  // border texel's centre, on this face's plane extended, points.
  ParallelFor(kIblFaceCount, threads, [&](int begin, int end) {
    for (int face = begin; face < end; ++face) {
      for (int r = -1; r <= n; ++r) {
        for (int c = -1; c <= n; ++c) {
          if (r >= 0 && r < n && c >= 0 && c < n) continue;
          float d[3], u, v;
          // For n = 4, column -1 gives u = -1.25, just past the edge, so the direction lands on
          // another face.
          IblFaceDirection(face, (2.0f * c + 1.0f) * inv - 1.0f, (2.0f * r + 1.0f) * inv - 1.0f, d);
          const int other = IblFaceCoordinates(d, u, v);
          // Interior-only bilinear on the other face: its own border may not
          // be filled yet.
          const float x = std::clamp((u + 1.0f) * 0.5f * n - 0.5f, 0.0f, n - 1.0f);
          const float y = std::clamp((v + 1.0f) * 0.5f * n - 0.5f, 0.0f, n - 1.0f);
          // The neighbour indices stop at n - 1, so the last texel is blended with itself and no
          // unfilled border is read.
          const int x0 = std::min(static_cast<int>(x), n - 1), y0 = std::min(static_cast<int>(y), n - 1);
          const int x1 = std::min(x0 + 1, n - 1), y1 = std::min(y0 + 1, n - 1);
          const float fx = x - x0, fy = y - y0;
          const float* a = level.At(other, x0, y0);
          const float* b = level.At(other, x1, y0);
          const float* cc = level.At(other, x0, y1);
          const float* dd = level.At(other, x1, y1);
          float* dst = level.At(face, c, r);
          for (int k = 0; k < 3; ++k) {
            const float t = a[k] + (b[k] - a[k]) * fx;
            const float bt = cc[k] + (dd[k] - cc[k]) * fx;
            dst[k] = t + (bt - t) * fy;
          }
        }
      }
    }
  });
}

// Column and row may be -1 or the level's size to reach the border; level is not checked.
// Rebuilding the cube invalidates the pointer.
const float* IblSourceCube::Texel(int level, int face, int column, int row) const {
  return m_levels[level].At(face, column, row);
}
