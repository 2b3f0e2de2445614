// Radiance RGBE scanline decoding (Ward, "Real Pixels", Graphics Gems II).
// Pixels are decoded straight from the stream's buffer into the scratch
// buffer; see tests/image/color_test.cpp.
#include "image/color.h"

#include <atomic>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include "image/byte_stream.h"

namespace {

constexpr int kMinRunLength = 8;
constexpr int kMaxRunLength = 0x7FFF;

// 2^(E - 136) for every exponent byte; 0 for E = 0. Every entry is exactly
// representable as a float (the smallest, 2^-135, as a subnormal), so the float
// product (m + 0.5) * scale rounds once, exactly as the double product rounded
// to float does: the same bits as RgbeToColor. Built at compile time, so it is
// ready even for readers that run during static initialisation.
constexpr float ExponentScale(int e) {
  if (e == 0) return 0.0f;
  const int power = e - 136;  // -135 .. 119
  if (power >= -126) return std::bit_cast<float>(static_cast<std::uint32_t>(power + 127) << 23);
  return std::bit_cast<float>(std::uint32_t{1} << (power + 149));
}

struct ExponentTable {
  float scale[256];
};

constexpr ExponentTable MakeExponentTable() {
  ExponentTable table{};
  for (int e = 0; e < 256; ++e) table.scale[e] = ExponentScale(e);
  return table;
}

constexpr ExponentTable g_exponentTable = MakeExponentTable();
static_assert(g_exponentTable.scale[136] == 1.0f && g_exponentTable.scale[137] == 2.0f);

std::uint32_t LoadPixel(const unsigned char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

bool IsRepeatMarker(const unsigned char* p) { return p[0] == 1 && p[1] == 1 && p[2] == 1; }

// Old-form pixels first..length-1. A repeat marker copies the pixel before it,
// which may be the scanline's pixel first - 1 when the caller read it.
int ReadOldPixels(unsigned char* buffer, int first, int length, ByteStream& stream) {
  int pos = first;
  int shift = 0;
  while (pos < length) {
    // Plain pixels straight from the stream's window, up to the next marker.
    std::size_t window = stream.WindowSize() / 4;
    if (window > 0) {
      std::size_t want = static_cast<std::size_t>(length - pos);
      if (want > window) want = window;
      const unsigned char* in = stream.Window();
      std::size_t plain = 0;
      while (plain < want && !IsRepeatMarker(in + 4 * plain)) ++plain;
      if (plain > 0) {
        std::memcpy(buffer + 4 * static_cast<std::size_t>(pos), in, 4 * plain);
        stream.Advance(4 * plain);
        pos += static_cast<int>(plain);
        shift = 0;
        continue;
      }
    }
    unsigned char pixel[4];
    if (stream.Read(pixel, 4) != 4) return -1;
    if (!IsRepeatMarker(pixel)) {
      std::memcpy(buffer + 4 * static_cast<std::size_t>(pos), pixel, 4);
      ++pos;
      shift = 0;
      continue;
    }
    if (pos == 0) return -1;
    // Consecutive markers form one count, the later ones in units of 256^k.
    std::uint64_t count = 0;
    if (shift < 32) {
      count = static_cast<std::uint64_t>(pixel[3]) << shift;
    } else if (pixel[3] != 0) {
      return -1;
    }
    if (count > static_cast<std::uint64_t>(length - pos)) return -1;
    const std::uint32_t previous = LoadPixel(buffer + 4 * static_cast<std::size_t>(pos - 1));
    for (std::uint64_t i = 0; i < count; ++i, ++pos) std::memcpy(buffer + 4 * static_cast<std::size_t>(pos), &previous, 4);
    if (shift < 32) shift += 8;
  }
  return 0;
}

// Pixels pos.. of one component of a run-length scanline into every
// stride-th byte (4: into RGBE pixels, 1: into a plane of its own), code by
// code through Getc.
template <int stride>
int ReadRunLengthComponentSlowly(unsigned char* out, int pos, int length, ByteStream& stream) {
  while (pos < length) {
    int code = stream.Getc();
    if (code == ByteStream::kEof) return -1;
    if (code > 128) {
      int count = code - 128;
      if (count > length - pos) return -1;
      int value = stream.Getc();
      if (value == ByteStream::kEof) return -1;
      unsigned char* p = out + stride * static_cast<std::size_t>(pos);
      for (int i = 0; i < count; ++i) p[stride * i] = static_cast<unsigned char>(value);
      pos += count;
    } else {
      int count = code;
      if (count > length - pos) return -1;
      unsigned char* p = out + stride * static_cast<std::size_t>(pos);
      if (stream.WindowSize() >= static_cast<std::size_t>(count)) {
        const unsigned char* in = stream.Window();
        for (int i = 0; i < count; ++i) p[stride * i] = in[i];
        stream.Advance(static_cast<std::size_t>(count));
      } else {
        for (int i = 0; i < count; ++i) {
          int value = stream.Getc();
          if (value == ByteStream::kEof) return -1;
          p[stride * i] = static_cast<unsigned char>(value);
        }
      }
      pos += count;
    }
  }
  return 0;
}

// Pixels pos.. of one component of a run-length scanline into every
// stride-th byte: codes are read straight from the stream's window while it
// holds the whole code, the rest (near the window's end) code by code.
template <int stride>
int ReadRunLengthComponent(unsigned char* out, int pos, int length, ByteStream& stream) {
  const unsigned char* const start = stream.Window();
  const unsigned char* const end = start + stream.WindowSize();
  const unsigned char* in = start;
  while (pos < length && in < end) {
    const int code = in[0];
    if (code > 128) {
      const int count = code - 128;
      if (end - in < 2) break;
      if (count > length - pos) return -1;
      unsigned char* p = out + stride * static_cast<std::size_t>(pos);
      const unsigned char value = in[1];
      for (int i = 0; i < count; ++i) p[stride * i] = value;
      in += 2;
      pos += count;
    } else {
      const int count = code;
      if (end - in < 1 + count) break;
      if (count > length - pos) return -1;
      unsigned char* p = out + stride * static_cast<std::size_t>(pos);
      for (int i = 0; i < count; ++i) p[stride * i] = in[1 + i];
      in += 1 + count;
      pos += count;
    }
  }
  stream.Advance(static_cast<std::size_t>(in - start));
  return ReadRunLengthComponentSlowly<stride>(out, pos, length, stream);
}

// Bytes a plane may be written past its end (kept free after the last one).
constexpr std::size_t kPlaneSlack = 128;

// One component of a run-length scanline into a plane of its own. Runs and
// literal stretches are at most 128 bytes, so while the window holds a whole
// literal of that size every code is written as one block of 128 bytes: what
// lies past the code's end is written over by the codes after it, or lies in
// the next plane (decoded after this one) or in the kPlaneSlack bytes after
// the last plane.
int ReadRunLengthPlane(unsigned char* out, int length, ByteStream& stream) {
  constexpr std::ptrdiff_t kBlock = 128;
  const unsigned char* const start = stream.Window();
  const unsigned char* const end = start + stream.WindowSize();
  const unsigned char* in = start;
  int pos = 0;
  while (pos < length && end - in > kBlock) {
    const int code = in[0];
    unsigned char* p = out + pos;
    if (code > 128) {
      const int count = code - 128;
      if (count > length - pos) return -1;
      std::memset(p, in[1], kBlock);
      in += 2;
      pos += count;
    } else {
      if (code > length - pos) return -1;
      std::memcpy(p, in + 1, kBlock);
      in += 1 + code;
      pos += code;
    }
  }
  stream.Advance(static_cast<std::size_t>(in - start));
  return ReadRunLengthComponent<1>(out, pos, length, stream);
}

inline void ConvertPixel(const unsigned char* in, float* out) {
  const float scale = g_exponentTable.scale[in[3]];
  out[0] = (static_cast<float>(in[0]) + 0.5f) * scale;
  out[1] = (static_cast<float>(in[1]) + 0.5f) * scale;
  out[2] = (static_cast<float>(in[2]) + 0.5f) * scale;
}

unsigned char* g_scratchBuffer = nullptr;
std::size_t g_scratchCapacity = 0;

}  // namespace

unsigned char* GetScratchBuffer(std::size_t n) {
  if (g_scratchCapacity < n) {
    void* grown = std::realloc(g_scratchBuffer, n);
    if (!grown) {
      std::free(g_scratchBuffer);
      g_scratchBuffer = nullptr;
      g_scratchCapacity = 0;
      return nullptr;
    }
    g_scratchBuffer = static_cast<unsigned char*>(grown);
    g_scratchCapacity = n;
  }
  return g_scratchBuffer;
}

void RgbeToColor(const unsigned char rgbe[4], float color[3]) {
  if (rgbe[3] == 0) {
    color[0] = color[1] = color[2] = 0.0f;
    return;
  }
  const double f = std::ldexp(1.0, rgbe[3] - 136);
  color[0] = static_cast<float>((rgbe[0] + 0.5) * f);
  color[1] = static_cast<float>((rgbe[1] + 0.5) * f);
  color[2] = static_cast<float>((rgbe[2] + 0.5) * f);
}

int ReadOldRgbeScanline(unsigned char* buffer, int length, ByteStream& stream) {
  return ReadOldPixels(buffer, 0, length, stream);
}

namespace {

// One scanline in whichever form it is coded, into RGBE pixels; a run-length
// one goes into four planes instead when `planes` is set (component c at
// buffer + c * length, with kPlaneSlack bytes after the last), and `planar`
// tells which was done.
int ReadScanlineBytes(unsigned char* buffer, int length, ByteStream& stream, bool planes, bool& planar) {
  planar = false;
  if (length < kMinRunLength || length > kMaxRunLength) return ReadOldPixels(buffer, 0, length, stream);
  int b0 = stream.Getc();
  if (b0 == ByteStream::kEof) return -1;
  if (b0 != 2) {
    stream.Ungetc(b0);
    return ReadOldPixels(buffer, 0, length, stream);
  }
  int b1 = stream.Getc();
  int b2 = stream.Getc();
  int b3 = stream.Getc();
  if (b1 == ByteStream::kEof || b2 == ByteStream::kEof || b3 == ByteStream::kEof) return -1;
  if (b1 != 2 || (b2 & 0x80) != 0) {
    buffer[0] = 2;
    buffer[1] = static_cast<unsigned char>(b1);
    buffer[2] = static_cast<unsigned char>(b2);
    buffer[3] = static_cast<unsigned char>(b3);
    return ReadOldPixels(buffer, 1, length, stream);
  }
  if ((b2 << 8 | b3) != length) return -1;
  for (int c = 0; c < 4; ++c) {
    const int read = planes ? ReadRunLengthPlane(buffer + c * static_cast<std::size_t>(length), length, stream)
                            : ReadRunLengthComponent<4>(buffer + c, 0, length, stream);
    if (read != 0) return -1;
  }
  planar = planes;
  return 0;
}

#if defined(__SSE2__)
// Four RGBE pixels into floats: each widened to (m0, m1, m2, E) and written
// as four floats whose last the next pixel overwrites, so that 13 floats
// must be writable.
inline void ConvertFour(__m128i bytes, float* out) {
  const __m128i zero = _mm_setzero_si128();
  const __m128 half = _mm_set1_ps(0.5f);
  const __m128i low = _mm_unpacklo_epi8(bytes, zero), high = _mm_unpackhi_epi8(bytes, zero);
  const __m128i pixels[4] = {_mm_unpacklo_epi16(low, zero), _mm_unpackhi_epi16(low, zero),
                             _mm_unpacklo_epi16(high, zero), _mm_unpackhi_epi16(high, zero)};
  alignas(16) unsigned char in[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(in), bytes);
  for (int k = 0; k < 4; ++k) {
    const __m128 scale = _mm_set1_ps(g_exponentTable.scale[in[4 * k + 3]]);
    _mm_storeu_ps(out + 3 * k, _mm_mul_ps(_mm_add_ps(_mm_cvtepi32_ps(pixels[k]), half), scale));
  }
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The masked forms with every lane set stand for the plain ones, which GCC
// 12 builds from undefined registers and reports as uninitialised.
constexpr __mmask16 kAllLanes = 0xFFFF;

// The float bits of 2^(E - 136) for sixteen exponent bytes, as the table
// holds them: (E - 9) << 23 for a normal float, 1 << (E + 13) for the
// subnormals of E = 1 .. 9, and 0 for E = 0.
__attribute__((target("avx512f"), always_inline)) inline __m512 ExponentScales16(__m512i e) {
  const __m512i normal = _mm512_maskz_slli_epi32(kAllLanes, _mm512_sub_epi32(e, _mm512_set1_epi32(9)), 23);
  const __m512i subnormal = _mm512_maskz_sllv_epi32(kAllLanes, _mm512_set1_epi32(1), _mm512_add_epi32(e, _mm512_set1_epi32(13)));
  const __mmask16 isNormal = _mm512_cmpge_epi32_mask(e, _mm512_set1_epi32(10));
  const __mmask16 isZero = _mm512_cmpeq_epi32_mask(e, _mm512_setzero_si512());
  const __m512i bits = _mm512_mask_blend_epi32(isNormal, subnormal, normal);
  return _mm512_castsi512_ps(_mm512_maskz_mov_epi32(static_cast<__mmask16>(~isZero), bits));
}

// Lane j of the woven vector v takes float 16 v + j of the row: channel
// (16 v + j) % 3 of pixel (16 v + j) / 3. The first permutation takes red and
// green from the first two planes (index 16 + p is the second's), the second
// blue from the third, keeping what the first placed.
struct WeaveIndices {
  alignas(64) int redGreen[3][16];
  alignas(64) int blue[3][16];
};

constexpr WeaveIndices MakeWeaveIndices() {
  WeaveIndices w{};
  for (int v = 0; v < 3; ++v) {
    for (int j = 0; j < 16; ++j) {
      const int f = 16 * v + j, pixel = f / 3, channel = f % 3;
      w.redGreen[v][j] = channel == 0 ? pixel : channel == 1 ? 16 + pixel : 0;
      w.blue[v][j] = channel == 2 ? 16 + pixel : j;
    }
  }
  return w;
}

constexpr WeaveIndices g_weave = MakeWeaveIndices();

// Sixteen bytes of a plane as 32-bit lanes.
__attribute__((target("avx512f"), always_inline)) inline __m512i WidenSixteen(const unsigned char* plane) {
  return _mm512_maskz_cvtepu8_epi32(kAllLanes, _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane)));
}

// (m + 0.5) * scale for sixteen mantissa bytes of a plane.
__attribute__((target("avx512f"), always_inline)) inline __m512 ScaledPlane(const unsigned char* plane, __m512 half,
                                                                            __m512 scale) {
  return _mm512_mul_ps(_mm512_add_ps(_mm512_maskz_cvtepi32_ps(kAllLanes, WidenSixteen(plane)), half), scale);
}

// ConvertPlanes sixteen pixels at a time in 512-bit lanes: each plane
// converted whole, (m + 0.5) * 2^(E - 136) with the very operations and
// scales of the table path, then woven into three vectors of the row.
__attribute__((target("avx512f"))) int ConvertPlanesAvx512(const unsigned char* r, const unsigned char* g,
                                                           const unsigned char* b, const unsigned char* e,
                                                           int length, float* row) {
  const __m512 half = _mm512_set1_ps(0.5f);
  __m512i redGreen[3], blue[3];
  for (int v = 0; v < 3; ++v) {
    redGreen[v] = _mm512_load_si512(g_weave.redGreen[v]);
    blue[v] = _mm512_load_si512(g_weave.blue[v]);
  }
  int i = 0;
  for (; i + 16 <= length; i += 16) {
    const __m512 scale = ExponentScales16(WidenSixteen(e + i));
    const __m512 red = ScaledPlane(r + i, half, scale), green = ScaledPlane(g + i, half, scale);
    const __m512 blueValues = ScaledPlane(b + i, half, scale);
    float* out = row + 3 * static_cast<std::size_t>(i);
    for (int v = 0; v < 3; ++v) {
      const __m512 rg = _mm512_permutex2var_ps(red, redGreen[v], green);
      _mm512_storeu_ps(out + 16 * v, _mm512_permutex2var_ps(rg, blue[v], blueValues));
    }
  }
  return i;
}

bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f");
  return has;
}
#endif

// Whether the widest vector path may be taken (color_testing).
std::atomic<bool> g_wideVectors{true};

// A planar scanline into floats: sixteen pixels at a time, the planes woven
// back into RGBE pixels.
void ConvertPlanes(const unsigned char* planes, int length, float* row) {
  const unsigned char* r = planes;
  const unsigned char* g = r + length;
  const unsigned char* b = g + length;
  const unsigned char* e = b + length;
  int i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  if (g_wideVectors.load(std::memory_order_relaxed) && HasAvx512()) i = ConvertPlanesAvx512(r, g, b, e, length, row);
#endif
#if defined(__SSE2__)
  // The last pixel written whole is the row's last but one.
  for (; i + 17 <= length; i += 16) {
    auto load = [i](const unsigned char* plane) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(plane + i));
    };
    const __m128i rv = load(r), gv = load(g), bv = load(b), ev = load(e);
    const __m128i rgLow = _mm_unpacklo_epi8(rv, gv), rgHigh = _mm_unpackhi_epi8(rv, gv);
    const __m128i beLow = _mm_unpacklo_epi8(bv, ev), beHigh = _mm_unpackhi_epi8(bv, ev);
    float* out = row + 3 * static_cast<std::size_t>(i);
    ConvertFour(_mm_unpacklo_epi16(rgLow, beLow), out);
    ConvertFour(_mm_unpackhi_epi16(rgLow, beLow), out + 12);
    ConvertFour(_mm_unpacklo_epi16(rgHigh, beHigh), out + 24);
    ConvertFour(_mm_unpackhi_epi16(rgHigh, beHigh), out + 36);
  }
#endif
  for (; i < length; ++i) {
    const unsigned char pixel[4] = {r[i], g[i], b[i], e[i]};
    ConvertPixel(pixel, row + 3 * static_cast<std::size_t>(i));
  }
}

}  // namespace

int ReadRgbeScanline(unsigned char* buffer, int length, ByteStream& stream) {
  bool planar = false;
  return ReadScanlineBytes(buffer, length, stream, false, planar);
}

namespace color_testing {
void UseWideVectors(bool use) { g_wideVectors.store(use, std::memory_order_relaxed); }
}  // namespace color_testing

namespace {

// ReadScanline through `buffer`, of at least 4 * length + kPlaneSlack bytes.
int ReadScanlineThrough(unsigned char* buffer, float* row, int length, ByteStream& stream) {
  // Run-length scanlines are decoded into planes, where runs and literal
  // stretches are single fills and copies, and woven back as they convert.
  bool planar = false;
  if (ReadScanlineBytes(buffer, length, stream, true, planar) != 0) return -1;
  if (planar) {
    ConvertPlanes(buffer, length, row);
    return 0;
  }
  int i = 0;
#if defined(__SSE2__)
  // Four pixels at a time; the row's last pixel goes one by one so that
  // nothing is written past it.
  for (; i + 5 <= length; i += 4) {
    ConvertFour(_mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer + 4 * static_cast<std::size_t>(i))),
                row + 3 * static_cast<std::size_t>(i));
  }
#endif
  for (; i < length; ++i) ConvertPixel(buffer + 4 * static_cast<std::size_t>(i), row + 3 * static_cast<std::size_t>(i));
  return 0;
}

// The caller's buffer grown to a scanline's bytes; null when it cannot be.
unsigned char* GrowScratch(std::vector<unsigned char>& scratch, int length) {
  const std::size_t bytes = 4 * static_cast<std::size_t>(length) + kPlaneSlack;
  try {
    if (scratch.size() < bytes) scratch.resize(bytes);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return scratch.data();
}

}  // namespace

int ReadScanline(float* row, int length, ByteStream& stream) {
  if (length <= 0) return -1;
  unsigned char* buffer = GetScratchBuffer(4 * static_cast<std::size_t>(length) + kPlaneSlack);
  if (!buffer) return -1;
  return ReadScanlineThrough(buffer, row, length, stream);
}

int ReadScanline(float* row, int length, ByteStream& stream, std::vector<unsigned char>& scratch) {
  if (length <= 0) return -1;
  unsigned char* buffer = GrowScratch(scratch, length);
  return buffer ? ReadScanlineThrough(buffer, row, length, stream) : -1;
}

int SkipScanline(int length, ByteStream& stream, std::vector<unsigned char>& scratch) {
  if (length <= 0) return -1;
  unsigned char* buffer = GrowScratch(scratch, length);
  bool planar = false;
  return buffer ? ReadScanlineBytes(buffer, length, stream, true, planar) : -1;
}
