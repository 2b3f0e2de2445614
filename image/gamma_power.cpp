// pow(x, e) for the gamma exponents in double, rounded to float, without
// calling pow; see gamma_power.h.
#include "image/gamma_power.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

namespace {

// For x = 2^k * m (1 <= m < 2), pow(x, e) = 2^(k e) * c^e * (1 + r)^e with c
// the centre of m's cell among 4096 and r = (m - c) / c, |r| < 2^-13. The first
// two factors come from tables built in long double, the third is its cubic
// Taylor polynomial (remainder below 1e-17). The estimate is thus within about
// 1e-15 (relative, some 10 double ulps) of the exact power, and glibc's pow is
// within 0.52 ulp of it; an estimate more than 2^9 double ulps from the float
// midpoint nearest to it therefore rounds to the float std::pow rounds to.
// Anything closer, and every value outside the positive normal floats below
// 1, goes to std::pow. tests/image/gamma_power_test.cpp compares a sample of
// the floats of [0, 1) on every run, and all of them when its disabled test
// is run (after a change to the tables).

constexpr int kCellBits = 12;
constexpr int kCells = 1 << kCellBits;
constexpr int kCellShift = 23 - kCellBits;
constexpr uint32_t kBoundaryUlps = 1u << 9;

struct GammaTable {
  double exponent;
  double c1, c2, c3;             // Taylor coefficients of (1 + r)^e
  double scalePow[128];          // 2^(-j e)
  double cellPow[kCells];        // c^e
  double inverseCentre[kCells];  // 2^-23 / c
  // The two per cell side by side (c^e, 2^-23 / c), for one load each.
  alignas(16) double cellPair[kCells][2];
  explicit GammaTable(double e) : exponent(e) {
    c1 = e;
    c2 = e * (e - 1) / 2;
    c3 = e * (e - 1) * (e - 2) / 6;
    const long double el = e;
    // j * e has at most 60 significant bits: exact in the x87 long double.
    for (int j = 0; j < 128; ++j)
      scalePow[j] = static_cast<double>(std::pow(2.0L, -static_cast<long double>(j) * el));
    for (int i = 0; i < kCells; ++i) {
      const long double centre = 1.0L + (i + 0.5L) / kCells;
      cellPow[i] = static_cast<double>(std::pow(centre, el));
      inverseCentre[i] = static_cast<double>(0x1p-23L / centre);  // offsets count 2^-23
      cellPair[i][0] = cellPow[i];
      cellPair[i][1] = inverseCentre[i];
    }
  }
};

const GammaTable& TableFor(double e) {
  static const GammaTable encode(kGammaEncode);
  static const GammaTable decode(kGammaDecode);
  return e == kGammaEncode ? encode : decode;
}

inline float SlowPower(float x, double e) { return static_cast<float>(std::pow(static_cast<double>(x), e)); }

inline float FastPower(float x, const GammaTable& t) {
  const uint32_t bits = std::bit_cast<uint32_t>(x);
  // Positive normal floats below 1 only; +0 is exact.
  if (bits - 0x00800000u >= 0x3F800000u - 0x00800000u) return bits == 0 ? 0.0f : SlowPower(x, t.exponent);
  const int scaleIndex = 127 - static_cast<int>(bits >> 23);  // -k, 1 to 126
  const int cell = static_cast<int>((bits & 0x7FFFFFu) >> kCellShift);
  // m - c in units of 2^-23: exact.
  const int offset = static_cast<int>(bits & ((1u << kCellShift) - 1)) - (1 << (kCellShift - 1));
  const double r = static_cast<double>(offset) * t.inverseCentre[cell];
  const double series = 1.0 + r * (t.c1 + r * (t.c2 + r * t.c3));
  const double p = (t.scalePow[scaleIndex] * t.cellPow[cell]) * series;
  // The 29 mantissa bits that rounding to float drops: the estimate must not
  // lie within 2^9 double ulps (2^-43 relative at most) of their midpoint.
  const uint32_t dropped = static_cast<uint32_t>(std::bit_cast<uint64_t>(p)) & 0x1FFFFFFFu;
  if (dropped - ((1u << 28) - kBoundaryUlps) <= 2 * kBoundaryUlps || p < 0x1p-125) {
    return SlowPower(x, t.exponent);  // near a tie, or a float subnormal (coarser steps)
  }
  return static_cast<float>(p);
}

#if defined(__x86_64__) && defined(__GNUC__)
// Four values at a time with AVX2 gathers and FMA: the same estimate (the
// fused products only make it closer) and the same boundary test; a group of
// four with any value outside the fast range or near a boundary goes through
// FastPower one by one.
// The masked gather from a zeroed source: the plain one starts from an
// undefined register, which GCC 12 reports as uninitialised.
__attribute__((target("avx2"))) inline __m256d Gather(const double* table, __m128i index) {
  return _mm256_mask_i32gather_pd(_mm256_setzero_pd(), table, index,
                                  _mm256_castsi256_pd(_mm256_set1_epi64x(-1)), 8);
}

// The estimate for four values of the fast range (bits of positive normal
// floats below 1).
__attribute__((target("avx2,fma"))) inline __m256d EstimateFour(const GammaTable& t, __m128i bits) {
  const __m128i scaleIndex = _mm_sub_epi32(_mm_set1_epi32(127), _mm_srli_epi32(bits, 23));
  const __m128i cell = _mm_srli_epi32(_mm_and_si128(bits, _mm_set1_epi32(0x7FFFFF)), kCellShift);
  const __m128i offset = _mm_sub_epi32(_mm_and_si128(bits, _mm_set1_epi32((1 << kCellShift) - 1)),
                                       _mm_set1_epi32(1 << (kCellShift - 1)));
  // The cell pairs by plain loads (cheaper than two gathers), the scale
  // by a gather from its small table.
  alignas(16) int cells[4];
  _mm_store_si128(reinterpret_cast<__m128i*>(cells), cell);
  const __m128d p0 = _mm_load_pd(t.cellPair[cells[0]]), p1 = _mm_load_pd(t.cellPair[cells[1]]);
  const __m128d p2 = _mm_load_pd(t.cellPair[cells[2]]), p3 = _mm_load_pd(t.cellPair[cells[3]]);
  const __m256d cellPow = _mm256_set_m128d(_mm_unpacklo_pd(p2, p3), _mm_unpacklo_pd(p0, p1));
  const __m256d inverse = _mm256_set_m128d(_mm_unpackhi_pd(p2, p3), _mm_unpackhi_pd(p0, p1));
  const __m256d scalePow = Gather(t.scalePow, scaleIndex);
  const __m256d r = _mm256_mul_pd(_mm256_cvtepi32_pd(offset), inverse);
  const __m256d series =
      _mm256_fmadd_pd(r,
                      _mm256_fmadd_pd(r, _mm256_fmadd_pd(r, _mm256_set1_pd(t.c3), _mm256_set1_pd(t.c2)),
                                      _mm256_set1_pd(t.c1)),
                      _mm256_set1_pd(1.0));
  return _mm256_mul_pd(_mm256_mul_pd(scalePow, cellPow), series);
}

// Bit k set for each lane whose estimate lies within 2^9 double ulps of a
// float rounding boundary or is a float subnormal.
__attribute__((target("avx2"))) inline int UnsafeLanes(__m256d p) {
  const __m256i dropped = _mm256_and_si256(_mm256_castpd_si256(p), _mm256_set1_epi64x(0x1FFFFFFF));
  const __m256i nearTie =
      _mm256_and_si256(_mm256_cmpgt_epi64(dropped, _mm256_set1_epi64x((1 << 28) - kBoundaryUlps - 1)),
                       _mm256_cmpgt_epi64(_mm256_set1_epi64x((1 << 28) + kBoundaryUlps + 1), dropped));
  const __m256d tiny = _mm256_cmp_pd(p, _mm256_set1_pd(0x1p-125), _CMP_LT_OQ);
  return _mm256_movemask_pd(_mm256_or_pd(_mm256_castsi256_pd(nearTie), tiny));
}

__attribute__((target("avx2"))) inline bool AllInFastRange(__m128i bits) {
  const __m128i inRange = _mm_and_si128(_mm_cmpgt_epi32(bits, _mm_set1_epi32(0x007FFFFF)),
                                        _mm_cmpgt_epi32(_mm_set1_epi32(0x3F800000), bits));
  return _mm_movemask_epi8(inRange) == 0xFFFF;
}

__attribute__((target("avx2,fma"))) void GammaPowerAvx2(float* values, std::size_t count,
                                                        const GammaTable& t) {
  std::size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
    if (!AllInFastRange(bits)) {
      for (int k = 0; k < 4; ++k) values[i + k] = FastPower(values[i + k], t);
      continue;
    }
    const __m256d p = EstimateFour(t, bits);
    if (UnsafeLanes(p) != 0) {
      for (int k = 0; k < 4; ++k) values[i + k] = FastPower(values[i + k], t);
      continue;
    }
    _mm_storeu_ps(values + i, _mm256_cvtpd_ps(p));
  }
  for (; i < count; ++i) values[i] = FastPower(values[i], t);
}

// The encoding y of x and its decoding y^2.2 together. With p the estimate of
// x^e and y = float(p), y^a = p^a (y / p)^a, and p^a = x^(e a) up to the
// estimate's own error (times a): x^(e a) = x (1 + d ln x) with d = e a - 1
// (about 1e-16, so ln x from x's exponent is enough), and (y / p)^a = (1 + s)^a
// with |s| < 2^-24 is its binomial series to the square. The decoding
// estimate is thus within some 30 double ulps of the exact power and takes
// the same boundary test; y = 1 or an unsafe lane goes through FastPower.
__attribute__((target("avx2,fma"))) void GammaEncodeDecodeAvx2(float* values, float* linear,
                                                               std::size_t count, const GammaTable& encode,
                                                               const GammaTable& decode, double dLn2) {
  const __m256d a1 = _mm256_set1_pd(decode.c1), a2 = _mm256_set1_pd(decode.c2), one = _mm256_set1_pd(1.0);
  const __m256d dLn2v = _mm256_set1_pd(dLn2);
  std::size_t i = 0;
  auto slow = [&](std::size_t at) {
    for (int k = 0; k < 4; ++k) {
      values[at + k] = FastPower(values[at + k], encode);
      linear[at + k] = FastPower(values[at + k], decode);
    }
  };
  for (; i + 4 <= count; i += 4) {
    const __m128i bits = _mm_loadu_si128(reinterpret_cast<const __m128i*>(values + i));
    if (!AllInFastRange(bits)) {
      slow(i);
      continue;
    }
    const __m256d p = EstimateFour(encode, bits);
    const __m128 y = _mm256_cvtpd_ps(p);
    const __m256d s = _mm256_div_pd(_mm256_sub_pd(_mm256_cvtps_pd(y), p), p);
    const __m256d binomial = _mm256_fmadd_pd(s, _mm256_fmadd_pd(s, a2, a1), one);
    // ln x as (exponent + 1/2) ln 2: the error is below 0.35 d.
    const __m128i exponent = _mm_sub_epi32(_mm_srli_epi32(bits, 23), _mm_set1_epi32(127));
    const __m256d lnX = _mm256_add_pd(_mm256_cvtepi32_pd(exponent), _mm256_set1_pd(0.5));
    const __m256d z = _mm256_mul_pd(
        _mm256_mul_pd(_mm256_cvtps_pd(_mm_castsi128_ps(bits)), _mm256_fmadd_pd(lnX, dLn2v, one)), binomial);
    const int yIsOne = _mm_movemask_ps(_mm_cmpge_ps(y, _mm_set1_ps(1.0f)));
    if ((UnsafeLanes(p) | UnsafeLanes(z) | yIsOne) != 0) {
      slow(i);
      continue;
    }
    _mm_storeu_ps(values + i, y);
    _mm_storeu_ps(linear + i, _mm256_cvtpd_ps(z));
  }
  for (; i < count; ++i) {
    values[i] = FastPower(values[i], encode);
    linear[i] = FastPower(values[i], decode);
  }
}

// Gathers and conversions with a zeroed source, as for Gather: GCC 12's
// plain forms start from undefined registers.
__attribute__((target("avx512f"))) inline __m512d Gather8(const double* table, __m256i index) {
  return _mm512_mask_i32gather_pd(_mm512_setzero_pd(), 0xFF, index, table, 8);
}
__attribute__((target("avx512f"))) inline __m512d ToDouble8(__m256i x) {
  return _mm512_mask_cvtepi32_pd(_mm512_setzero_pd(), 0xFF, x);
}
__attribute__((target("avx512f"))) inline __m512d ToDouble8(__m256 x) {
  return _mm512_mask_cvtps_pd(_mm512_setzero_pd(), 0xFF, x);
}
__attribute__((target("avx512f"))) inline __m256 ToFloat8(__m512d x) {
  return _mm512_mask_cvtpd_ps(_mm256_setzero_ps(), 0xFF, x);
}

// UnsafeLanes for eight lanes.
__attribute__((target("avx512f"))) inline unsigned UnsafeLanes8(__m512d p) {
  const __m512i dropped = _mm512_and_si512(_mm512_castpd_si512(p), _mm512_set1_epi64(0x1FFFFFFF));
  const __mmask8 nearTie =
      _mm512_cmpgt_epi64_mask(dropped, _mm512_set1_epi64((1 << 28) - kBoundaryUlps - 1)) &
      _mm512_cmpgt_epi64_mask(_mm512_set1_epi64((1 << 28) + kBoundaryUlps + 1), dropped);
  return static_cast<unsigned>(nearTie | _mm512_cmp_pd_mask(p, _mm512_set1_pd(0x1p-125), _CMP_LT_OQ));
}

// The (c^e, 2^-23 / c) pairs of four cells, one after another.
__attribute__((target("avx512f,avx2,fma"), always_inline)) inline __m512d CellPairs(const GammaTable& t,
                                                                                   const int* cells) {
  const __m256d first = _mm256_set_m128d(_mm_load_pd(t.cellPair[cells[1]]), _mm_load_pd(t.cellPair[cells[0]]));
  const __m256d second = _mm256_set_m128d(_mm_load_pd(t.cellPair[cells[3]]), _mm_load_pd(t.cellPair[cells[2]]));
  // The masked forms: the plain ones start from an undefined register.
  const __m512d zero = _mm512_setzero_pd();
  const __m512d low = _mm512_mask_insertf64x4(zero, 0xFF, zero, first, 0);
  return _mm512_mask_insertf64x4(zero, 0xFF, low, second, 1);
}

// GammaEncodeDecodeAvx2 eight values at a time: the same encoding estimate
// (the cells' pairs loaded as there, the scale gathered), a decoding estimate
// a few ulps looser (s through a reciprocal estimate instead of a division)
// and the same boundary tests, so the same results (the disabled exhaustive
// test holds them to std::pow on every float below 1).
__attribute__((target("avx512f,avx2,fma"))) void GammaEncodeDecodeAvx512(float* values, float* linear,
                                                                         std::size_t count,
                                                                         const GammaTable& encode,
                                                                         const GammaTable& decode,
                                                                         double dLn2) {
  const __m512d a1 = _mm512_set1_pd(decode.c1), a2 = _mm512_set1_pd(decode.c2), one = _mm512_set1_pd(1.0);
  const __m512d dLn2v = _mm512_set1_pd(dLn2);
  const __m512d c1 = _mm512_set1_pd(encode.c1), c2 = _mm512_set1_pd(encode.c2),
                c3 = _mm512_set1_pd(encode.c3);
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m256i bits = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(values + i));
    const __m256i inRange = _mm256_and_si256(_mm256_cmpgt_epi32(bits, _mm256_set1_epi32(0x007FFFFF)),
                                             _mm256_cmpgt_epi32(_mm256_set1_epi32(0x3F800000), bits));
    bool fast = _mm256_movemask_epi8(inRange) == -1;
    if (fast) {
      const __m256i scaleIndex = _mm256_sub_epi32(_mm256_set1_epi32(127), _mm256_srli_epi32(bits, 23));
      const __m256i cell = _mm256_srli_epi32(_mm256_and_si256(bits, _mm256_set1_epi32(0x7FFFFF)), kCellShift);
      const __m256i offset =
          _mm256_sub_epi32(_mm256_and_si256(bits, _mm256_set1_epi32((1 << kCellShift) - 1)),
                           _mm256_set1_epi32(1 << (kCellShift - 1)));
      // The cells' pairs by plain loads, woven into the two vectors (cheaper
      // than two gathers).
      alignas(32) int cells[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(cells), cell);
      const __m512d low = CellPairs(encode, cells);
      const __m512d high = CellPairs(encode, cells + 4);
      const __m512d cellPow = _mm512_permutex2var_pd(low, _mm512_setr_epi64(0, 2, 4, 6, 8, 10, 12, 14), high);
      const __m512d inverse = _mm512_permutex2var_pd(low, _mm512_setr_epi64(1, 3, 5, 7, 9, 11, 13, 15), high);
      const __m512d scalePow = Gather8(encode.scalePow, scaleIndex);
      const __m512d r = _mm512_mul_pd(ToDouble8(offset), inverse);
      const __m512d series = _mm512_fmadd_pd(r, _mm512_fmadd_pd(r, _mm512_fmadd_pd(r, c3, c2), c1), one);
      const __m512d p = _mm512_mul_pd(_mm512_mul_pd(scalePow, cellPow), series);
      const __m256 y = ToFloat8(p);
      // s = (y - p) / p (y - p is exact) through the reciprocal estimate and
      // one Newton step: within 2^-28 of s relative, 2^-52 absolute, a few
      // ulps more on the decoding estimate, far inside the boundary margin.
      const __m512d r0 = _mm512_maskz_rcp14_pd(0xFF, p);
      const __m512d r1 = _mm512_mul_pd(r0, _mm512_fnmadd_pd(p, r0, _mm512_set1_pd(2.0)));
      const __m512d s = _mm512_mul_pd(_mm512_sub_pd(ToDouble8(y), p), r1);
      const __m512d binomial = _mm512_fmadd_pd(s, _mm512_fmadd_pd(s, a2, a1), one);
      const __m256i exponent = _mm256_sub_epi32(_mm256_srli_epi32(bits, 23), _mm256_set1_epi32(127));
      const __m512d lnX = _mm512_add_pd(ToDouble8(exponent), _mm512_set1_pd(0.5));
      const __m512d z = _mm512_mul_pd(
          _mm512_mul_pd(ToDouble8(_mm256_castsi256_ps(bits)), _mm512_fmadd_pd(lnX, dLn2v, one)), binomial);
      const int yIsOne = _mm256_movemask_ps(_mm256_cmp_ps(y, _mm256_set1_ps(1.0f), _CMP_GE_OQ));
      if ((UnsafeLanes8(p) | UnsafeLanes8(z) | static_cast<unsigned>(yIsOne)) == 0) {
        _mm256_storeu_ps(values + i, y);
        _mm256_storeu_ps(linear + i, ToFloat8(z));
        continue;
      }
    }
    for (int k = 0; k < 8; ++k) {
      values[i + k] = FastPower(values[i + k], encode);
      linear[i + k] = FastPower(values[i + k], decode);
    }
  }
  for (; i < count; ++i) {
    values[i] = FastPower(values[i], encode);
    linear[i] = FastPower(values[i], decode);
  }
}

// The widest vectors the paths may use (gamma_power_testing).
std::atomic<int> g_widestVectors{512};

bool HasAvx512() {
  if (g_widestVectors.load(std::memory_order_relaxed) < 512) return false;
  static const bool has =
      __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

bool HasAvx2() {
  if (g_widestVectors.load(std::memory_order_relaxed) < 256) return false;
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}
#endif

}  // namespace

float GammaPowerValue(float x, double e) {
  if (e != kGammaEncode && e != kGammaDecode) return SlowPower(x, e);
  return FastPower(x, TableFor(e));
}

void GammaPowerValues(float* values, std::size_t count, double e) {
  if (e != kGammaEncode && e != kGammaDecode) {
    for (std::size_t i = 0; i < count; ++i) values[i] = SlowPower(values[i], e);
    return;
  }
  const GammaTable& table = TableFor(e);
#if defined(__x86_64__) && defined(__GNUC__)
  if (HasAvx2()) {
    GammaPowerAvx2(values, count, table);
    return;
  }
#endif
  for (std::size_t i = 0; i < count; ++i) values[i] = FastPower(values[i], table);
}

void GammaEncodeAndDecode(float* values, float* linear, std::size_t count) {
  const GammaTable& encode = TableFor(kGammaEncode);
  const GammaTable& decode = TableFor(kGammaDecode);
#if defined(__x86_64__) && defined(__GNUC__)
  if (HasAvx2()) {
    // e a - 1 in long double (the product of two doubles is exact there to
    // 2^-64), times ln 2.
    static const double dLn2 = static_cast<double>(
        (static_cast<long double>(kGammaEncode) * static_cast<long double>(kGammaDecode) - 1.0L) *
        0.6931471805599453094172321L);
    if (HasAvx512()) {
      GammaEncodeDecodeAvx512(values, linear, count, encode, decode, dLn2);
    } else {
      GammaEncodeDecodeAvx2(values, linear, count, encode, decode, dLn2);
    }
    return;
  }
#endif
  for (std::size_t i = 0; i < count; ++i) {
    values[i] = FastPower(values[i], encode);
    linear[i] = FastPower(values[i], decode);
  }
}

void GammaPower(FloatImage& image, double e) {
  if (!image.m_rows) return;
  if (e != kGammaEncode && e != kGammaDecode) {
    image.Power(e);
    return;
  }
  GammaPowerValues(image.m_rows[0], image.FloatCount(), e);
}

namespace gamma_power_testing {
void LimitVectorWidth(int bits) {
#if defined(__x86_64__) && defined(__GNUC__)
  g_widestVectors.store(bits, std::memory_order_relaxed);
#else
  (void)bits;
#endif
}
}  // namespace gamma_power_testing
