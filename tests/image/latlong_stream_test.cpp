#include "image/latlong_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <iterator>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include "core/parallel_for.h"
#include "image/cube_cross_layout.h"
#include "image/cube_layers.h"
#include "image/float_image.h"
#include "image/float_image_source.h"
#include "image/picture_source.h"

namespace {

// A picture made row by row on demand, as a file would give it, that records
// how it is read.
class GeneratedSource : public PictureSource {
 public:
  GeneratedSource(int width, int height, float (*value)(int x, int y, int c), int failAtRow = -1, int chunk = 1)
      : m_width(width), m_height(height), m_value(value), m_failAt(failAtRow), m_chunk(chunk) {}
  int Width() const override { return m_width; }
  int Height() const override { return m_height; }
  int RowsPerChunk() const override { return m_chunk; }
  bool ReadRows(float* rows, int count, int) override {
    if (m_readers) (m_skipping ? m_readers->skipped : m_readers->rows) += count;
    m_largestBand = std::max(m_largestBand, count);
    m_bands.push_back(count);
    for (int i = 0; i < count; ++i, ++m_next) {
      if (m_next == m_failAt || m_next >= m_height) {
        m_failure = "cut short";
        return false;
      }
      for (int x = 0; x < m_width; ++x)
        for (int c = 0; c < 3; ++c) rows[(static_cast<std::size_t>(i) * m_width + x) * 3 + c] = m_value(x, m_next, c);
    }
    return true;
  }
  const char* Failure() const override { return m_failure; }

  // Readers opened again, as a file can be, share this record with the first.
  struct Readers {
    std::atomic<int> opened{1};
    std::atomic<long> rows{0}, skipped{0};
  };
  // The rows a reader passes over are read and dropped, as a source that
  // cannot skip them otherwise does; they are counted apart.
  bool SkipRows(int count) override {
    m_skipping = true;
    const bool ok = PictureSource::SkipRows(count);
    m_skipping = false;
    return ok;
  }
  GeneratedSource& Reopenable() {
    m_readers = std::make_shared<Readers>();
    return *this;
  }
  std::unique_ptr<PictureSource> OpenAnother() const override {
    if (!m_readers) return nullptr;
    auto other = std::make_unique<GeneratedSource>(m_width, m_height, m_value, m_failAt, m_chunk);
    other->m_readers = m_readers;
    ++m_readers->opened;
    return other;
  }
  const Readers& Shared() const { return *m_readers; }

  int RowsRead() const { return m_next; }
  int LargestBand() const { return m_largestBand; }
  const std::vector<int>& Bands() const { return m_bands; }

 private:
  int m_width, m_height;
  float (*m_value)(int, int, int);
  int m_failAt;
  int m_chunk;
  int m_next = 0;
  std::vector<int> m_bands;
  int m_largestBand = 0;
  const char* m_failure = nullptr;
  std::shared_ptr<Readers> m_readers;
  bool m_skipping = false;
};

float Checker(int x, int y, int) { return static_cast<float>((x + y) & 1); }
float Grey(int, int, int c) { return 0.25f + 0.25f * c; }
float Ripple(int x, int y, int c) { return 1.0f + std::sin(0.37f * x + 0.11f * y * (c + 1)) + ((x ^ y) & 3); }

// Mean and standard deviation of one channel over the six face cells.
void FaceStatistics(const FloatImage& cross, int n, double& mean, double& deviation) {
  double sum = 0, squares = 0;
  long count = 0;
  for (int y = 0; y < cross.m_height; ++y)
    for (int x = 0; x < cross.m_width; ++x) {
      if (!CrossCellHoldsFace(x / n, y / n)) continue;
      const double v = cross.Pixel(y, x)[0];
      sum += v;
      squares += v * v;
      ++count;
    }
  mean = sum / count;
  deviation = std::sqrt(std::max(0.0, squares / count - mean * mean));
}

TEST(LatLongStream, FineCheckerKeepsItsMeanAndShowsNoMoire) {
  // A one-pixel checker of 0 and 1 is uniformly grey (0.5) at any scale that
  // does not resolve it; every texel here spans 4 pixels or more. One tap
  // per texel would show the checker's aliases: values near 0 and 1.
  for (int faceSize : {64, 128}) {
    SCOPED_TRACE(testing::Message() << "face size " << faceSize);
    GeneratedSource source(2048, 1024, Checker);
    FloatImage cross;
    ASSERT_TRUE(CrossFromLatLongSource(source, faceSize, cross, 2).ok);
    double mean = 0, deviation = 0;
    FaceStatistics(cross, faceSize, mean, deviation);
    EXPECT_NEAR(mean, 0.5, 0.005);  // within 1 %
    // Footprints cover whole and fractional pixels; the residue of a checker
    // over 4 x 4 pixels or more stays far below 0.01 (measured 0.0012).
    EXPECT_LT(deviation, 0.01);
    float lo = 1, hi = 0;
    for (int y = faceSize; y < 2 * faceSize; ++y)
      for (int x = 0; x < 3 * faceSize; ++x) {
        lo = std::min(lo, cross.Pixel(y, x)[0]);
        hi = std::max(hi, cross.Pixel(y, x)[0]);
      }
    EXPECT_GT(lo, 0.35f);  // the middle band of faces: no texel near black or white
    EXPECT_LT(hi, 0.65f);
  }
}

TEST(LatLongStream, UniformPictureGivesTheSameValueEverywhere) {
  // Texels take the mean of their footprint however many symmetric images
  // share it (odd faces have texels on mirror lines, which must count once),
  // however many rows are averaged first, and where the faces are far finer
  // than the picture (many texels cross each row).
  struct Case {
    int width, height, faceSize;
  };
  for (const Case& picture : {Case{256, 128, 1}, Case{256, 128, 7}, Case{256, 128, 64}, Case{32, 16, 65},
                              Case{16, 8, 128}}) {
    const int faceSize = picture.faceSize;
    SCOPED_TRACE(testing::Message() << picture.width << " x " << picture.height << ", face size " << faceSize);
    GeneratedSource source(picture.width, picture.height, Grey);
    FloatImage cross;
    ASSERT_TRUE(CrossFromLatLongSource(source, faceSize, cross, 1).ok);
    for (int y = 0; y < cross.m_height; ++y)
      for (int x = 0; x < cross.m_width; ++x) {
        const float* p = cross.Pixel(y, x);
        const bool face = CrossCellHoldsFace(x / faceSize, y / faceSize);
        for (int c = 0; c < 3; ++c) ASSERT_NEAR(p[c], face ? 0.25 + 0.25 * c : 0.0, 1e-5) << x << "," << y;
      }
  }
}

// The process's resident memory, as the kernel counts it (the shared zero
// page a read of untouched memory maps is not counted).
std::size_t ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  std::size_t size = 0, resident = 0;
  statm >> size >> resident;
  return resident * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

TEST(LatLongStream, EmptyCellsOfACrossTakeNoMemoryEvenOnceNormalised) {
  // Six of the twelve cells hold no face. Backing them (huge pages shared
  // with the faces' rows, or a normalising pass that writes their zeros back)
  // would cost a big panorama's load a third of its memory for nothing.
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizer's own allocator decides what is resident";
#endif
  std::ifstream hugePages("/sys/kernel/mm/transparent_hugepage/enabled");
  std::string mode((std::istreambuf_iterator<char>(hugePages)), std::istreambuf_iterator<char>());
  if (mode.find("[always]") != std::string::npos) GTEST_SKIP() << "huge pages are given to every big block here";
  GeneratedSource source(4096, 2048, Ripple);
  FloatImage cross;
  const double before = static_cast<double>(ResidentBytes());
  ASSERT_TRUE(CrossFromLatLongSource(source, 1024, cross, 2).ok);
  const double converted = static_cast<double>(ResidentBytes());
  NormaliseEnvironment(cross, 2);
  const double normalised = static_cast<double>(ResidentBytes());
  const double crossBytes = static_cast<double>(cross.FloatCount() * sizeof(float));
  // The six faces, and the converter's working rows if they stay with the
  // allocator.
  EXPECT_GT(converted - before, 0.45 * crossBytes);
  EXPECT_LT(converted - before, 0.7 * crossBytes);
  EXPECT_LT(normalised - converted, 0.02 * crossBytes);
  EXPECT_EQ(*cross.Pixel(0, 0), 0.0f);
  EXPECT_NE(*cross.Pixel(1024, 1024), 0.0f);
}

TEST(LatLongStream, ReadsEveryRowOnceInSmallBands) {
  // 8192 x 4096: the converter must never ask for more than its band of
  // about 4 MB of rows, however big the picture.
  GeneratedSource source(8192, 4096, Grey);
  FloatImage cross;
  ASSERT_TRUE(CrossFromLatLongSource(source, 32, cross, 2).ok);
  EXPECT_EQ(source.RowsRead(), 4096);
  EXPECT_LE(static_cast<long>(source.LargestBand()) * 8192 * 12, 4L << 20);
}

TEST(LatLongStream, BandsHoldWholeChunksOfTheFormat) {
  // 4096 pixels a row: about 21 rows a band, so chunks of 16 rows (ZIP)
  // make bands of 16 and chunks of 32 (PIZ) bands of 32; chunks far taller
  // than a band leave the band as it is. Every band but the last is whole
  // chunks, and the cross is the one of unchunked reading.
  GeneratedSource plain(4096, 600, Ripple);
  FloatImage expected;
  ASSERT_TRUE(CrossFromLatLongSource(plain, 24, expected, 2).ok);
  for (const auto& [chunk, band] : {std::pair{16, 16}, std::pair{32, 32}, std::pair{256, 21}}) {
    SCOPED_TRACE(testing::Message() << "chunks of " << chunk);
    GeneratedSource source(4096, 600, Ripple, -1, chunk);
    FloatImage cross;
    ASSERT_TRUE(CrossFromLatLongSource(source, 24, cross, 2).ok);
    ASSERT_EQ(source.RowsRead(), 600);
    const std::vector<int>& bands = source.Bands();
    for (std::size_t i = 0; i + 1 < bands.size(); ++i) ASSERT_EQ(bands[i], band) << "band " << i;
    ASSERT_EQ(std::memcmp(cross.m_rows[0], expected.m_rows[0], sizeof(float) * cross.FloatCount()), 0);
  }
}

TEST(LatLongStream, ThreadCountDoesNotChangeTheResult) {
  // Face sizes on both sides of the row averaging (k = 1 and k > 1), an odd
  // one whose middle texel holds a pole, and faces finer than the picture.
  for (int faceSize : {3, 16, 64, 301}) {
    SCOPED_TRACE(testing::Message() << "face size " << faceSize);
    GeneratedSource a(512, 256, Ripple);
    FloatImage one;
    ASSERT_TRUE(CrossFromLatLongSource(a, faceSize, one, 1).ok);
    for (int threads : {2, 7}) {
      SCOPED_TRACE(testing::Message() << threads << " threads");
      GeneratedSource b(512, 256, Ripple);
      FloatImage other;
      ASSERT_TRUE(CrossFromLatLongSource(b, faceSize, other, threads).ok);
      ASSERT_EQ(one.FloatCount(), other.FloatCount());
      EXPECT_EQ(std::memcmp(one.m_rows[0], other.m_rows[0], one.FloatCount() * sizeof(float)), 0);
    }
  }
}

TEST(LatLongStream, ReadersOfTheirOwnRowsGiveTheCrossOfOneReader) {
  // A picture that can be opened again is read by one reader a thread, each
  // converting its own stretch of rows: the cross and its maxima are those of
  // one reader on one thread, with rows averaged first (k > 1) or not, for
  // stretches of a few rows to many. Every reader but the last stops soon
  // after its own rows.
  struct Case {
    int width, height, faceSize;
  };
  for (const Case& c : {Case{2048, 1024, 301}, Case{2048, 1024, 64}, Case{4096, 2048, 100}, Case{4096, 2048, 40}}) {
    GeneratedSource a(c.width, c.height, Ripple);
    FloatImage one;
    const CrossStreamResult expected = CrossFromLatLongSource(a, c.faceSize, one, 1);
    ASSERT_TRUE(expected.ok);
    for (int threads : {2, 7}) {
      SCOPED_TRACE(testing::Message() << c.width << " x " << c.height << ", face size " << c.faceSize << ", "
                                      << threads << " threads");
      GeneratedSource b(c.width, c.height, Ripple);
      b.Reopenable();
      FloatImage other;
      const CrossStreamResult result = CrossFromLatLongSource(b, c.faceSize, other, threads);
      ASSERT_TRUE(result.ok);
      EXPECT_GT(b.Shared().opened.load(), 1);
      EXPECT_LE(b.Shared().opened.load(), threads);
      EXPECT_GT(b.Shared().skipped.load(), 0);
      EXPECT_LT(b.Shared().rows.load(), c.height + (b.Shared().opened.load() - 1) * c.height / 4);
      ASSERT_EQ(one.FloatCount(), other.FloatCount());
      EXPECT_EQ(std::memcmp(one.m_rows[0], other.m_rows[0], one.FloatCount() * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(expected.channelMax.data(), result.channelMax.data(), sizeof(float) * 3), 0);
    }
  }
}

TEST(LatLongStream, AFailedReaderFailsTheLoadWhereverItsRowsLie) {
  for (int failAt : {10, 300, 700, 1023}) {
    SCOPED_TRACE(testing::Message() << "row " << failAt);
    GeneratedSource source(2048, 1024, Grey, failAt);
    source.Reopenable();
    FloatImage cross;
    const CrossStreamResult result = CrossFromLatLongSource(source, 64, cross, 4);
    EXPECT_GT(source.Shared().opened.load(), 1);
    EXPECT_FALSE(result.ok);
    EXPECT_STREQ(result.failure, "cut short");
    EXPECT_EQ(cross.m_rows, nullptr);
  }
}

TEST(LatLongStream, ReadersReportProgressOnTheCallersThreadUpToTheWhole) {
  GeneratedSource source(2048, 1024, Ripple);
  source.Reopenable();
  FloatImage cross;
  std::vector<int> seen;
  bool otherThread = false;
  const std::thread::id caller = std::this_thread::get_id();
  const CrossStreamResult result = CrossFromLatLongSource(source, 64, cross, 3, [&](int rows, int total) {
    otherThread = otherThread || std::this_thread::get_id() != caller;
    EXPECT_EQ(total, 1024);
    seen.push_back(rows);
  });
  ASSERT_TRUE(result.ok);
  EXPECT_GT(source.Shared().opened.load(), 1);
  EXPECT_FALSE(otherThread);
  ASSERT_FALSE(seen.empty());
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(std::adjacent_find(seen.begin(), seen.end()), seen.end());
  EXPECT_EQ(seen.back(), 1024);
}

TEST(LatLongStream, ThreadsThatCannotStartLeaveTheirShareToTheOthers) {
  // Seven threads asked for and one helper started. With one reader, the
  // shares of the threads that never came (each band's chunks are at home on
  // one thread each) are taken by those that did; with a reader a thread,
  // the two threads take the readers in turn. Either way the cross is the
  // one-thread one.
  struct Case {
    const char* what;
    int width, height, faceSize;
    bool reopenable;
  };
  for (const Case& c : {Case{"one reader", 512, 256, 301, false}, Case{"a reader a thread", 2048, 1024, 100, true}}) {
    SCOPED_TRACE(c.what);
    GeneratedSource a(c.width, c.height, Ripple);
    FloatImage one;
    ASSERT_TRUE(CrossFromLatLongSource(a, c.faceSize, one, 1).ok);
    parallel_for_testing::LimitThreadStarts(1);
    GeneratedSource b(c.width, c.height, Ripple);
    if (c.reopenable) b.Reopenable();
    FloatImage other;
    const bool ok = CrossFromLatLongSource(b, c.faceSize, other, 7).ok;
    parallel_for_testing::LimitThreadStarts(-1);
    ASSERT_TRUE(ok);
    if (c.reopenable) {
      EXPECT_GT(b.Shared().opened.load(), 2);
    }
    EXPECT_EQ(std::memcmp(one.m_rows[0], other.m_rows[0], one.FloatCount() * sizeof(float)), 0);
  }
}

TEST(LatLongStream, PicturesInMemoryAreReadByReadersOfTheirOwnRows) {
  // A picture already held converts through several readers of it, and
  // gives the cross of one; a reader skips to its rows.
  FloatImage picture;
  picture.Allocate(2048, 1024);
  for (int y = 0; y < 1024; ++y)
    for (int x = 0; x < 2048; ++x)
      for (int c = 0; c < 3; ++c) picture.Pixel(y, x)[c] = Ripple(x, y, c);
  FloatImageSource first(picture);
  std::vector<float> row(3 * 2048);
  std::unique_ptr<PictureSource> again = first.OpenAnother();
  ASSERT_NE(again, nullptr);
  ASSERT_TRUE(again->SkipRows(700));
  ASSERT_TRUE(again->ReadRows(row.data(), 1, 1));
  EXPECT_EQ(std::memcmp(row.data(), picture.m_rows[700], row.size() * sizeof(float)), 0);
  EXPECT_FALSE(again->SkipRows(324));
  GeneratedSource generated(2048, 1024, Ripple);
  FloatImage expected, cross;
  ASSERT_TRUE(CrossFromLatLongSource(generated, 100, expected, 1).ok);
  ASSERT_TRUE(CrossFromLatLongSource(first, 100, cross, 4).ok);
  EXPECT_EQ(std::memcmp(expected.m_rows[0], cross.m_rows[0], expected.FloatCount() * sizeof(float)), 0);
}

float RowRamp(int, int y, int) { return static_cast<float>(y); }

TEST(LatLongStream, TexelsOfNarrowBandsSeeTheirOwnRows) {
  // So wide a picture is read two rows a band, and its rows pass through
  // the ring of recent rows many times over; a texel given rows of another
  // band would be many rows off. On a ramp (each pixel its row), a texel away
  // from the poles takes the mean row of its footprint, which lies around
  // its direction's row less half a pixel (within a row when no rows are
  // averaged first, within k rows when k are).
  const int width = 32768, height = 96;
  for (int faceSize : {24, 6}) {
    const double rowsPerTexel = 2.0 * height / (3.141592653589793 * faceSize);
    const double tolerance = std::max(1.0, std::ceil(rowsPerTexel / 4.0));
    for (int threads : {1, 3}) {
      SCOPED_TRACE(testing::Message() << "face size " << faceSize << ", " << threads << " threads");
      GeneratedSource source(width, height, RowRamp);
      FloatImage cross;
      ASSERT_TRUE(CrossFromLatLongSource(source, faceSize, cross, threads).ok);
      ASSERT_LE(static_cast<long>(source.LargestBand()), 2);
      int checked = 0;
      for (int f = 0; f < kCrossFaceCount; ++f) {
        const CrossCell cell = CrossFaceCell(f);
        const CrossCellFrame frame = CrossFrameOfCell(cell);
        for (int y = 0; y < faceSize; ++y)
          for (int x = 0; x < faceSize; ++x) {
            const double a = (2.0 * x + 1.0) / faceSize - 1.0, b = (2.0 * y + 1.0) / faceSize - 1.0;
            const Vec3 &c = frame.centre, &r = frame.right, &dn = frame.down;
            const double dx = c.x + a * r.x + b * dn.x, dy = c.y + a * r.y + b * dn.y, dz = c.z + a * r.z + b * dn.z;
            const double elevation = std::atan2(dz, std::hypot(dx, dy));
            if (std::abs(elevation) > 1.05) continue;  // 60 degrees
            const double row = (3.141592653589793 / 2 - elevation) / 3.141592653589793 * height;
            const float value = cross.Pixel(cell.row * faceSize + y, cell.column * faceSize + x)[0];
            ASSERT_NEAR(value, row - 0.5, tolerance) << "face " << f << " texel " << x << "," << y;
            ++checked;
          }
      }
      EXPECT_GT(checked, faceSize * faceSize * 4);
    }
  }
}

float InfiniteColumn(int x, int, int) { return x == 100 ? INFINITY : 0.5f; }

TEST(LatLongStream, InfinitePixelsReachOnlyTheTexelsOverThem) {
  // Boxes are summed a few floats at a time; floats past a texel's box must
  // not reach it even when they are infinite (0 times infinity would spread
  // NaN to the neighbours).
  GeneratedSource source(512, 256, InfiniteColumn);
  FloatImage cross;
  const int n = 128;  // texels about a pixel across: many boxes end at the column
  ASSERT_TRUE(CrossFromLatLongSource(source, n, cross, 2).ok);
  long infinite = 0, faceValues = 0;
  for (int y = 0; y < cross.m_height; ++y)
    for (int x = 0; x < cross.m_width; ++x) {
      if (!CrossCellHoldsFace(x / n, y / n)) continue;
      for (int c = 0; c < 3; ++c) {
        const float v = cross.Pixel(y, x)[c];
        ++faceValues;
        ASSERT_FALSE(std::isnan(v)) << x << "," << y;
        if (std::isinf(v)) {
          ++infinite;
        } else {
          ASSERT_NEAR(v, 0.5f, 1e-5) << x << "," << y;
        }
      }
    }
  EXPECT_GT(infinite, 0);
  // The column is 1/512 of the picture; footprints a few pixels wide at most
  // reach it, except near the poles.
  EXPECT_LT(infinite, faceValues / 50);
}

// Pictures whose maxima test the rule: a bright spot in one channel, values
// below zero, NaN (which never counts) and infinity, and nothing above zero.
float BrightSpot(int x, int y, int c) { return (x - 300) * (x - 300) + (y - 40) * (y - 40) < 30 ? 900.0f + c : 0.2f; }
float NegativeAndNaN(int x, int y, int c) {
  if (c == 1 && ((x * 7 + y) % 13) == 0) return NAN;
  return c == 2 ? -1.0f - static_cast<float>(x % 5) : 0.1f * static_cast<float>((x ^ y) & 7) - 0.3f;
}
float InfiniteSpot(int x, int y, int c) { return x == 50 && y == 200 && c == 0 ? INFINITY : 0.7f; }
float NothingAboveZero(int x, int, int) { return x % 3 == 0 ? -0.0f : -2.0f; }

TEST(LatLongStream, ChannelMaximaAreThoseOfTheWholeCross) {
  // The normalisation takes these instead of scanning the cross: they must
  // be ChannelMax's to the bit (a signed zero or a NaN included) for every
  // face size, with rows averaged first or not, on any thread count and
  // with the maxima of several readers joined.
  float (*const pictures[])(int, int, int) = {BrightSpot, NegativeAndNaN, InfiniteSpot, NothingAboveZero, Ripple};
  for (std::size_t p = 0; p < std::size(pictures); ++p) {
    for (int faceSize : {5, 64, 200}) {
      for (int threads : {1, 3}) {
        SCOPED_TRACE(testing::Message() << "picture " << p << ", face size " << faceSize << ", " << threads
                                        << " threads");
        // Big enough for a reader a thread, but for face size 5, whose rows
        // are averaged 17 at a time: too few are left for more readers.
        GeneratedSource source(2048, 512, pictures[p]);
        source.Reopenable();
        FloatImage cross;
        const CrossStreamResult result = CrossFromLatLongSource(source, faceSize, cross, threads);
        EXPECT_EQ(source.Shared().opened.load() > 1, threads > 1 && faceSize > 5);
        ASSERT_TRUE(result.ok);
        const std::array<float, 3> expected = cross.ChannelMax(0, 0, cross.m_width - 1, cross.m_height - 1);
        for (int c = 0; c < 3; ++c) {
          std::uint32_t want = 0, got = 0;
          std::memcpy(&want, &expected[c], sizeof want);
          std::memcpy(&got, &result.channelMax[c], sizeof got);
          EXPECT_EQ(got, want) << "channel " << c << ": " << result.channelMax[c] << " for " << expected[c];
        }
      }
    }
  }
}

TEST(LatLongStream, TheWideBuildOfTheTexelLoopGivesThePlainOnesBits) {
  // Where the processor has AVX2 the texels are worked out by a build of
  // the loop for it; it must give the plain build's cross and maxima to the
  // bit, for rows averaged first or not, poles, wide boxes and values that
  // are not finite.
  float (*const pictures[])(int, int, int) = {Ripple, NegativeAndNaN, InfiniteSpot};
  for (std::size_t p = 0; p < std::size(pictures); ++p) {
    for (int faceSize : {5, 64, 301}) {
      SCOPED_TRACE(testing::Message() << "picture " << p << ", face size " << faceSize);
      GeneratedSource a(1024, 512, pictures[p]);
      FloatImage wide;
      const CrossStreamResult wideResult = CrossFromLatLongSource(a, faceSize, wide, 2);
      latlong_stream_testing::UseWideVectors(false);
      GeneratedSource b(1024, 512, pictures[p]);
      FloatImage plain;
      const CrossStreamResult plainResult = CrossFromLatLongSource(b, faceSize, plain, 2);
      latlong_stream_testing::UseWideVectors(true);
      ASSERT_TRUE(wideResult.ok && plainResult.ok);
      EXPECT_EQ(std::memcmp(wide.m_rows[0], plain.m_rows[0], wide.FloatCount() * sizeof(float)), 0);
      EXPECT_EQ(std::memcmp(wideResult.channelMax.data(), plainResult.channelMax.data(), sizeof(float) * 3), 0);
    }
  }
}

TEST(LatLongStream, FailedReadEmptiesTheCrossAndSaysWhy) {
  GeneratedSource source(256, 128, Grey, 100);
  FloatImage cross;
  cross.Allocate(3, 4);
  const CrossStreamResult result = CrossFromLatLongSource(source, 16, cross, 2);
  EXPECT_FALSE(result.ok);
  EXPECT_STREQ(result.failure, "cut short");
  EXPECT_EQ(result.bytesNeeded, 0u);
  EXPECT_EQ(cross.m_rows, nullptr);
}

TEST(LatLongStream, FaceSizesOutsideTheRangeAreRefused) {
  FloatImage picture, cross;
  picture.Allocate(8, 4);
  for (int faceSize : {0, -1, kMaxCrossFaceSize + 1}) {
    FloatImageSource source(picture);
    EXPECT_FALSE(CrossFromLatLongSource(source, faceSize, cross).ok) << faceSize;
  }
}

}  // namespace
