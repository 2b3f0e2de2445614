// Streaming latlong to cross conversion with an area filter; see
// latlong_stream.h.
#include "image/latlong_stream.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "core/fast_trig.h"
#include "core/parallel_for.h"
#include "image/cube_cross_layout.h"
#include "image/float_image.h"
#include "image/picture_source.h"

namespace {

// Runs are made a chunk of this many columns at a time, region after region.
constexpr int kChunkColumns = 32;
// The runs of one chunk: its side, top and bottom runs.
constexpr int kChunkRuns = 3 * kChunkColumns;
// The largest footprint half height (rows of the reduced picture).
constexpr float kMaxHalfHeight = 6.0f;
// Footprints are worked out this many texels of a run at a time, in loops
// the compiler vectorises.
constexpr int kBatch = 16;
// Source rows are read in bands of about this many bytes.
constexpr std::size_t kBandBytes = std::size_t{1} << 20;
// Box sums take a row's floats four at a time; boxes of up to this many
// vectors (16 pixels) take the vector path.
constexpr int kMaxVectors = 12;
// Floats after the last row of a buffer, so that a box may start at any
// pixel of any row.
constexpr int kRowSlack = 4 * kMaxVectors;
// Rows a footprint may reach back from its last row: 2 kMaxHalfHeight and
// the two part rows at its ends, with a margin.
constexpr int kHistoryRows = 16;
// The most rows one footprint covers (2 kMaxHalfHeight + 2).
constexpr int kMaxFootprintRows = 14;

struct FaceFrame {
  float c[3], r[3], d[3];
  int column, row;
};

// Where each of the eight symmetries of the cube that keep world z (quarter
// turns about z and mirrors through vertical planes) takes a texel of a
// canonical face: the face it lands on, its column and row from the canonical
// texel's (x, y) (source 0 = x, 1 = n - 1 - x, 2 = y, 3 = n - 1 - y), and its
// azimuth u' = sign * u + offset (modulo the width). The symmetries keep
// elevation, so all eight images of a texel share its footprint's rows and
// extents.
struct Image {
  int face = 0;
  int columnFrom = 0, rowFrom = 2;
  float sign = 1.0f, offset = 0.0f;
};
constexpr int kImageCount = 8;

// The canonical regions whose images cover the cube once: the columns left of
// the middle of the +x face (with their images all four side faces), and the
// texels (x, y), y <= x, of the top left quarter of each polar face.
enum class Region { Side, Top, Bottom };

using Float4 = float __attribute__((vector_size(16)));

// The pixel of each float of a box's floats, three floats a pixel; vector v
// holds floats 4v .. 4v + 3, whose channels are (r, g, b, r) for v % 3 == 0,
// (g, b, r, g) for 1 and (b, r, g, b) for 2.
constexpr Float4 kLanePixel[kMaxVectors] = {
    {0, 0, 0, 1},  {1, 1, 2, 2},    {2, 3, 3, 3},    {4, 4, 4, 5},    {5, 5, 6, 6},    {6, 7, 7, 7},
    {8, 8, 8, 9},  {9, 9, 10, 10},  {10, 11, 11, 11}, {12, 12, 12, 13}, {13, 13, 14, 14}, {14, 15, 15, 15},
};

// A horizontal box on a row: from t0 into pixel i0 (0 <= t0 < 1) to t1
// pixels past i0's left edge; `vectors` vectors of floats hold it (0 when it
// wraps around the picture's edges or is wider than kMaxVectors).
struct Box {
  int i0 = 0, vectors = 0;
  float t0 = 0.0f, t1 = 0.0f;
  float u0 = 0.0f, u1 = 0.0f;
};

[[gnu::always_inline]] inline Box MakeBox(float u0, float u1, int width) {
  Box box;
  box.u0 = u0;
  box.u1 = u1;
  box.i0 = static_cast<int>(std::floor(u0));
  const int i1 = static_cast<int>(std::ceil(u1));
  box.t0 = u0 - static_cast<float>(box.i0);
  box.t1 = u1 - static_cast<float>(box.i0);
  const int floats = 3 * (i1 - box.i0);
  if (box.i0 >= 0 && i1 <= width && floats <= 4 * kMaxVectors) box.vectors = (floats + 3) / 4;
  return box;
}

// The rows a footprint covers: row[0] .. row[count - 1], each of weight 1
// but the first and the last, which the footprint only partly covers (a
// single row weighs firstWeight).
struct FootprintRows {
  const float* const* row = nullptr;
  int count = 0;
  float firstWeight = 0.0f, lastWeight = 0.0f;
};

// The weighted sum of a box over a footprint's rows, from each row's pixel
// i0 (its first float at `offset`): each pixel weighs its overlap with the
// box (`weights`, from LaneWeights). The rows are summed down each float
// first, then across with the pixel weights. A float whose pixel lies outside
// the box (weight 0) is masked, so a value there (even an infinity) never
// reaches the sum; a box of fewer vectors than `vectors` reads floats past its
// end, which are masked the same way.
template <int vectors>
[[gnu::always_inline]] inline void SumBoxRows(const FootprintRows& rows, std::ptrdiff_t offset, const Float4* weights,
                                              float* sum) {
  const Float4 zero = {0, 0, 0, 0};
  Float4 column[vectors];
  for (int v = 0; v < vectors; ++v) column[v] = zero;
  for (int r = 0; r < rows.count; ++r) {
    const float* p = rows.row[r] + offset;
    const float w = r == 0 ? rows.firstWeight : r == rows.count - 1 ? rows.lastWeight : 1.0f;
    const Float4 weight = {w, w, w, w};
#pragma GCC unroll 12
    for (int v = 0; v < vectors; ++v) {
      Float4 pixels;
      std::memcpy(&pixels, p + 4 * v, sizeof pixels);
      column[v] += weight * pixels;
    }
  }
  Float4 part[3] = {zero, zero, zero};
#pragma GCC unroll 12
  for (int v = 0; v < vectors; ++v) {
    const Float4 product = weights[v] * column[v];
    part[v % 3] += weights[v] > zero ? product : zero;
  }
  const Float4 a = part[0], b = part[1], c = part[2];
  sum[0] = (a[0] + a[3]) + (b[2] + c[1]);
  sum[1] = (a[1] + b[0]) + (b[3] + c[2]);
  sum[2] = (a[2] + b[1]) + (c[0] + c[3]);
}

// The pixel weights of a box's first `vectors` vectors of floats: each
// pixel's overlap with the box, clamp(t1 - m, 0, 1) less t0 for the first.
template <int vectors>
[[gnu::always_inline]] inline void LaneWeights(float t0, float t1, Float4* weights) {
  const Float4 zero = {0, 0, 0, 0}, one = {1, 1, 1, 1};
#pragma GCC unroll 12
  for (int v = 0; v < vectors; ++v) {
    Float4 w = t1 - kLanePixel[v];
    w = w > zero ? w : zero;
    w = w < one ? w : one;
    if (v == 0) w -= Float4{t0, t0, t0, 0};
    weights[v] = w;
  }
}

// The latest rows of the reduced picture, row r at slot r % rows. Slots
// follow one another in memory, so that a band of rows that does not wrap
// around the end is read into them in one piece.
class RowRing {
 public:
  void Allocate(int rows, std::size_t rowFloats) {
    m_rows = rows;
    m_rowFloats = rowFloats;
    m_floats.assign(rowFloats * static_cast<std::size_t>(rows) + kRowSlack, 0.0f);
  }
  float* At(int row) { return m_floats.data() + m_rowFloats * static_cast<std::size_t>(row % m_rows); }
  const float* At(int row) const {
    return m_floats.data() + m_rowFloats * static_cast<std::size_t>(row % m_rows);
  }
  int Rows() const { return m_rows; }
  std::size_t Bytes() const { return sizeof(float) * m_floats.size(); }
  static std::size_t BytesFor(int rows, std::size_t rowFloats) {
    return sizeof(float) * (rowFloats * static_cast<std::size_t>(rows) + kRowSlack);
  }

 private:
  int m_rows = 1;
  std::size_t m_rowFloats = 0;
  std::vector<float> m_floats;
};

struct Footprint {
  float u, hu, v0, v1;  // azimuth centre and half width, first and last row
};

// A column of a canonical region, walked so that the footprints move down the
// panorama: texels y0, y0 + step, ... (count of them) of column x. Each row
// as it arrives is added into every texel whose footprint it crosses; a texel
// is scaled to its mean at its last row.
struct Run {
  Region region = Region::Side;
  int x = 0;
  int y0 = 0;
  int step = 1;
  int count = 0;
  int done = 0;      // texels before it are finished
  int computed = 0;  // texels before it have their footprints in the window
  std::size_t window = 0;  // its first footprint slot
  // Image k of texel index i of the run lands at pixel[k] + pixelStep[k] * i.
  float* pixel[kImageCount] = {};
  std::ptrdiff_t pixelStep[kImageCount] = {};
  // Side runs: image k's box, the same in every row, its pixel weights (for
  // boxes of up to 3 vectors) and the reciprocal of its width.
  Box box[kImageCount];
  Float4 weights[kImageCount][3];
  float inverseWidth[kImageCount] = {};
  // Images on a mirror line coincide: then only the first of them counts.
  bool mirrorColumn = false;
  // The largest value of each channel among its texels (lanes 0 to 2), from
  // +0 with the rule of FloatImage::ChannelMax (a NaN never counts).
  Float4 max = {0, 0, 0, 0};
};

[[gnu::always_inline]] inline Float4 KeepMax(Float4 max, Float4 texel) { return texel > max ? texel : max; }

// Whether the texel loop may take its AVX2 build (latlong_stream_testing).
std::atomic<bool> g_wideVectors{true};

bool UseAvx2() {
#if defined(__x86_64__) && defined(__GNUC__)
  static const bool has = __builtin_cpu_supports("avx2");
  return has && g_wideVectors.load(std::memory_order_relaxed);
#else
  return false;
#endif
}

class Converter {
 public:
  Converter(int width, int height, int faceSize, FloatImage& cross)
      : m_width(width), m_height(height), m_n(faceSize), m_cross(cross) {
    // Average k rows into one where a texel spans more than about four rows.
    const double rowsPerTexel = 2.0 * height / (3.141592653589793 * faceSize);
    m_k = std::max(1, static_cast<int>(std::ceil(rowsPerTexel / 4.0)));
    m_reducedRows = (height + m_k - 1) / m_k;
    m_reducedHeight = static_cast<double>(height) / m_k;
    m_uScale = static_cast<float>(width / (2.0 * 3.141592653589793));
    m_vScale = static_cast<float>(m_reducedHeight / 3.141592653589793);
    m_halfTexel = 1.0f / static_cast<float>(faceSize);
    for (int f = 0; f < kCrossFaceCount; ++f) {
      const CrossCell cell = CrossFaceCell(f);
      const CrossCellFrame fr = CrossFrameOfCell(cell);
      FaceFrame& out = m_frames[f];
      const Vec3* v[3] = {&fr.centre, &fr.right, &fr.down};
      float* dst[3] = {out.c, out.r, out.d};
      for (int i = 0; i < 3; ++i) {
        dst[i][0] = v[i]->x;
        dst[i][1] = v[i]->y;
        dst[i][2] = v[i]->z;
      }
      out.column = cell.column;
      out.row = cell.row;
    }
    m_texelCentre.resize(static_cast<std::size_t>(faceSize));
    for (int i = 0; i < faceSize; ++i) m_texelCentre[i] = static_cast<float>((2.0 * i + 1.0) / faceSize - 1.0);
    for (Region region : {Region::Side, Region::Top, Region::Bottom}) MakeImages(region);
    MakeRuns();
  }

  int ReductionFactor() const { return m_k; }
  int ReducedRows() const { return m_reducedRows; }
  std::size_t RowFloats() const { return 3 * static_cast<std::size_t>(m_width); }

  // Sums k source rows at a time (rows start .. start + count - 1 of a band)
  // in double across bands and writes each complete one's mean into the
  // ring. Split by columns, so that every sum is formed in row order whatever
  // the thread count. Returns the reduced rows complete after it.
  int ReduceBand(const float* band, int start, int count, RowRing& reduced, int threads) {
    const std::size_t rowFloats = RowFloats();
    ParallelFor(
        m_width, threads,
        [&](int begin, int end) {
          const std::size_t c0 = 3 * static_cast<std::size_t>(begin), c1 = 3 * static_cast<std::size_t>(end);
          double* sums = m_sums.data();
          for (int i = 0; i < count; ++i) {
            const int row = start + i;
            const float* src = band + rowFloats * static_cast<std::size_t>(i);
            if (row % m_k == 0) {
              for (std::size_t c = c0; c < c1; ++c) sums[c] = src[c];
            } else {
              for (std::size_t c = c0; c < c1; ++c) sums[c] += src[c];
            }
            if (row % m_k == m_k - 1 || row == m_height - 1) {
              const int r = row / m_k;
              const double scale = 1.0 / std::min(m_k, m_height - r * m_k);
              float* dst = reduced.At(r);
              for (std::size_t c = c0; c < c1; ++c) dst[c] = static_cast<float>(sums[c] * scale);
            }
          }
        },
        512);
    return start + count == m_height ? m_reducedRows : (start + count) / m_k;
  }

  // Allocates the footprint windows and the row sums; throws bad_alloc.
  void Allocate() {
    if (m_k > 1) m_sums.assign(RowFloats(), 0.0);
    m_footprints.resize(m_runs.size() * m_windowSize);
  }
  std::size_t WorkingBytes() const {
    return sizeof(Footprint) * m_runs.size() * m_windowSize + sizeof(Run) * m_runs.size() +
           (m_k > 1 ? sizeof(double) * RowFloats() : 0);
  }

  // Works out the texels of runs begin .. end - 1 whose footprints end at or
  // above reduced row `available`, each whole from the rows it covers
  // (rows[r - firstRow] is row r); runs are independent. Footprints move down
  // the rows along a run (v0 and v1 grow with the distance from the pole, and
  // runs go away from it or toward it), so a run's texels are finished in
  // order and a run stops at the first whose rows are not all in. Rows before
  // `firstRow` are gone or were never read: a footprint reaching back to them
  // is a fault in the bookkeeping.

  int RunCount() const { return static_cast<int>(m_runs.size()); }
  void FinishTexels(int begin, int end, const float* const* rows, int firstRow, int available) {
#if defined(__x86_64__) && defined(__GNUC__)
    if (UseAvx2()) return FinishTexelsAvx2(begin, end, rows, firstRow, available);
#endif
    FinishTexelsIn(begin, end, rows, firstRow, available);
  }

 private:
#if defined(__x86_64__) && defined(__GNUC__)
  // The texel loop with everything it calls built for AVX2: the same
  // operations in the same order (the loops that vectorise only do in wider
  // lanes what they do in narrower ones; the build has no contraction), so
  // the same bits, in about a fifth less time.
  __attribute__((target("avx2"), flatten)) void FinishTexelsAvx2(int begin, int end, const float* const* rows,
                                                                 int firstRow, int available) {
    FinishTexelsIn(begin, end, rows, firstRow, available);
  }
#endif

  void FinishTexelsIn(int begin, int end, const float* const* rows, int firstRow, int available) {
    const float availableEnd = static_cast<float>(available);
    for (int i = begin; i < end; ++i) {
      Run& run = m_runs[i];
      while (run.done < run.count) {
        const Footprint* fp = Texel(run, run.done);
        if (!fp || fp->v1 > availableEnd) break;
        if (static_cast<int>(fp->v0) < firstRow || std::ceil(fp->v1) - static_cast<int>(fp->v0) > kMaxFootprintRows) {
          m_overflow.store(true, std::memory_order_relaxed);
          break;
        }
        FinishTexel(run, run.done, *fp, rows, firstRow);
        ++run.done;
      }
    }
  }

 public:

  // The cross's channel maxima, as FloatImage::ChannelMax over the whole
  // cross gives them. That starts from the first pixel, which lies in an
  // empty cell and so is +0; from +0 the rule keeps the largest positive
  // value whatever the order, so the runs' maxima may be joined in any.
  std::array<float, 3> ChannelMax() const {
    Float4 best = {m_cross.m_rows[0][0], m_cross.m_rows[0][1], m_cross.m_rows[0][2], 0};
    for (const Run& run : m_runs) best = KeepMax(best, run.max);
    return {best[0], best[1], best[2]};
  }

  // Whether every texel it keeps is finished.
  bool AllDone() const {
    for (const Run& run : m_runs)
      if (run.done != run.count) return false;
    return true;
  }

  // Keeps the texels whose footprints start on reduced rows from .. to - 1
  // (to >= ReducedRows() keeps those below too). Along a run footprints move
  // down the rows, so they are a stretch of each run, found by bisection; the
  // texels of a run are thus shared out whole among readers of consecutive
  // stretches of rows.
  void KeepTexels(int from, int to) {
    for (Run& run : m_runs) {
      const int first = from <= 0 ? 0 : FirstTexelFrom(run, from);
      const int end = to >= m_reducedRows ? run.count : std::max(first, FirstTexelFrom(run, to));
      run.done = run.computed = first;
      run.count = end;
    }
  }

  // How many texels start on each reduced row, from every `stride`-th texel
  // of each run (added into `counts`, ReducedRows() entries).
  void CountTexelsByRow(int stride, std::vector<double>& counts) const {
    for (const Run& run : m_runs) {
      for (int i = 0; i < run.count; i += stride) {
        Footprint fp;
        RunFootprints(run, i, 1, &fp);
        counts[static_cast<std::size_t>(std::clamp(static_cast<int>(fp.v0), 0, m_reducedRows - 1))] +=
            std::min(stride, run.count - i);
      }
    }
  }

  // After the last row every texel is finished; anything else is a fault in
  // the footprint bookkeeping, never to be passed off as a picture.
  bool Finished() const {
    if (m_overflow.load()) return false;
    for (const Run& run : m_runs)
      if (run.done != run.count) return false;
    return true;
  }

 private:
  static int CanonicalFace(Region region) {
    return region == Region::Side ? 0 : (region == Region::Top ? 4 : 5);  // +x, +z, -z
  }

  // The eight images of the canonical face of `region`: each symmetry is a
  // signed permutation of world x and y; the face it lands on is the one whose
  // centre the symmetry takes the canonical centre to, and the image's (a, b)
  // follow from the frames (each is plus or minus a or b).
  void MakeImages(Region region) {
    const FaceFrame& f0 = m_frames[CanonicalFace(region)];
    Image* out = m_images[static_cast<int>(region)];
    int index = 0;
    for (int swap = 0; swap < 2; ++swap) {
      for (int s1 : {1, -1}) {
        for (int s2 : {1, -1}) {
          auto apply = [&](const float* v, float* m) {
            m[0] = static_cast<float>(s1) * v[swap ? 1 : 0];
            m[1] = static_cast<float>(s2) * v[swap ? 0 : 1];
            m[2] = v[2];
          };
          float mc[3], mr[3], md[3];
          apply(f0.c, mc);
          apply(f0.r, mr);
          apply(f0.d, md);
          int face = 0;
          while (face < kCrossFaceCount - 1 && !(m_frames[face].c[0] == mc[0] && m_frames[face].c[1] == mc[1] &&
                                                m_frames[face].c[2] == mc[2])) {
            ++face;
          }
          const FaceFrame& f1 = m_frames[face];
          auto dot = [](const float* p, const float* q) { return p[0] * q[0] + p[1] * q[1] + p[2] * q[2]; };
          // a' = alpha a + beta b (and the same for b').
          auto source = [](float alpha, float beta) {
            return alpha > 0.5f ? 0 : alpha < -0.5f ? 1 : beta > 0.5f ? 2 : 3;
          };
          Image& image = out[index++];
          image.face = face;
          image.columnFrom = source(dot(mr, f1.r), dot(md, f1.r));
          image.rowFrom = source(dot(mr, f1.d), dot(md, f1.d));
          // Azimuth theta' = sign * theta + phi, phi the azimuth of the image
          // of world +x (a multiple of a quarter turn).
          const int sign = swap ? -s1 * s2 : s1 * s2;
          const float ex[3] = {1.0f, 0.0f, 0.0f};
          float mx[3];
          apply(ex, mx);
          const int quarters = mx[0] > 0.5f ? 0 : mx[1] > 0.5f ? 1 : mx[0] < -0.5f ? 2 : 3;
          image.sign = static_cast<float>(sign);
          image.offset = static_cast<float>((1 - sign) * 0.5 * m_width + quarters * 0.25 * m_width);
        }
      }
    }
  }

  // Runs go in chunks of columns, each chunk region after region: a thread's
  // block of runs holds its share of every region (the rows of one band meet
  // only some), and neighbouring runs read neighbouring pixels.
  void MakeRuns() {
    const int n = m_n, half = (n + 1) / 2;
    for (int x0 = 0; x0 < half; x0 += kChunkColumns) {
      const int x1 = std::min(half, x0 + kChunkColumns);
      // Side: every row, downward.
      for (int x = x0; x < x1; ++x) AddRun(Region::Side, x, 0, 1, n);
      // Polar: rows y <= x, so that every step of a run moves the distance
      // from the pole by at least 1 / sqrt(2) texel; the top face outward from
      // the pole, the bottom inward to it.
      for (int x = x0; x < x1; ++x) AddRun(Region::Top, x, x, -1, x + 1);
      for (int x = x0; x < x1; ++x) AddRun(Region::Bottom, x, 0, 1, x + 1);
    }
    // Texels are finished in order, so a run holds the footprints of at most
    // one batch ahead of the next texel.
    m_windowSize = 2 * kBatch;
    m_windowMask = static_cast<int>(m_windowSize) - 1;
    for (std::size_t i = 0; i < m_runs.size(); ++i) m_runs[i].window = i * m_windowSize;
  }

  void AddRun(Region region, int x, int y0, int step, int count) {
    Run run;
    run.region = region;
    run.x = x;
    run.y0 = y0;
    run.step = step;
    run.count = count;
    const Image* images = m_images[static_cast<int>(region)];
    const int n = m_n;
    float* const origin = m_cross.m_rows[0];
    const std::ptrdiff_t crossRow = 3 * static_cast<std::ptrdiff_t>(m_cross.m_width);
    for (int k = 0; k < kImageCount; ++k) {
      const Image& image = images[k];
      const FaceFrame& fr = m_frames[image.face];
      auto at = [&](int i) {
        const int y = y0 + step * i;
        const int from[4] = {x, n - 1 - x, y, n - 1 - y};
        return (static_cast<std::ptrdiff_t>(fr.row) * n + from[image.rowFrom]) * crossRow +
               3 * (static_cast<std::ptrdiff_t>(fr.column) * n + from[image.columnFrom]);
      };
      run.pixel[k] = origin + at(0);
      run.pixelStep[k] = at(1) - at(0);
    }
    run.mirrorColumn = x == n - 1 - x;
    if (region == Region::Side) MakeSideBoxes(run);
    m_runs.push_back(run);
  }

  // The azimuth range of a side column does not depend on the row (the side
  // faces' down axis is vertical): each image's box is worked out once.
  void MakeSideBoxes(Run& run) {
    Footprint fp[kBatch];
    RunFootprints(run, 0, 1, fp);
    for (int k = 0; k < kImageCount; ++k) {
      const float centre = ImageCentre(m_images[static_cast<int>(Region::Side)][k], fp[0].u);
      run.box[k] = MakeBox(centre - fp[0].hu, centre + fp[0].hu, m_width);
      LaneWeights<3>(run.box[k].t0, run.box[k].t1, run.weights[k]);
      run.inverseWidth[k] = 1.0f / (run.box[k].t1 - run.box[k].t0);
    }
  }

  float ImageCentre(const Image& image, float u) const {
    const float width = static_cast<float>(m_width);
    float centre = image.sign * u + image.offset;
    centre -= centre >= width ? width : 0.0f;
    centre -= centre >= width ? width : 0.0f;
    return centre;
  }

  // Footprints of texels first .. first + count - 1 of a run, branch-free so
  // that the loop vectorises.
  void RunFootprints(const Run& run, int first, int count, Footprint* out) const {
    const FaceFrame& fr = m_frames[CanonicalFace(run.region)];
    const float a = m_texelCentre[run.x];
    const float halfWidth = 0.5f * static_cast<float>(m_width);
    const float top = static_cast<float>(m_reducedHeight);
    const float poleHalfHeight = 1.41421356f * m_halfTexel * m_vScale;
    const float ax = fr.c[0] + a * fr.r[0], ay = fr.c[1] + a * fr.r[1], az = fr.c[2] + a * fr.r[2];
    float bs[kBatch], us[kBatch], hus[kBatch], v0s[kBatch], v1s[kBatch];
    for (int i = 0; i < count; ++i) bs[i] = m_texelCentre[run.y0 + run.step * (first + i)];
    for (int i = 0; i < count; ++i) {
      const float b = bs[i];
      const float dx = ax + b * fr.d[0], dy = ay + b * fr.d[1], dz = az + b * fr.d[2];
      const float rho2 = dx * dx + dy * dy;
      const float rho = std::sqrt(rho2);
      const float u = (fast_trig::Atan2(dy, dx) + fast_trig::kPi) * m_uScale;
      const float v = (fast_trig::kHalfPi - fast_trig::Atan2(dz, rho)) * m_vScale;
      // Derivatives of azimuth and elevation along the face's right and down
      // axes; the footprint's half extents are their lengths times half a
      // texel (a box of the texel's area, whichever way it is turned). A
      // texel that holds the pole takes every azimuth and the rows to its
      // corners.
      const bool pole = !(rho2 > 1e-12f * (rho2 + dz * dz));
      const float safeRho = pole ? 1.0f : rho;
      const float invRho = 1.0f / safeRho;
      const float inv = invRho * invRho;
      const float invN2 = 1.0f / (rho2 + dz * dz);
      const float k = dz * invRho;
      const float dua = (dx * fr.r[1] - dy * fr.r[0]) * inv;
      const float dub = (dx * fr.d[1] - dy * fr.d[0]) * inv;
      const float dva = (safeRho * fr.r[2] - k * (dx * fr.r[0] + dy * fr.r[1])) * invN2;
      const float dvb = (safeRho * fr.d[2] - k * (dx * fr.d[0] + dy * fr.d[1])) * invN2;
      float hu = m_halfTexel * m_uScale * std::sqrt(dua * dua + dub * dub);
      float hv = m_halfTexel * m_vScale * std::sqrt(dva * dva + dvb * dvb);
      hu = pole ? halfWidth : hu;
      hv = pole ? poleHalfHeight : hv;
      us[i] = u;
      hus[i] = std::min(std::max(hu, 0.5f), halfWidth);
      hv = std::min(std::max(hv, 0.5f), kMaxHalfHeight);
      v0s[i] = std::max(v - hv, 0.0f);
      v1s[i] = std::min(v + hv, top);
    }
    for (int i = 0; i < count; ++i) out[i] = Footprint{us[i], hus[i], v0s[i], v1s[i]};
  }

  // The first texel of a run whose footprint starts on reduced row `row` or
  // below (count when none does).
  int FirstTexelFrom(const Run& run, int row) const {
    int lo = 0, hi = run.count;
    while (lo < hi) {
      const int mid = lo + (hi - lo) / 2;
      Footprint fp;
      RunFootprints(run, mid, 1, &fp);
      if (static_cast<int>(fp.v0) >= row) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  }

  Footprint& Slot(const Run& run, int i) {
    return m_footprints[run.window + static_cast<std::size_t>(i & m_windowMask)];
  }

  // Footprint of texel i of a run, computed a batch at a time as the rows
  // reach it. The window holds every texel from `done` on.
  const Footprint* Texel(Run& run, int i) {
    if (i >= run.computed) {
      const int room = static_cast<int>(m_windowSize) - (run.computed - run.done);
      const int count = std::min({kBatch, run.count - run.computed, room});
      if (count <= 0) {
        m_overflow.store(true, std::memory_order_relaxed);
        return nullptr;
      }
      Footprint batch[kBatch];
      RunFootprints(run, run.computed, count, batch);
      for (int j = 0; j < count; ++j) Slot(run, run.computed + j) = batch[j];
      run.computed += count;
    }
    return &Slot(run, i);
  }

  // Whether image k of texel i is the same texel as an earlier image (only
  // on a mirror line).
  bool Repeats(const Run& run, int i, int k) const {
    float* p = run.pixel[k] + run.pixelStep[k] * i;
    for (int e = 0; e < k; ++e)
      if (run.pixel[e] + run.pixelStep[e] * i == p) return true;
    return false;
  }

  // Writes a texel and returns the maxima with it. The maxima come from the
  // registers, never read back from the cross: a load behind a store into a
  // line not yet cached would wait for that line.
  [[gnu::always_inline]] static Float4 Store(float* out, const float* sum, float scale, Float4 max) {
    const Float4 texel = Float4{sum[0], sum[1], sum[2], 0} * scale;
    std::memcpy(out, &texel, 3 * sizeof(float));
    return KeepMax(max, texel);
  }

  // Each image of texel i of a run: the mean of its box over the footprint.
  void FinishTexel(Run& run, int i, const Footprint& fp, const float* const* rows, int firstRow) const {
    const int r0 = static_cast<int>(fp.v0), r1 = static_cast<int>(std::ceil(fp.v1));
    FootprintRows covered;
    covered.row = rows + (r0 - firstRow);
    covered.count = r1 - r0;
    covered.firstWeight = std::min(fp.v1, r0 + 1.0f) - fp.v0;
    covered.lastWeight = fp.v1 - std::max(fp.v0, r1 - 1.0f);
    const float height = fp.v1 - fp.v0;
    Float4 max = run.max;
    if (run.region == Region::Side) {
      const float inverseHeight = 1.0f / height;
      for (int k = 0; k < kImageCount; ++k) {
        if (run.mirrorColumn && Repeats(run, i, k)) continue;
        const Box& box = run.box[k];
        float sum[3];
        if (box.vectors > 0 && box.vectors <= 3) {
          SumBoxRows<3>(covered, 3 * static_cast<std::ptrdiff_t>(box.i0), run.weights[k], sum);
        } else {
          SumBox(covered, box, sum);
        }
        max = Store(run.pixel[k] + run.pixelStep[k] * i, sum, run.inverseWidth[k] * inverseHeight, max);
      }
      run.max = max;
      return;
    }
    const Image* images = m_images[static_cast<int>(run.region)];
    const int y = run.y0 + run.step * i;
    const bool mirror = run.mirrorColumn || y == run.x || y == m_n - 1 - y;
    for (int k = 0; k < kImageCount; ++k) {
      if (mirror && Repeats(run, i, k)) continue;
      const float centre = ImageCentre(images[k], fp.u);
      const Box box = MakeBox(centre - fp.hu, centre + fp.hu, m_width);
      float sum[3];
      SumBox(covered, box, sum);
      // The mean: the area is the weights' total.
      const float area = (box.t1 - box.t0) * height;
      max = Store(run.pixel[k] + run.pixelStep[k] * i, sum, area > 0.0f ? 1.0f / area : 0.0f, max);
    }
    run.max = max;
  }

  // Sum of `count` whole pixels of a row from `column` on, wrapping around.
  void AddPixels(const float* row, int column, int count, float* sum) const {
    while (count > 0) {
      column = column >= m_width ? column - m_width : column;
      const int length = std::min(count, m_width - column);
      const float* p = row + 3 * static_cast<std::size_t>(column);
      const Float4 zero = {0, 0, 0, 0};
      Float4 part[3] = {zero, zero, zero};
      int i = 0;
      for (; i + 4 <= length; i += 4, p += 12) {
        for (int v = 0; v < 3; ++v) {
          Float4 pixels;
          std::memcpy(&pixels, p + 4 * v, sizeof pixels);
          part[v] += pixels;
        }
      }
      const Float4 a = part[0], b = part[1], c = part[2];
      sum[0] += (a[0] + a[3]) + (b[2] + c[1]);
      sum[1] += (a[1] + b[0]) + (b[3] + c[2]);
      sum[2] += (a[2] + b[1]) + (c[0] + c[3]);
      for (; i < length; ++i, p += 3) {
        sum[0] += p[0];
        sum[1] += p[1];
        sum[2] += p[2];
      }
      column += length;
      count -= length;
    }
  }

  // The weighted sum of a box's pixels over the footprint's rows. Boxes of
  // up to 3, 6 and 12 vectors share one path each, so that the box widths of
  // neighbouring texels (which differ by a pixel now and then) take the same
  // branch.
  [[gnu::always_inline]] inline void SumBox(const FootprintRows& rows, const Box& box, float* sum) const {
    const std::ptrdiff_t offset = 3 * static_cast<std::ptrdiff_t>(box.i0);
    if (box.vectors > 0 && box.vectors <= 3) {
      Float4 weights[3];
      LaneWeights<3>(box.t0, box.t1, weights);
      return SumBoxRows<3>(rows, offset, weights, sum);
    }
    if (box.vectors > 0 && box.vectors <= 6) {
      Float4 weights[6];
      LaneWeights<6>(box.t0, box.t1, weights);
      return SumBoxRows<6>(rows, offset, weights, sum);
    }
    if (box.vectors > 0) {
      Float4 weights[kMaxVectors];
      LaneWeights<kMaxVectors>(box.t0, box.t1, weights);
      return SumBoxRows<kMaxVectors>(rows, offset, weights, sum);
    }
    for (int c = 0; c < 3; ++c) sum[c] = 0.0f;
    for (int r = 0; r < rows.count; ++r) {
      float rowSum[3];
      SumWideBox(rows.row[r], box, rowSum);
      const float w = r == 0 ? rows.firstWeight : r == rows.count - 1 ? rows.lastWeight : 1.0f;
      for (int c = 0; c < 3; ++c) sum[c] += w * rowSum[c];
    }
  }

  // Wide boxes (toward the poles) and those that wrap around the picture's
  // left and right edges, on one row: the two edge pixels by their overlap,
  // whole pixels between.
  void SumWideBox(const float* row, const Box& box, float* sum) const {
    const int i0 = box.i0, i1 = static_cast<int>(std::ceil(box.u1));
    const int count = std::max(1, i1 - i0);
    const float firstWeight = std::min(box.t1, 1.0f) - box.t0;
    const float lastWeight = count > 1 ? box.u1 - (i1 - 1.0f) : 0.0f;
    const int first = ((i0 % m_width) + m_width) % m_width;
    const int last = ((i1 - 1) % m_width + m_width) % m_width;
    const float* a = row + 3 * static_cast<std::size_t>(first);
    const float* b = row + 3 * static_cast<std::size_t>(last);
    for (int c = 0; c < 3; ++c) sum[c] = firstWeight * a[c] + (count > 1 ? lastWeight * b[c] : 0.0f);
    if (count > 2) AddPixels(row, first + 1, count - 2, sum);
  }

  int m_width, m_height, m_n;
  FloatImage& m_cross;
  int m_k = 1;
  int m_reducedRows = 0;
  double m_reducedHeight = 0;
  float m_uScale = 0, m_vScale = 0, m_halfTexel = 0;
  FaceFrame m_frames[kCrossFaceCount];
  Image m_images[3][kImageCount];
  std::vector<float> m_texelCentre;
  std::vector<Run> m_runs;
  std::size_t m_windowSize = 2 * kBatch;
  int m_windowMask = 2 * kBatch - 1;
  std::vector<Footprint> m_footprints;  // m_windowSize slots a run
  std::vector<double> m_sums;  // the reduced row being summed, when k > 1
  // A window too small (never expected); set by whichever thread meets it.
  std::atomic<bool> m_overflow{false};
};

// One band's work shared among the loop's threads: the read of the next band
// and the chunks of runs. Chunk c is at home on thread c % threads (by its
// worker index), so that a chunk's texels, and the lines of the cross they
// fill, stay with one thread from band to band instead of moving between the
// threads' caches. A thread done with its own chunks takes those left over
// from the others' far ends: chunks leave home only to even out the read.
class BandShares {
 public:
  BandShares(int chunks, int threads)
      : m_chunks(chunks), m_threads(std::max(1, threads)), m_taken(std::make_unique<std::atomic<bool>[]>(chunks)) {}

  int Threads() const { return m_threads; }

  // Before a band: every chunk and, when there is one, the read to be taken.
  void Reset(bool read) {
    m_readTaken.store(!read, std::memory_order_relaxed);
    for (int c = 0; c < m_chunks; ++c) m_taken[c].store(false, std::memory_order_relaxed);
  }

  // Runs `read` once and `chunk(c)` once for every chunk, over all the calls
  // of one band (one a thread, or all of them on one thread).
  template <typename Read, typename Chunk>
  void Work(int worker, Read read, Chunk chunk) {
    const int home = worker % m_threads;
    if (home == 0 && TakeRead()) read();
    for (int c = home; c < m_chunks; c += m_threads)
      if (Take(c)) chunk(c);
    // The reader's own thread may not be in this loop at all.
    if (TakeRead()) read();
    for (int other = 1; other < m_threads; ++other) {
      const int owner = (home + other) % m_threads;
      if (owner >= m_chunks) continue;
      for (int c = owner + (m_chunks - 1 - owner) / m_threads * m_threads; c >= 0; c -= m_threads)
        if (Take(c)) chunk(c);
    }
  }

 private:
  bool TakeRead() { return !m_readTaken.exchange(true, std::memory_order_acq_rel); }
  bool Take(int c) { return !m_taken[c].exchange(true, std::memory_order_acq_rel); }

  int m_chunks, m_threads;
  std::unique_ptr<std::atomic<bool>[]> m_taken;
  std::atomic<bool> m_readTaken{true};
};

CrossStreamResult Failed(FloatImage& cross, const char* failure, std::size_t bytes = 0) {
  cross.Free();
  CrossStreamResult result;
  result.failure = failure;
  result.bytesNeeded = bytes;
  return result;
}

// Stretches of rows, each read and converted by one thread alone: one a
// thread (more cost more in the rows that two stretches both read than they
// save in evening out the threads), at most this many.
constexpr int kMaxSlabs = 16;
// Reduced rows a slab has at least (and four bands): fewer, and the rows it
// reads before and after its own would be much of its work.
constexpr int kMinSlabRows = 64;
// Texels sampled for the slabs' shares of the work: every this many of a run.
constexpr int kSlabSampleStride = 64;

// One reader's rows and the texels they finish, with the buffers they go
// through: the whole picture for a single reader, else a stretch of rows that
// one thread reads and converts by itself, sharing nothing with the others
// but the cross (whose texels it alone writes). Rows read by one thread and
// summed on another would cross between the processors' caches on every band.
struct Slab {
  PictureSource* source = nullptr;
  std::unique_ptr<PictureSource> ownSource;  // the readers after the first
  std::unique_ptr<Converter> converter;
  RowRing ring;
  std::vector<float> bands[2];
  std::vector<const float*> rowTable;
  int firstRow = 0;  // the reduced row its reading starts at
  int endRow = 0;    // the reduced row its reading reaches at least
  int ownFirst = 0, ownEnd = 0;  // the source rows it counts as its progress
  // Whether it stops once its texels are finished; the last slab reads to
  // the picture's end, so that damage anywhere is found.
  bool stopWhenDone = false;
  const char* failure = nullptr;
};

// Reads a slab's rows band after band, reading the next band while the
// texels of the one before are worked out (by `threads` threads, BandShares),
// until its texels are all finished. `onBand(rows)` after each band with the
// source rows read so far; false stops it (another slab failed). False when
// it stops before the end, with slab.failure saying why when the fault is its
// own.
bool ConvertSlab(Slab& slab, int height, int band, int threads, const std::function<bool(int)>& onBand) {
  Converter& converter = *slab.converter;
  if (slab.stopWhenDone && converter.AllDone()) return true;
  PictureSource& source = *slab.source;
  RowRing& ring = slab.ring;
  const int k = converter.ReductionFactor();
  const int chunks = (converter.RunCount() + kChunkRuns - 1) / kChunkRuns;
  BandShares shares(chunks, threads);
  auto failed = [&] {
    slab.failure = source.Failure() ? source.Failure() : "damaged pixel data";
    return false;
  };
  auto readBand = [&](float* into, int count) { return source.ReadRows(into, count, threads) || failed(); };
  // Where the band of source rows from `row` goes.
  auto bandBuffer = [&](int row, int index) { return k == 1 ? ring.At(row) : slab.bands[index].data(); };
  int rowsRead = slab.firstRow * k;  // source rows converted or passed over
  if (rowsRead > 0 && !source.SkipRows(rowsRead)) return failed();
  // Whole bands from the first row (the ring takes a band a slot), the last
  // of the picture alone short.
  auto wholeBands = [&](int rows) {
    const int from = slab.firstRow * k;
    return std::min(height, from + (std::max(rows - from, 0) + band - 1) / band * band);
  };
  int limit = wholeBands(slab.endRow * k);
  int current = 0;
  int reducedDone = slab.firstRow;  // reduced rows in the ring
  int count = std::min(band, limit - rowsRead);
  if (!readBand(bandBuffer(rowsRead, 0), count)) return false;
  while (count > 0) {
    const int first = reducedDone;
    if (k > 1) {
      reducedDone = converter.ReduceBand(slab.bands[current].data(), rowsRead, count, ring, threads);
    } else {
      reducedDone = rowsRead + count;
    }
    rowsRead += count;
    const int nextCount = std::min(band, limit - rowsRead);
    // Finishing texels and reading the next band share one loop: the
    // caller's thread reads while the others take runs (BandShares). A
    // read into the ring takes the slot of the oldest rows; rows before the
    // slab's first were never read.
    const bool texels = reducedDone > first;
    const int oldest = std::max(slab.firstRow, reducedDone + (k == 1 ? nextCount : 0) - ring.Rows());
    for (int r = oldest; r < reducedDone; ++r) slab.rowTable[r - oldest] = ring.At(r);
    bool readOk = true;
    float* next = bandBuffer(rowsRead, 1 - current);
    shares.Reset(nextCount > 0);
    ParallelFor(shares.Threads(), shares.Threads(), [&](int, int) {
      shares.Work(
          ParallelWorkerIndex(), [&] { readOk = readBand(next, nextCount); },
          [&](int chunk) {
            if (!texels) return;
            const int begin = chunk * kChunkRuns;
            converter.FinishTexels(begin, std::min(converter.RunCount(), begin + kChunkRuns), slab.rowTable.data(),
                                   oldest, reducedDone);
          });
    });
    if (!readOk || !onBand(rowsRead)) return false;
    current = 1 - current;
    count = nextCount;
    if (slab.stopWhenDone && converter.AllDone()) break;
    if (count == 0 && rowsRead < height) {
      // A texel reaches past the rows the slab was meant to read: read on.
      limit = wholeBands(rowsRead + 1);
      count = std::min(band, limit - rowsRead);
      if (!readBand(bandBuffer(rowsRead, current), count)) return false;
    }
  }
  return true;
}

// The reduced rows at which the slabs' stretches begin (and, last, the row
// count): each about as many texels as the others.
std::vector<int> SlabSplits(const Converter& converter, int slabs) {
  const int rows = converter.ReducedRows();
  std::vector<double> counts(static_cast<std::size_t>(rows), 0.0);
  converter.CountTexelsByRow(kSlabSampleStride, counts);
  double total = 0;
  for (double c : counts) total += c;
  std::vector<int> splits{0};
  double seen = 0;
  int row = 0;
  for (int s = 1; s < slabs; ++s) {
    const double target = total * s / slabs;
    while (row < rows && seen + counts[static_cast<std::size_t>(row)] <= target) seen += counts[static_cast<std::size_t>(row++)];
    splits.push_back(std::max(row, splits.back()));
  }
  splits.push_back(rows);
  return splits;
}

}  // namespace

CrossStreamResult CrossFromLatLongSource(PictureSource& source, int faceSize, FloatImage& cross, int threads,
                                         const RowProgress& progress) {
  const int width = source.Width(), height = source.Height();
  if (width < 1 || height < 1) return Failed(cross, "the picture is empty");
  if (faceSize < 1 || faceSize > kMaxCrossFaceSize) return Failed(cross, "face size out of range");
  const std::size_t crossBytes = sizeof(float) * 3 * (3 * static_cast<std::size_t>(faceSize)) * (4 * static_cast<std::size_t>(faceSize));
  // Zeroed: the cells that hold no face need no write of their own.
  cross.AllocateZeroed(3 * faceSize, 4 * faceSize);
  if (!cross.m_rows) return Failed(cross, "out of memory", crossBytes);
  const std::size_t rowFloats = 3 * static_cast<std::size_t>(width);
  int bandLimit = static_cast<int>(std::clamp<std::size_t>(kBandBytes / (sizeof(float) * rowFloats), 1, 1 << 20));
  // Whole chunks a band, where that keeps the band within twice its bytes.
  if (const int chunk = source.RowsPerChunk(); chunk > 1 && chunk <= 2 * bandLimit) {
    bandLimit = std::max(chunk, bandLimit - bandLimit % chunk);
  }
  const int band = std::min(bandLimit, height);
  const int threadCount = ResolveThreadCount(threads);
  std::size_t workingBytes = 0, ringBytes = 0;
  int slabCount = 1;
  std::array<float, 3> maxima{};
  try {
    std::vector<Slab> slabs(1);
    slabs[0].source = &source;
    slabs[0].converter = std::make_unique<Converter>(width, height, faceSize, cross);
    const int k = slabs[0].converter->ReductionFactor();
    const int reducedRows = slabs[0].converter->ReducedRows();
    // A slab a thread where the picture can be read by several readers at
    // once and is tall enough; else one reader, its texels shared by all.
    const int slabRows = std::max(kMinSlabRows, 4 * (band + k - 1) / k);
    const int wanted = std::min({threadCount, kMaxSlabs, reducedRows / slabRows});
    for (int s = 1; s < wanted; ++s) {
      std::unique_ptr<PictureSource> other = source.OpenAnother();
      if (!other) break;
      slabs.emplace_back();
      slabs.back().ownSource = std::move(other);
      slabs.back().source = slabs.back().ownSource.get();
    }
    if (slabs.size() < static_cast<std::size_t>(wanted)) slabs.resize(1);
    slabCount = static_cast<int>(slabs.size());
    const std::vector<int> splits = slabCount > 1 ? SlabSplits(*slabs[0].converter, slabCount)
                                                  : std::vector<int>{0, reducedRows};
    // The reduced rows go into a ring that keeps the rows a footprint may
    // reach back to besides those of the rows coming in. Without reduction
    // the source bands are read straight into it, whole bands a slot (the
    // next one while the rows before it are worked on); with it, source
    // bands go into two buffers of their own and the rows they complete into
    // the ring.
    const int ringRows = k == 1 ? band * std::min(2 + (kHistoryRows + band - 1) / band, (height + band - 1) / band)
                                : std::min(kHistoryRows + band / k + 2, reducedRows);
    workingBytes = slabCount * slabs[0].converter->WorkingBytes();
    ringBytes = slabCount * RowRing::BytesFor(ringRows, rowFloats);
    // Each slab is made ready on the thread that converts it.
    auto prepare = [&](int s) {
      Slab& slab = slabs[static_cast<std::size_t>(s)];
      if (!slab.converter) slab.converter = std::make_unique<Converter>(width, height, faceSize, cross);
      Converter& converter = *slab.converter;
      if (slabCount > 1) converter.KeepTexels(splits[s], s + 1 < slabCount ? splits[s + 1] : reducedRows);
      // Rows a footprint may reach back to before its slab's first, and past
      // its last; a slab that reads rows into the ring starts on a band.
      slab.firstRow = std::max(0, splits[s] - kHistoryRows);
      if (k == 1) slab.firstRow -= slab.firstRow % band;
      slab.endRow = s + 1 < slabCount ? std::min(reducedRows, splits[s + 1] + kMaxFootprintRows + 2) : reducedRows;
      slab.ownFirst = std::min(height, splits[s] * k);
      slab.ownEnd = s + 1 < slabCount ? std::min(height, splits[s + 1] * k) : height;
      slab.stopWhenDone = s + 1 < slabCount;
      converter.Allocate();
      if (k > 1) {
        const std::size_t bandFloats = rowFloats * static_cast<std::size_t>(band);
        slab.bands[0].resize(bandFloats);
        slab.bands[1].resize(bandFloats);
      }
      slab.ring.Allocate(ringRows, rowFloats);
      slab.rowTable.resize(static_cast<std::size_t>(slab.ring.Rows()));
    };
    // Progress counts each slab's own rows; the caller's thread reports it.
    std::vector<std::atomic<int>> done(static_cast<std::size_t>(slabCount));
    for (auto& d : done) d.store(0, std::memory_order_relaxed);
    std::atomic<bool> stop{false}, outOfMemory{false};
    int reported = 0;
    auto report = [&] {
      int rows = 0;
      for (int s = 0; s < slabCount; ++s) rows += done[static_cast<std::size_t>(s)].load(std::memory_order_relaxed);
      rows = std::min(rows, height);
      if (rows > reported) {
        reported = rows;
        progress(rows, height);
      }
    };
    const int slabThreads = slabCount > 1 ? 1 : threadCount;
    const std::thread::id callerThread = std::this_thread::get_id();
    ParallelFor(slabCount, std::min(slabCount, threadCount), [&](int begin, int end) {
      for (int s = begin; s < end; ++s) {
        Slab& slab = slabs[static_cast<std::size_t>(s)];
        try {
          prepare(s);
        } catch (const std::bad_alloc&) {
          outOfMemory.store(true);
          stop.store(true);
          continue;
        }
        const bool caller = std::this_thread::get_id() == callerThread;
        const bool ok = ConvertSlab(slab, height, band, slabThreads, [&](int rowsRead) {
          const int own = std::clamp(rowsRead, slab.ownFirst, slab.ownEnd) - slab.ownFirst;
          done[static_cast<std::size_t>(s)].store(own, std::memory_order_relaxed);
          if (progress && caller) report();
          return !stop.load(std::memory_order_relaxed);
        });
        if (!ok) stop.store(true, std::memory_order_relaxed);
        done[static_cast<std::size_t>(s)].store(slab.ownEnd - slab.ownFirst, std::memory_order_relaxed);
      }
    });
    if (outOfMemory.load()) throw std::bad_alloc();
    for (const Slab& slab : slabs) {
      if (slab.failure) return Failed(cross, slab.failure);
    }
    Float4 best = {0, 0, 0, 0};
    for (const Slab& slab : slabs) {
      if (!slab.converter->Finished()) return Failed(cross, "internal error: texels left unfinished");
      const std::array<float, 3> m = slab.converter->ChannelMax();
      best = KeepMax(best, Float4{m[0], m[1], m[2], 0});
    }
    if (progress && reported < height) progress(height, height);
    maxima = {best[0], best[1], best[2]};
  } catch (const std::bad_alloc&) {
    const std::size_t bandBytes = sizeof(float) * rowFloats * static_cast<std::size_t>(band);
    return Failed(cross, "out of memory",
                  crossBytes + workingBytes +
                      std::max(ringBytes, slabCount * sizeof(float) * rowFloats * kHistoryRows) +
                      2 * slabCount * bandBytes);
  }
  CrossStreamResult result;
  result.ok = true;
  result.channelMax = maxima;
  return result;
}

namespace latlong_stream_testing {
void UseWideVectors(bool use) { g_wideVectors.store(use, std::memory_order_relaxed); }
}  // namespace latlong_stream_testing
