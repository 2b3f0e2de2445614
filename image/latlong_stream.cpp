// Streaming latlong to cross conversion with an area filter; see
// latlong_stream.h.
#include "image/latlong_stream.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "camera/fast_trig.h"
#include "image/cube_cross_layout.h"
#include "image/float_image.h"
#include "image/parallel_blocks.h"
#include "image/picture_source.h"

namespace {

// Reduced rows between two evaluation passes, the largest footprint half
// height (reduced rows) and the ring that holds every row a pending texel can
// still need: the rows of one pass, two half heights and a margin for runs
// whose footprints do not grow strictly monotonically.
constexpr int kPassRows = 16;
constexpr float kMaxHalfHeight = 6.0f;
constexpr int kRingRows = kPassRows + 2 * 6 + 8;
// Source rows are read in bands of about this many bytes.
constexpr std::size_t kBandBytes = std::size_t{4} << 20;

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
  int face;
  int x;
  int y0;
  int step;
  int count;
  int done = 0;
  bool cached = false;  // `next` holds the footprint of texel `done`
  Footprint next{};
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
  }

  int ReductionFactor() const { return m_k; }
  int ReducedRows() const { return m_reducedRows; }
  std::size_t SlotDoubles() const { return 3 * (static_cast<std::size_t>(m_width) + 1); }
  double* Slot(int reducedRow) { return m_ring.data() + SlotDoubles() * static_cast<std::size_t>(reducedRow % kRingRows); }
  void AllocateRing() { m_ring.assign(SlotDoubles() * kRingRows, 0.0); }
  static std::size_t RingBytes(int width) { return sizeof(double) * 3 * (static_cast<std::size_t>(width) + 1) * kRingRows; }

  // Row integrals of one float row: P[i] = sum of pixels 0..i-1, per channel.
  void IntegrateRow(const float* row, double* slot) const {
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
  void IntegrateSums(double* slot, int rows) const {
    const double scale = 1.0 / rows;
    double s[3] = {0, 0, 0};
    for (int i = 0; i <= 3 * m_width - 3; i += 3) {
      for (int c = 0; c < 3; ++c) {
        const double v = slot[i + c] * scale;
        slot[i + c] = s[c];
        s[c] += v;
      }
    }
    for (int c = 0; c < 3; ++c) slot[3 * m_width + c] = s[c];
  }

  // Evaluates every texel whose footprint lies within the reduced rows read
  // so far (all of them when `last`).
  void Pass(int rowsAvailable, bool last, int threads) {
    ParallelForBlocks(static_cast<int>(m_runs.size()), threads, [&](int begin, int end) {
      for (int i = begin; i < end; ++i) AdvanceRun(m_runs[i], rowsAvailable, last);
    });
  }

  void ClearUnusedCells() {
    for (int row = 0; row < m_cross.m_height; ++row) ClearUnusedCellsOfRow(m_cross, m_n, m_n, row);
  }

 private:
  void MakeRuns() {
    // Column-major over all faces: the rows of one pass meet only some faces,
    // and every block of runs a thread takes should hold its share of them.
    const int n = m_n, half = n / 2;
    for (int x = 0; x < n; ++x) {
      for (int f = 0; f < kCrossFaceCount; ++f) {
        const FaceFrame& fr = m_frames[f];
        if (fr.c[2] > 0.5f) {  // the top face: outward from the pole
          m_runs.push_back(Run{f, x, half - 1, -1, half});
          m_runs.push_back(Run{f, x, half, 1, n - half});
        } else if (fr.c[2] < -0.5f) {  // the bottom face: inward to the pole
          m_runs.push_back(Run{f, x, 0, 1, half});
          m_runs.push_back(Run{f, x, n - 1, -1, n - half});
        } else if (fr.d[2] < 0.0f) {  // a side face read upright
          m_runs.push_back(Run{f, x, 0, 1, n});
        } else {  // a side face upside down
          m_runs.push_back(Run{f, x, n - 1, -1, n});
        }
      }
    }
  }

  Footprint TexelFootprint(const FaceFrame& fr, int x, int y) const {
    const float a = m_texelCentre[x], b = m_texelCentre[y];
    const float dx = fr.c[0] + a * fr.r[0] + b * fr.d[0];
    const float dy = fr.c[1] + a * fr.r[1] + b * fr.d[1];
    const float dz = fr.c[2] + a * fr.r[2] + b * fr.d[2];
    const float rho2 = dx * dx + dy * dy;
    const float rho = std::sqrt(rho2);
    const float n2 = rho2 + dz * dz;
    const float u = (fast_trig::Atan2(dy, dx) + fast_trig::kPi) * m_uScale;
    const float v = (fast_trig::kHalfPi - fast_trig::Atan2(dz, rho)) * m_vScale;
    float hu, hv;
    if (rho2 > 1e-12f * n2) {
      // Derivatives of azimuth and elevation along the face's right and down
      // axes; the footprint's half extents are their lengths times half a
      // texel (a box of the texel's area, whichever way it is turned).
      const float inv = 1.0f / rho2;
      const float dua = (dx * fr.r[1] - dy * fr.r[0]) * inv;
      const float dub = (dx * fr.d[1] - dy * fr.d[0]) * inv;
      const float k = dz / rho;
      const float dva = (rho * fr.r[2] - k * (dx * fr.r[0] + dy * fr.r[1])) / n2;
      const float dvb = (rho * fr.d[2] - k * (dx * fr.d[0] + dy * fr.d[1])) / n2;
      hu = m_halfTexel * m_uScale * std::sqrt(dua * dua + dub * dub);
      hv = m_halfTexel * m_vScale * std::sqrt(dva * dva + dvb * dvb);
    } else {
      // The texel holds the pole: every azimuth, and the rows to its corners.
      hu = 0.5f * static_cast<float>(m_width);
      hv = 1.41421356f * m_halfTexel * m_vScale;
    }
    hu = std::clamp(hu, 0.5f, 0.5f * static_cast<float>(m_width));
    hv = std::clamp(hv, 0.5f, kMaxHalfHeight);
    const float top = static_cast<float>(m_reducedHeight);
    return Footprint{u - hu, u + hu, std::max(v - hv, 0.0f), std::min(v + hv, top)};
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
    double sum[3] = {0, 0, 0};
    double weight = 0.0;
    for (int j = first; j < end; ++j) {
      const double top = std::max<double>(fp.v0, j);
      const double bottom = std::min<double>(fp.v1, j + 1.0);
      const double wy = bottom - top;
      if (wy <= 0.0) continue;
      const double* slot = m_ring.data() + SlotDoubles() * static_cast<std::size_t>(j % kRingRows);
      double s0[3], s1[3];
      RowIntegral(slot, fp.u0, s0);
      RowIntegral(slot, fp.u1, s1);
      for (int c = 0; c < 3; ++c) sum[c] += wy * (s1[c] - s0[c]);
      weight += wy;
    }
    const double area = weight * (static_cast<double>(fp.u1) - fp.u0);
    for (int c = 0; c < 3; ++c) out[c] = area > 0.0 ? static_cast<float>(sum[c] / area) : 0.0f;
  }

  void AdvanceRun(Run& run, int rowsAvailable, bool last) {
    const FaceFrame& fr = m_frames[run.face];
    const float ready = static_cast<float>(rowsAvailable);
    while (run.done < run.count) {
      const int y = run.y0 + run.step * run.done;
      if (!run.cached) {
        run.next = TexelFootprint(fr, run.x, y);
        run.cached = true;
      }
      if (!last && run.next.v1 > ready) return;
      EvaluateTexel(run.next, rowsAvailable, m_cross.Pixel(fr.row * m_n + y, fr.column * m_n + run.x));
      run.cached = false;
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
    std::vector<float> band(rowFloats * static_cast<std::size_t>(std::min(bandLimit, kPassRows * k)));
    int rowsRead = 0;       // source rows
    int reducedDone = 0;    // reduced rows integrated
    int passedAt = 0;       // reduced rows at the last pass
    while (rowsRead < height) {
      // Never more rows than the ring can take before the next pass.
      const int passEnd = std::min(height, (passedAt + kPassRows) * k);
      const int count = std::min({bandLimit, passEnd - rowsRead, kPassRows * k});
      if (!source.ReadRows(band.data(), count, threads)) {
        return Failed(cross, source.Failure() ? source.Failure() : "damaged pixel data");
      }
      if (k == 1) {
        ParallelForBlocks(count, threads, [&](int begin, int end) {
          for (int i = begin; i < end; ++i)
            converter.IntegrateRow(band.data() + rowFloats * i, converter.Slot(rowsRead + i));
        });
        reducedDone = rowsRead + count;
      } else {
        // Sum the rows of each reduced row, split by columns so that every
        // sum is formed in row order whatever the thread count.
        ParallelForBlocks(width, threads, [&](int begin, int end) {
          for (int i = 0; i < count; ++i) {
            const int row = rowsRead + i;
            double* slot = converter.Slot(row / k);
            const float* src = band.data() + rowFloats * i;
            if (row % k == 0) {
              for (int c = 3 * begin; c < 3 * end; ++c) slot[c] = src[c];
            } else {
              for (int c = 3 * begin; c < 3 * end; ++c) slot[c] += src[c];
            }
          }
        });
        const int complete = (rowsRead + count == height) ? converter.ReducedRows() : (rowsRead + count) / k;
        const int first = reducedDone;
        ParallelForBlocks(complete - first, threads, [&](int begin, int end) {
          for (int r = first + begin; r < first + end; ++r) {
            const int rows = std::min(k, height - r * k);
            converter.IntegrateSums(converter.Slot(r), rows);
          }
        });
        reducedDone = complete;
      }
      rowsRead += count;
      if (progress) progress(rowsRead, height);
      const bool last = rowsRead == height;
      if (last || reducedDone - passedAt >= kPassRows) {
        converter.Pass(reducedDone, last, threads);
        passedAt = reducedDone;
      }
    }
  } catch (const std::bad_alloc&) {
    return Failed(cross, "out of memory",
                  crossBytes + Converter::RingBytes(width) + sizeof(float) * rowFloats * kPassRows);
  }
  CrossStreamResult result;
  result.ok = true;
  return result;
}
