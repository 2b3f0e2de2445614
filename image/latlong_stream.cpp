// Streaming latlong to cross conversion with an area filter; see
// latlong_stream.h.
#include "image/latlong_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "core/fast_trig.h"
#include "core/parallel_for.h"
#include "image/cube_cross_layout.h"
#include "image/float_image.h"
#include "image/picture_source.h"

namespace {

// Reduced rows between two evaluation passes, the largest footprint half
// height (reduced rows) and the ring that holds every row a pending texel can
// still need: the rows of one pass, two half heights and a margin for runs
// whose footprints do not grow strictly monotonically.
constexpr int kPassRows = 12;
constexpr float kMaxHalfHeight = 6.0f;
constexpr int kRingRows = 32;  // a power of two, at least kPassRows + 2 * 6 + 8
constexpr int kRingMask = kRingRows - 1;
static_assert((kRingRows & kRingMask) == 0 && kRingRows >= kPassRows + 2 * 6 + 8);
// Footprints are worked out this many texels of a run at a time, in loops
// the compiler vectorises.
constexpr int kBatch = 16;
// The four faces around the horizon: their texel columns cover fixed azimuth
// ranges, so each row is summed over every such column once, as it arrives,
// and their texels only add up rows.
constexpr int kSideFaceCount = 4;
// Source rows are read in bands of about this many bytes.
constexpr std::size_t kBandBytes = std::size_t{4} << 20;
// Footprints up to this many pixels wide are summed pixel by pixel; wider
// ones (toward the poles) from the row integrals, at a cost that does not grow
// with the width.
constexpr float kDirectWidth = 12.0f;

struct FaceFrame {
  float c[3], r[3], d[3];
  int column, row;
};

struct Footprint {
  float u0, u1, v0, v1;
};

// A column of one face, or half a column of a polar face, walked so that the
// footprints move down the panorama: texels y0, y0 + step, ... (count of them).
struct Run {
  int face = 0;
  int x = 0;
  int y0 = 0;
  int step = 1;
  int count = 0;
  int done = 0;
  // Footprints of texels batchStart .. batchStart + kBatch - 1 (those that
  // exist), valid when batchStart >= 0.
  int batchStart = -1;
  float u0[kBatch] = {}, u1[kBatch] = {}, v0[kBatch] = {}, v1[kBatch] = {};
};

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
    MakeRuns();
    MakeSideColumns();
  }

  int ReductionFactor() const { return m_k; }
  int ReducedRows() const { return m_reducedRows; }
  std::size_t SlotDoubles() const { return 3 * (static_cast<std::size_t>(m_width) + 1); }
  double* Slot(int reducedRow) { return m_ring.data() + SlotDoubles() * static_cast<std::size_t>(reducedRow & kRingMask); }
  float* RowCopy(int reducedRow) {
    return m_rowRing.data() + 3 * static_cast<std::size_t>(m_width) * static_cast<std::size_t>(reducedRow & kRingMask);
  }
  void AllocateRing() {
    m_ring.assign(SlotDoubles() * kRingRows, 0.0);
    m_rowRing.assign(3 * static_cast<std::size_t>(m_width) * kRingRows, 0.0f);
    m_sideSums.assign(SideSlotFloats() * kRingRows, 0.0f);
  }
  static std::size_t RingBytes(int width, int faceSize) {
    return ((sizeof(double) + sizeof(float)) * 3 * (static_cast<std::size_t>(width) + 1) +
            sizeof(float) * 3 * kSideFaceCount * static_cast<std::size_t>(faceSize)) *
           kRingRows;
  }

  // Only rows near enough to a pole for some footprint to be wider than
  // kDirectWidth need their integrals: a texel's azimuth reach grows as
  // 1 / cos(latitude), at most sqrt(2) half texels times uScale / cos there.
  // The latitude is taken at the row's edge nearest the pole, moved by the
  // largest footprint half height, so every row such a texel touches counts.
  bool RowNeedsIntegrals(int reducedRow) const {
    const double nearest = std::min<double>(reducedRow, m_reducedHeight - (reducedRow + 1.0)) - kMaxHalfHeight - 1.0;
    if (nearest <= 0.0) return true;
    const double cosLatitude = std::sin(nearest / m_vScale);  // v / vScale is the angle from the pole
    return 1.41421356 * m_halfTexel * m_uScale > 0.5 * kDirectWidth * cosLatitude;
  }

  // Row integrals of one float row: P[i] = sum of pixels 0..i-1, per channel;
  // the row itself is kept beside them.
  void IntegrateRow(const float* row, int reducedRow) {
    std::memcpy(RowCopy(reducedRow), row, 3 * sizeof(float) * static_cast<std::size_t>(m_width));
    SumSideColumns(row, reducedRow);
    const bool integrals = RowNeedsIntegrals(reducedRow);
    m_hasIntegrals[reducedRow & kRingMask] = integrals;
    if (!integrals) return;
    double* slot = Slot(reducedRow);
    double s0 = 0, s1 = 0, s2 = 0;
    for (int i = 0; i < m_width; ++i) {
      slot[3 * i] = s0;
      slot[3 * i + 1] = s1;
      slot[3 * i + 2] = s2;
      s0 += row[3 * i];
      s1 += row[3 * i + 1];
      s2 += row[3 * i + 2];
    }
    slot[3 * m_width] = s0;
    slot[3 * m_width + 1] = s1;
    slot[3 * m_width + 2] = s2;
  }

  // The same in place over a slot that holds the sums of `rows` source rows.
  void IntegrateSums(int reducedRow, int rows) {
    m_hasIntegrals[reducedRow & kRingMask] = true;
    double* slot = Slot(reducedRow);
    float* copy = RowCopy(reducedRow);
    const double scale = 1.0 / rows;
    double s[3] = {0, 0, 0};
    for (int i = 0; i <= 3 * m_width - 3; i += 3) {
      for (int c = 0; c < 3; ++c) {
        const double v = slot[i + c] * scale;
        copy[i + c] = static_cast<float>(v);
        slot[i + c] = s[c];
        s[c] += v;
      }
    }
    for (int c = 0; c < 3; ++c) slot[3 * m_width + c] = s[c];
    SumSideColumns(copy, reducedRow);
  }

  std::size_t SideSlotFloats() const { return 3 * kSideFaceCount * static_cast<std::size_t>(m_n); }

  // Every side-face column's weighted sum of one row, in the order the
  // pixel-by-pixel box mean takes them.
  void SumSideColumns(const float* row, int reducedRow) {
    float* out = m_sideSums.data() + SideSlotFloats() * static_cast<std::size_t>(reducedRow & kRingMask);
    for (const SideColumn& column : m_sideColumns) {
      float r0 = 0.0f, r1 = 0.0f, r2 = 0.0f;
      const float* wx = m_sideWeights.data() + column.firstWeight;
      const int* offset = m_sideOffsets.data() + column.firstWeight;
      for (int i = 0; i < column.count; ++i) {
        const float* p = row + offset[i];
        r0 += wx[i] * p[0];
        r1 += wx[i] * p[1];
        r2 += wx[i] * p[2];
      }
      out[0] = r0;
      out[1] = r1;
      out[2] = r2;
      out += 3;
    }
  }

  // Evaluating the texels of run i whose footprints lie within the reduced
  // rows read so far (all of them when `last`); runs are independent.
  int RunCount() const { return static_cast<int>(m_runs.size()); }
  void AdvanceRun(int i, int rowsAvailable, bool last) { AdvanceRun(m_runs[i], rowsAvailable, last); }

  void ClearUnusedCells() {
    for (int row = 0; row < m_cross.m_height; ++row) ClearUnusedCellsOfRow(m_cross, m_n, m_n, row);
  }

 private:
  // Runs go in chunks of columns, each chunk face after face: a thread's
  // block of runs holds its share of every face (the rows of one pass meet
  // only some faces), and neighbouring runs read neighbouring pixels.
  void MakeRuns() {
    constexpr int kChunk = 64;
    const int n = m_n, half = n / 2;
    for (int x0 = 0; x0 < n; x0 += kChunk) {
      for (int f = 0; f < kCrossFaceCount; ++f) {
        const FaceFrame& fr = m_frames[f];
        for (int x = x0; x < std::min(n, x0 + kChunk); ++x) {
          if (fr.c[2] > 0.5f) {  // the top face: outward from the pole
            AddRun(f, x, half - 1, -1, half);
            AddRun(f, x, half, 1, n - half);
          } else if (fr.c[2] < -0.5f) {  // the bottom face: inward to the pole
            AddRun(f, x, 0, 1, half);
            AddRun(f, x, n - 1, -1, n - half);
          } else if (fr.d[2] < 0.0f) {  // a side face read upright
            AddRun(f, x, 0, 1, n);
          } else {  // a side face upside down
            AddRun(f, x, n - 1, -1, n);
          }
        }
      }
    }
  }

  // The azimuth range of each column of the side faces, as RunFootprints
  // works it out (there it does not depend on the row: the faces' down axis
  // is vertical), and its pixel weights.
  void MakeSideColumns() {
    int side = 0;
    for (int f = 0; f < kCrossFaceCount; ++f) {
      if (std::fabs(m_frames[f].c[2]) > 0.5f) continue;
      m_sideIndex[f] = side++;
      Run probe;
      probe.face = f;
      probe.count = 1;
      for (int x = 0; x < m_n; ++x) {
        probe.x = x;
        RunFootprints(probe, 0, 1);
        const float u0 = probe.u0[0], u1 = probe.u1[0];
        SideColumn column;
        column.firstWeight = m_sideWeights.size();
        const int i0 = static_cast<int>(std::floor(u0));
        column.count = static_cast<int>(std::ceil(u1)) - i0;
        column.weight = 0.0f;
        for (int i = 0; i < column.count; ++i) {
          const float left = static_cast<float>(i0 + i);
          const float w = std::max(0.0f, std::min(u1, left + 1.0f) - std::max(u0, left));
          int pixel = i0 + i;
          pixel = ((pixel % m_width) + m_width) % m_width;
          m_sideWeights.push_back(w);
          m_sideOffsets.push_back(3 * pixel);
          column.weight += w;
        }
        m_sideColumns.push_back(column);
      }
    }
  }

  // A side-face texel: the column sums of its rows, weighted by the rows'
  // overlap with the footprint.
  void EvaluateSide(const Footprint& fp, int side, int x, int first, int end, float* out) const {
    const std::size_t at = 3 * (static_cast<std::size_t>(side) * m_n + x);
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, rowWeight = 0.0f;
    for (int j = first; j < end; ++j) {
      const float wy = std::min(fp.v1, j + 1.0f) - std::max(fp.v0, static_cast<float>(j));
      if (wy <= 0.0f) continue;
      const float* r = m_sideSums.data() + SideSlotFloats() * static_cast<std::size_t>(j & kRingMask) + at;
      s0 += wy * r[0];
      s1 += wy * r[1];
      s2 += wy * r[2];
      rowWeight += wy;
    }
    const float weight = rowWeight * m_sideColumns[static_cast<std::size_t>(side) * m_n + x].weight;
    const float scale = weight > 0.0f ? 1.0f / weight : 0.0f;
    out[0] = s0 * scale;
    out[1] = s1 * scale;
    out[2] = s2 * scale;
  }

  void Prefetch(const Run& run, int i) const {
    const int column = static_cast<int>(run.u0[i]);
    if (column < 0 || column >= m_width || run.u1[i] - run.u0[i] > kDirectWidth) return;
    for (int j = static_cast<int>(run.v0[i]); j < static_cast<int>(std::ceil(run.v1[i])); ++j) {
      const float* p = m_rowRing.data() + 3 * (static_cast<std::size_t>(m_width) * static_cast<std::size_t>(j & kRingMask) +
                                              static_cast<std::size_t>(column));
      __builtin_prefetch(p);
      __builtin_prefetch(p + 16);
    }
  }

  void AddRun(int face, int x, int y0, int step, int count) {
    Run run;
    run.face = face;
    run.x = x;
    run.y0 = y0;
    run.step = step;
    run.count = count;
    m_runs.push_back(run);
  }

  // Footprints of texels first .. first + count - 1 of a run, branch-free so
  // that the loop vectorises.
  void RunFootprints(Run& run, int first, int count) const {
    const FaceFrame& fr = m_frames[run.face];
    const float a = m_texelCentre[run.x];
    const float halfWidth = 0.5f * static_cast<float>(m_width);
    const float top = static_cast<float>(m_reducedHeight);
    const float poleHalfHeight = 1.41421356f * m_halfTexel * m_vScale;
    const float ax = fr.c[0] + a * fr.r[0], ay = fr.c[1] + a * fr.r[1], az = fr.c[2] + a * fr.r[2];
    float bs[kBatch];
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
      hu = std::min(std::max(hu, 0.5f), halfWidth);
      hv = std::min(std::max(hv, 0.5f), kMaxHalfHeight);
      run.u0[i] = u - hu;
      run.u1[i] = u + hu;
      run.v0[i] = std::max(v - hv, 0.0f);
      run.v1[i] = std::min(v + hv, top);
    }
  }

  // Integral of a row from 0 to u (any u within one turn of [0, width]): the
  // row integrals interpolated linearly, plus whole turns.
  void RowIntegral(const double* slot, double u, double out[3]) const {
    const double w = m_width;
    double turns = 0.0;
    if (u < 0.0) {
      u += w;
      turns = -1.0;
    } else if (u > w) {
      u -= w;
      turns = 1.0;
    }
    int i = static_cast<int>(u);
    if (i >= m_width) i = m_width - 1;
    if (i < 0) i = 0;
    const double f = u - i;
    const double* p = slot + 3 * static_cast<std::size_t>(i);
    for (int c = 0; c < 3; ++c) out[c] = p[c] + f * (p[c + 3] - p[c]) + turns * slot[3 * m_width + c];
  }

  void EvaluateTexel(const Footprint& fp, int rowsAvailable, float* out) const {
    int first = static_cast<int>(fp.v0);
    int end = static_cast<int>(std::ceil(fp.v1));
    // Never a row that has left the ring or has not arrived (the footprint
    // bounds keep within both; this only guards against rounding).
    first = std::max(first, rowsAvailable - kRingRows + 1);
    end = std::min(end, rowsAvailable);
    if (fp.u1 - fp.u0 <= kDirectWidth) {
      EvaluateNarrow(fp, first, end, out);
      return;
    }
    for (int j = first; j < end; ++j) {
      if (!m_hasIntegrals[j & kRingMask]) {
        EvaluateWide(fp, first, end, out);
        return;
      }
    }
    double sum[3] = {0, 0, 0};
    double weight = 0.0;
    for (int j = first; j < end; ++j) {
      const double top = std::max<double>(fp.v0, j);
      const double bottom = std::min<double>(fp.v1, j + 1.0);
      const double wy = bottom - top;
      if (wy <= 0.0) continue;
      const double* slot = m_ring.data() + SlotDoubles() * static_cast<std::size_t>(j & kRingMask);
      double s0[3], s1[3];
      RowIntegral(slot, fp.u0, s0);
      RowIntegral(slot, fp.u1, s1);
      for (int c = 0; c < 3; ++c) sum[c] += wy * (s1[c] - s0[c]);
      weight += wy;
    }
    const double area = weight * (static_cast<double>(fp.u1) - fp.u0);
    for (int c = 0; c < 3; ++c) out[c] = area > 0.0 ? static_cast<float>(sum[c] / area) : 0.0f;
  }

  // The same as EvaluateNarrow for any width, for a wide footprint on rows
  // without integrals (which RowNeedsIntegrals is meant to rule out).
  void EvaluateWide(const Footprint& fp, int first, int end, float* out) const {
    const int i0 = static_cast<int>(std::floor(fp.u0));
    const int i1 = static_cast<int>(std::ceil(fp.u1));
    double s[3] = {0, 0, 0}, weight = 0;
    for (int j = first; j < end; ++j) {
      const float wy = std::min(fp.v1, j + 1.0f) - std::max(fp.v0, static_cast<float>(j));
      if (wy <= 0.0f) continue;
      const float* row = m_rowRing.data() + 3 * static_cast<std::size_t>(m_width) * static_cast<std::size_t>(j & kRingMask);
      for (int i = i0; i < i1; ++i) {
        const float w = wy * std::max(0.0f, std::min(fp.u1, i + 1.0f) - std::max(fp.u0, static_cast<float>(i)));
        const int column = ((i % m_width) + m_width) % m_width;
        for (int c = 0; c < 3; ++c) s[c] += w * row[3 * column + c];
        weight += w;
      }
    }
    for (int c = 0; c < 3; ++c) out[c] = weight > 0 ? static_cast<float>(s[c] / weight) : 0.0f;
  }

  // The box mean pixel by pixel, each weighted by its overlap. The column
  // weights are the same in every row: worked out once.
  void EvaluateNarrow(const Footprint& fp, int first, int end, float* out) const {
    const int i0 = static_cast<int>(std::floor(fp.u0));
    const int count = std::min(static_cast<int>(std::ceil(fp.u1)) - i0, static_cast<int>(kDirectWidth) + 2);
    float wx[static_cast<int>(kDirectWidth) + 2];
    int offset[static_cast<int>(kDirectWidth) + 2];
    float columnWeight = 0.0f;
    for (int i = 0; i < count; ++i) {
      const float left = static_cast<float>(i0 + i);
      wx[i] = std::max(0.0f, std::min(fp.u1, left + 1.0f) - std::max(fp.u0, left));
      int column = i0 + i;
      column += column < 0 ? m_width : 0;
      column -= column >= m_width ? m_width : 0;
      offset[i] = 3 * column;
      columnWeight += wx[i];
    }
    float s0 = 0.0f, s1 = 0.0f, s2 = 0.0f, rowWeight = 0.0f;
    for (int j = first; j < end; ++j) {
      const float wy = std::min(fp.v1, j + 1.0f) - std::max(fp.v0, static_cast<float>(j));
      if (wy <= 0.0f) continue;
      const float* row = m_rowRing.data() + 3 * static_cast<std::size_t>(m_width) * static_cast<std::size_t>(j & kRingMask);
      float r0 = 0.0f, r1 = 0.0f, r2 = 0.0f;
      for (int i = 0; i < count; ++i) {
        const float* p = row + offset[i];
        r0 += wx[i] * p[0];
        r1 += wx[i] * p[1];
        r2 += wx[i] * p[2];
      }
      s0 += wy * r0;
      s1 += wy * r1;
      s2 += wy * r2;
      rowWeight += wy;
    }
    const float weight = rowWeight * columnWeight;
    const float scale = weight > 0.0f ? 1.0f / weight : 0.0f;
    out[0] = s0 * scale;
    out[1] = s1 * scale;
    out[2] = s2 * scale;
  }

  void AdvanceRun(Run& run, int rowsAvailable, bool last) {
    const FaceFrame& fr = m_frames[run.face];
    const float ready = static_cast<float>(rowsAvailable);
    while (run.done < run.count) {
      if (run.batchStart < 0 || run.done >= run.batchStart + kBatch) {
        run.batchStart = run.done;
        RunFootprints(run, run.done, std::min(kBatch, run.count - run.done));
      }
      const int i = run.done - run.batchStart;
      const Footprint fp{run.u0[i], run.u1[i], run.v0[i], run.v1[i]};
      if (!last && fp.v1 > ready) return;
      const int y = run.y0 + run.step * run.done;
      float* out = m_cross.Pixel(fr.row * m_n + y, fr.column * m_n + run.x);
      const int side = m_sideIndex[run.face];
      if (side >= 0) {
        const int first = std::max(static_cast<int>(fp.v0), rowsAvailable - kRingRows + 1);
        const int end = std::min(static_cast<int>(std::ceil(fp.v1)), rowsAvailable);
        EvaluateSide(fp, side, run.x, first, end, out);
      } else {
        // Polar texels wander across the rows; the pixels of the texel after
        // next are asked for early so that their fetch overlaps this work.
        const int ahead = i + 2;
        if (ahead < kBatch && run.batchStart + ahead < run.count && run.v1[ahead] <= ready) Prefetch(run, ahead);
        EvaluateTexel(fp, rowsAvailable, out);
      }
      ++run.done;
    }
  }

  int m_width, m_height, m_n;
  FloatImage& m_cross;
  int m_k = 1;
  int m_reducedRows = 0;
  double m_reducedHeight = 0;
  float m_uScale = 0, m_vScale = 0, m_halfTexel = 0;
  FaceFrame m_frames[kCrossFaceCount];
  std::vector<float> m_texelCentre;
  std::vector<Run> m_runs;
  std::vector<double> m_ring;
  std::vector<float> m_rowRing;
  bool m_hasIntegrals[kRingRows] = {};
  struct SideColumn {
    std::size_t firstWeight = 0;
    int count = 0;
    float weight = 0.0f;
  };
  int m_sideIndex[kCrossFaceCount] = {-1, -1, -1, -1, -1, -1};
  std::vector<SideColumn> m_sideColumns;  // side face by side face, column by column
  std::vector<float> m_sideWeights;
  std::vector<int> m_sideOffsets;
  std::vector<float> m_sideSums;  // kRingRows slots of SideSlotFloats()
};

CrossStreamResult Failed(FloatImage& cross, const char* failure, std::size_t bytes = 0) {
  cross.Free();
  CrossStreamResult result;
  result.failure = failure;
  result.bytesNeeded = bytes;
  return result;
}

}  // namespace

CrossStreamResult CrossFromLatLongSource(PictureSource& source, int faceSize, FloatImage& cross, int threads,
                                         const RowProgress& progress) {
  const int width = source.Width(), height = source.Height();
  if (width < 1 || height < 1) return Failed(cross, "the picture is empty");
  if (faceSize < 1 || faceSize > kMaxCrossFaceSize) return Failed(cross, "face size out of range");
  const std::size_t crossBytes = sizeof(float) * 3 * (3 * static_cast<std::size_t>(faceSize)) * (4 * static_cast<std::size_t>(faceSize));
  cross.Allocate(3 * faceSize, 4 * faceSize);
  if (!cross.m_rows) return Failed(cross, "out of memory", crossBytes);
  const std::size_t rowFloats = 3 * static_cast<std::size_t>(width);
  try {
    Converter converter(width, height, faceSize, cross);
    converter.AllocateRing();
    converter.ClearUnusedCells();
    const int k = converter.ReductionFactor();
    const int bandLimit = static_cast<int>(std::clamp<std::size_t>(kBandBytes / (sizeof(float) * rowFloats), 1, 1 << 20));
    // Bands never cross a pass boundary, so the ring never takes more rows
    // than a pass; the sizes follow from the row alone, which lets the next
    // band be read ahead while this one is converted.
    const int passSourceRows = kPassRows * k;
    auto bandRows = [&](int start) {
      const int boundary = std::min(height, (start / passSourceRows + 1) * passSourceRows);
      return std::min(bandLimit, boundary - start);
    };
    const std::size_t bandFloats = rowFloats * static_cast<std::size_t>(std::min(bandLimit, passSourceRows));
    std::vector<float> bands[2] = {std::vector<float>(bandFloats), std::vector<float>(bandFloats)};
    const char* readFailure = nullptr;
    auto readBand = [&](float* into, int count) {
      if (source.ReadRows(into, count, threads)) return true;
      readFailure = source.Failure() ? source.Failure() : "damaged pixel data";
      return false;
    };
    int current = 0;
    int rowsRead = 0;       // source rows converted
    int reducedDone = 0;    // reduced rows integrated
    int passedAt = 0;       // reduced rows at the last pass
    int count = bandRows(0);
    if (!readBand(bands[0].data(), count)) return Failed(cross, readFailure);
    while (rowsRead < height) {
      const float* band = bands[current].data();
      if (k == 1) {
        ParallelFor(count, threads, [&](int begin, int end) {
          for (int i = begin; i < end; ++i) converter.IntegrateRow(band + rowFloats * i, rowsRead + i);
        });
        reducedDone = rowsRead + count;
      } else {
        // Sum the rows of each reduced row, split by columns so that every
        // sum is formed in row order whatever the thread count.
        ParallelFor(width, threads, [&](int begin, int end) {
          for (int i = 0; i < count; ++i) {
            const int row = rowsRead + i;
            double* slot = converter.Slot(row / k);
            const float* src = band + rowFloats * i;
            if (row % k == 0) {
              for (int c = 3 * begin; c < 3 * end; ++c) slot[c] = src[c];
            } else {
              for (int c = 3 * begin; c < 3 * end; ++c) slot[c] += src[c];
            }
          }
        });
        const int complete = (rowsRead + count == height) ? converter.ReducedRows() : (rowsRead + count) / k;
        const int first = reducedDone;
        ParallelFor(complete - first, threads, [&](int begin, int end) {
          for (int r = first + begin; r < first + end; ++r) converter.IntegrateSums(r, std::min(k, height - r * k));
        });
        reducedDone = complete;
      }
      rowsRead += count;
      const bool last = rowsRead == height;
      const bool pass = last || reducedDone - passedAt >= kPassRows;
      const int nextCount = last ? 0 : bandRows(rowsRead);
      // The pass over the runs and the read of the next band share one loop:
      // item 0 reads (while the other threads take runs), items 1.. are runs.
      const int reads = nextCount > 0 ? 1 : 0;
      const int runs = pass ? converter.RunCount() : 0;
      bool readOk = true;
      float* next = bands[1 - current].data();
      ParallelFor(reads + runs, threads, [&](int begin, int end) {
        for (int item = begin; item < end; ++item) {
          if (item < reads) {
            readOk = readBand(next, nextCount);
          } else {
            converter.AdvanceRun(item - reads, reducedDone, last);
          }
        }
      });
      if (pass) passedAt = reducedDone;
      if (progress) progress(rowsRead, height);
      if (!readOk) return Failed(cross, readFailure);
      current = 1 - current;
      count = nextCount;
    }
  } catch (const std::bad_alloc&) {
    return Failed(cross, "out of memory",
                  crossBytes + Converter::RingBytes(width, faceSize) + sizeof(float) * rowFloats * kPassRows);
  }
  CrossStreamResult result;
  result.ok = true;
  return result;
}
