// Exposure-pattern quads on cube layers (see exposure_quad.h).
#include "platform/d3d/exposure_quad.h"

#include <cmath>
#include <cstring>

#include "platform/d3d/blend.h"
#include "platform/d3d/depth_test.h"
#include "platform/d3d/texture_sampling.h"

namespace d3dsoft {
namespace {

constexpr int kOffsetX[4] = {0, 1, 0, 1};
constexpr int kOffsetY[4] = {0, 0, 1, 1};

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int __attribute__((vector_size(16)));

struct QuadFaces {
  Float4 s, t;
  Int4 face;
};

// CubeFaceFromDirection for the four pixels of a quad at once.
[[gnu::always_inline]] inline QuadFaces CubeFaces4(Float4 x, Float4 y, Float4 z) {
  const Int4 absMask = {0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF};
  const Float4 ax = reinterpret_cast<Float4>(reinterpret_cast<Int4>(x) & absMask);
  const Float4 ay = reinterpret_cast<Float4>(reinterpret_cast<Int4>(y) & absMask);
  const Float4 az = reinterpret_cast<Float4>(reinterpret_cast<Int4>(z) & absMask);
  const Float4 zero = {0, 0, 0, 0};
  const Int4 isX = (ax >= ay) & (ax >= az);
  const Int4 isY = ~isX & (ay >= az);
  const Int4 isZ = ~isX & ~isY;
  const Int4 xNeg = x < zero, yNeg = y < zero, zNeg = z < zero;
  const Float4 m = isX ? ax : (isY ? ay : az);
  const Float4 u = isX ? (xNeg ? z : zero - z) : (isY ? x : (zNeg ? zero - x : x));
  const Float4 v = isY ? (yNeg ? zero - z : z) : zero - y;
  const Int4 one = {1, 1, 1, 1};
  const Int4 two = one + one;
  const Int4 faceIndex =
      (isX & (xNeg & one)) | (isY & ((yNeg & one) + two)) | (isZ & ((zNeg & one) + two + two));
  const Int4 valid = m > zero;
  const Float4 half = {0.5f, 0.5f, 0.5f, 0.5f};
  const Float4 inv = half / (valid ? m : half);
  return {valid ? u * inv + half : half, valid ? v * inv + half : half, valid & faceIndex};
}

// The level of detail of a quad, one for both layers: the level read, the
// weight of the next smaller one (linear mip filter only) and whether the
// quad is filtered linearly. rho² is the larger squared texel step to the
// right and downward; pixels on another face than the first are projected
// onto the first pixel's face. The point mip filter takes the nearest level,
// floor(log2(2 · rho²)) / 2 read from the float's exponent.
struct QuadPick {
  int level;
  float fraction;
  bool linear;
};

[[gnu::always_inline]] inline QuadPick PickLevels(const ExposureLayers& layers, const QuadFaces& q, Float4 x,
                                                  Float4 y, Float4 z) {
  const int top = layers.maxMipLevel;
  if (!layers.needLod) return {top, 0.0f, layers.minLinear};
  const int face = q.face[0];
  const float w = layers.topWidth[face];
  const float h = layers.topHeight[face];
  float r1, r2;
  if (q.face[1] == face && q.face[2] == face) {
    // The usual case, all on one face: both steps in one vector.
    const Float4 ds = (q.s - q.s[0]) * w, dt = (q.t - q.t[0]) * h;
    const Float4 r = ds * ds + dt * dt;
    r1 = r[1], r2 = r[2];
  } else {
    float ps[3] = {q.s[0], q.s[1], q.s[2]}, pt[3] = {q.t[0], q.t[1], q.t[2]};
    for (int p = 1; p < 3; ++p) {
      const float dir[3] = {x[p], y[p], z[p]};
      if (q.face[p] != face && !ProjectOntoCubeFace(face, dir[0], dir[1], dir[2], ps[p], pt[p])) {
        return {top, 0.0f, layers.magLinear};
      }
    }
    const float ax = (ps[1] - ps[0]) * w, ay = (pt[1] - pt[0]) * h;
    const float bx = (ps[2] - ps[0]) * w, by = (pt[2] - pt[0]) * h;
    r1 = ax * ax + ay * ay, r2 = bx * bx + by * by;
  }
  const float r = r1 > r2 ? r1 : r2;
  if (!(r > 1.0f)) return {top, 0.0f, layers.magLinear};  // magnified: the top level
  int level = top;
  float fraction = 0.0f;
  if (layers.mipFilter == D3DTFP_POINT) {
    const float twice = 2.0f * r;
    uint32_t bits;
    std::memcpy(&bits, &twice, 4);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
    level = exponent >> 1;
  } else if (layers.mipFilter == D3DTFP_LINEAR) {
    const float lod = std::fmin(0.5f * std::log2(r), 32.0f);
    const int base = static_cast<int>(lod);  // lod > 0: truncation is the floor
    level = base;
    if (base >= top && base < layers.lastLevel) fraction = lod - static_cast<float>(base);
  }
  if (level < top) level = top;
  return {level < layers.lastLevel ? level : layers.lastLevel, fraction, layers.minLinear};
}

// Four texels from one layer of a level, one per lane. Every lane is
// fetched, masked or not: clamping keeps each address inside its face, and
// only covered pixels are written.
[[gnu::always_inline]] inline Int4 Gather(const uint32_t* const* faces, const Int4& face,
                                          const Int4& offset) {
  return Int4{static_cast<int>(faces[face[0]][offset[0]]), static_cast<int>(faces[face[1]][offset[1]]),
              static_cast<int>(faces[face[2]][offset[2]]), static_cast<int>(faces[face[3]][offset[3]])};
}

// Offsets of the nearest texels of a level.
[[gnu::always_inline]] inline Int4 NearestOffsets(const ExposureLayers::Level& l, const QuadFaces& q) {
  Int4 i = __builtin_convertvector(q.s * l.width, Int4);
  Int4 j = __builtin_convertvector(q.t * l.height, Int4);
  const Int4 wMax = Int4{} + l.widthMax;
  const Int4 hMax = Int4{} + l.heightMax;
  const Int4 zero = {0, 0, 0, 0};
  i = i > wMax ? wMax : (i < zero ? zero : i);
  j = j > hMax ? hMax : (j < zero ? zero : j);
  return j * l.pitch + i;
}

// Per channel, the texel values 256 · t0 + 16 · t1 (saturating pair, a
// saturated middle texel as t0 = 256) or 256 · t0 + t1 of four texel pairs
// (see ExposureTexelValue).
struct ChannelValues {
  Float4 r, g, b;
};

// How the channels of a triangle decode: none from the saturating pair, all
// of them, or a mix told per channel at run time.
enum PairMode { kPlainPairs, kSaturatingPairs, kMixedPairs };

// A channel's decoding for kMixedPairs, branch-free: the fine layer's shift
// and a mask that turns a saturated middle texel into 256.
struct ChannelDecode {
  int fineShift;   // 4 for the saturating pair, else 0
  Int4 saturated;  // all ones for the saturating pair
};

template <int kShift>
[[gnu::always_inline]] inline Int4 ShiftRight(Int4 v) {
  if constexpr (kShift >= 0) {
    return v >> kShift;
  } else {
    return v << -kShift;
  }
}

template <int kShift, PairMode kMode>
[[gnu::always_inline]] inline Float4 DecodeChannel(const ChannelDecode& c, Int4 a, Int4 b) {
  const Int4 byteMask = {0xFF, 0xFF, 0xFF, 0xFF};
  Int4 n;
  if constexpr (kMode == kPlainPairs) {
    n = (ShiftRight<kShift - 8>(a) & (byteMask << 8)) + (ShiftRight<kShift>(b) & byteMask);
  } else {
    const Int4 t0 = ShiftRight<kShift>(a) & byteMask;
    // Comparisons give -1 in true lanes: subtracting adds one.
    if constexpr (kMode == kSaturatingPairs) {
      n = ((t0 - (t0 == byteMask)) << 8) + (ShiftRight<kShift - 4>(b) & (byteMask << 4));
    } else {
      n = ((t0 - ((t0 == byteMask) & c.saturated)) << 8) +
          ((ShiftRight<kShift>(b) & byteMask) << c.fineShift);
    }
  }
  return __builtin_convertvector(n, Float4);
}

template <PairMode kMode>
[[gnu::always_inline]] inline ChannelValues Decode(const ChannelDecode c[3], Int4 a, Int4 b) {
  return {DecodeChannel<16, kMode>(c[0], a, b), DecodeChannel<8, kMode>(c[1], a, b),
          DecodeChannel<0, kMode>(c[2], a, b)};
}

// The texel pairs of one layer pair at a point.
template <PairMode kMode>
[[gnu::always_inline]] inline ChannelValues PairAt(const ExposureLayers::Level& l, const Int4& face,
                                                   const Int4& offset, const ChannelDecode c[3]) {
  const Int4 zero = {0, 0, 0, 0};
  const Int4 a = l.faces0 != nullptr ? Gather(l.faces0, face, offset) : zero;
  const Int4 b = l.faces1 != nullptr ? Gather(l.faces1, face, offset) : zero;
  return Decode<kMode>(c, a, b);
}

[[gnu::always_inline]] inline Float4 Lerp(Float4 a, Float4 b, Float4 w) { return a + w * (b - a); }

[[gnu::always_inline]] inline ChannelValues Lerp(const ChannelValues& a, const ChannelValues& b, Float4 w) {
  return {Lerp(a.r, b.r, w), Lerp(a.g, b.g, w), Lerp(a.b, b.b, w)};
}

// The 2 × 2 texels around each of four pixels, clamped to their face
// (offsets of columns i0, i1 in rows j0, j1), and the weights of the second
// column and row.
struct Footprint {
  Int4 o00, o10, o01, o11;
  Float4 ax, ay;
};

[[gnu::always_inline]] inline Footprint BilinearFootprint(const ExposureLayers::Level& l,
                                                          const QuadFaces& q) {
  const Float4 fx = q.s * l.width - 0.5f;
  const Float4 fy = q.t * l.height - 0.5f;
  const Int4 one = {1, 1, 1, 1};
  // Coordinates are at least -0.5: truncating fx + 1 floors fx.
  const Int4 x0 = __builtin_convertvector(fx + 1.0f, Int4) - one;
  const Int4 y0 = __builtin_convertvector(fy + 1.0f, Int4) - one;
  const Int4 zero = {0, 0, 0, 0};
  const Int4 wMax = Int4{} + l.widthMax;
  const Int4 hMax = Int4{} + l.heightMax;
  const Int4 x1 = x0 + one, y1 = y0 + one;
  const Int4 i0 = x0 < zero ? zero : (x0 > wMax ? wMax : x0);
  const Int4 i1 = x1 > wMax ? wMax : (x1 < zero ? zero : x1);
  const Int4 r0 = (y0 < zero ? zero : (y0 > hMax ? hMax : y0)) * l.pitch;
  const Int4 r1 = (y1 > hMax ? hMax : (y1 < zero ? zero : y1)) * l.pitch;
  return {r0 + i0,
          r0 + i1,
          r1 + i0,
          r1 + i1,
          fx - __builtin_convertvector(x0, Float4),
          fy - __builtin_convertvector(y0, Float4)};
}

// The values of a level for four pixels: the nearest texel pair, or the
// bilinear blend of the decoded values of the 2 × 2 texel pairs around each
// pixel, clamped to its face.
template <PairMode kMode>
[[gnu::always_inline]] inline ChannelValues LevelValues(const ExposureLayers::Level& l, bool linear,
                                                        const QuadFaces& q, const ChannelDecode c[3]) {
  if (!linear) return PairAt<kMode>(l, q.face, NearestOffsets(l, q), c);
  const Footprint f = BilinearFootprint(l, q);
  const ChannelValues upper =
      Lerp(PairAt<kMode>(l, q.face, f.o00, c), PairAt<kMode>(l, q.face, f.o10, c), f.ax);
  const ChannelValues lower =
      Lerp(PairAt<kMode>(l, q.face, f.o01, c), PairAt<kMode>(l, q.face, f.o11, c), f.ax);
  return Lerp(upper, lower, f.ay);
}

// Filtered quads of a uniform pair mode go pixel by pixel instead: the four
// texel pairs of a pixel's footprint decode for all channels at once, lanes
// blue, green, red and the unused byte, whose scale is 0.
using Byte16 = unsigned char __attribute__((vector_size(16)));
// Lane i of the result is lane i of the concatenation a:b (indices 0 to
// 2n - 1); gcc and clang spell the same operation differently.
#if defined(__clang__)
#define SKYVUE_SHUFFLE2(a, b, Vector, ...) __builtin_shufflevector(a, b, __VA_ARGS__)
#else
#define SKYVUE_SHUFFLE2(a, b, Vector, ...) __builtin_shuffle(a, b, Vector{__VA_ARGS__})
#endif
using Word8 = unsigned short __attribute__((vector_size(16)));
using Short8 = short __attribute__((vector_size(16)));

// The values of four taps (lanes of a: stage-0 texels, of b: stage-1 texels),
// one Float4 per tap: 256 · t0 + t1, or for the saturating pair a sixteenth
// of 256 · t0' + 16 · t1 (its scale is sixteen times larger).
template <PairMode kMode>
[[gnu::always_inline]] inline void DecodeTaps(Int4 a, Int4 b, Float4 out[4]) {
  const Byte16 ab = reinterpret_cast<Byte16>(a), bb = reinterpret_cast<Byte16>(b);
  Word8 low, high;  // taps 0 and 1, taps 2 and 3, one word per channel
  if constexpr (kMode == kPlainPairs) {
    // Interleaved bytes: the stage-1 byte low, the stage-0 byte high.
    low = reinterpret_cast<Word8>(
        SKYVUE_SHUFFLE2(bb, ab, Byte16, 0, 16, 1, 17, 2, 18, 3, 19, 4, 20, 5, 21, 6, 22, 7, 23));
    high = reinterpret_cast<Word8>(
        SKYVUE_SHUFFLE2(bb, ab, Byte16, 8, 24, 9, 25, 10, 26, 11, 27, 12, 28, 13, 29, 14, 30, 15, 31));
  } else {
    const Byte16 zero = {};
#define SKYVUE_LOW_BYTES 0, 16, 1, 16, 2, 16, 3, 16, 4, 16, 5, 16, 6, 16, 7, 16
#define SKYVUE_HIGH_BYTES 8, 16, 9, 16, 10, 16, 11, 16, 12, 16, 13, 16, 14, 16, 15, 16
    Short8 t0Low = reinterpret_cast<Short8>(SKYVUE_SHUFFLE2(ab, zero, Byte16, SKYVUE_LOW_BYTES));
    Short8 t0High = reinterpret_cast<Short8>(SKYVUE_SHUFFLE2(ab, zero, Byte16, SKYVUE_HIGH_BYTES));
    const Short8 t1Low = reinterpret_cast<Short8>(SKYVUE_SHUFFLE2(bb, zero, Byte16, SKYVUE_LOW_BYTES));
    const Short8 t1High = reinterpret_cast<Short8>(SKYVUE_SHUFFLE2(bb, zero, Byte16, SKYVUE_HIGH_BYTES));
    const Short8 full = Short8{} + 255;
    // A saturated middle texel counts as 256 (true lanes are -1).
    t0Low -= t0Low == full;
    t0High -= t0High == full;
    low = reinterpret_cast<Word8>((t0Low << 4) + t1Low);
    high = reinterpret_cast<Word8>((t0High << 4) + t1High);
  }
#undef SKYVUE_LOW_BYTES
#undef SKYVUE_HIGH_BYTES
  const Word8 zero = {};
  out[0] = __builtin_convertvector(
      reinterpret_cast<Int4>(SKYVUE_SHUFFLE2(low, zero, Word8, 0, 8, 1, 8, 2, 8, 3, 8)), Float4);
  out[1] = __builtin_convertvector(
      reinterpret_cast<Int4>(SKYVUE_SHUFFLE2(low, zero, Word8, 4, 8, 5, 8, 6, 8, 7, 8)), Float4);
  out[2] = __builtin_convertvector(
      reinterpret_cast<Int4>(SKYVUE_SHUFFLE2(high, zero, Word8, 0, 8, 1, 8, 2, 8, 3, 8)), Float4);
  out[3] = __builtin_convertvector(
      reinterpret_cast<Int4>(SKYVUE_SHUFFLE2(high, zero, Word8, 4, 8, 5, 8, 6, 8, 7, 8)), Float4);
}

// The bilinear values of a level for each pixel of a quad (lanes blue,
// green, red, unused), from the same footprint as LevelValues.
template <PairMode kMode>
[[gnu::always_inline]] inline void BilinearPixels(const ExposureLayers::Level& l, const QuadFaces& q,
                                                  Float4 out[4]) {
  const Footprint f = BilinearFootprint(l, q);
  const Int4 &o00 = f.o00, &o10 = f.o10, &o01 = f.o01, &o11 = f.o11;
  const Int4 zero = {0, 0, 0, 0};
  for (int p = 0; p < 4; ++p) {
    Int4 a = zero, b = zero;
    if (l.faces0 != nullptr) {
      const uint32_t* t = l.faces0[q.face[p]];
      a = Int4{static_cast<int>(t[o00[p]]), static_cast<int>(t[o10[p]]), static_cast<int>(t[o01[p]]),
               static_cast<int>(t[o11[p]])};
    }
    if (l.faces1 != nullptr) {
      const uint32_t* t = l.faces1[q.face[p]];
      b = Int4{static_cast<int>(t[o00[p]]), static_cast<int>(t[o10[p]]), static_cast<int>(t[o01[p]]),
               static_cast<int>(t[o11[p]])};
    }
    Float4 tap[4];
    DecodeTaps<kMode>(a, b, tap);
    const Float4 wx = Float4{} + f.ax[p], wy = Float4{} + f.ay[p];
    const Float4 upper = Lerp(tap[0], tap[1], wx);
    const Float4 lower = Lerp(tap[2], tap[3], wx);
    out[p] = Lerp(upper, lower, wy);
  }
}

// Shown bytes of four pixels from their values (see ExposureShownValue), rounded.
[[gnu::always_inline]] inline Int4 Show(Float4 value, float scale) {
  const Float4 v = value * scale + 0.5f;
  const Float4 top = {255.0f, 255.0f, 255.0f, 255.0f};
  return __builtin_convertvector(v < top ? v : top, Int4);
}

}  // namespace

void ViewLayers(const TextureUnit* layer0, const TextureUnit* layer1, ExposureLayers& view) {
  const TextureUnit& lead = layer0 != nullptr ? *layer0 : *layer1;
  view.mipFilter = lead.mipFilter;
  view.magLinear = lead.magFilter == D3DTFG_LINEAR;
  view.minLinear = lead.minFilter == D3DTFN_LINEAR;
  view.needLod = lead.mipFilter != D3DTFP_NONE || view.magLinear != view.minLinear;
  view.maxMipLevel = lead.maxMipLevel > 0 ? lead.maxMipLevel : 0;
  view.lastLevel = lead.levelCount - 1;
  for (int face = 0; face < kCubeFaceCount; ++face) {
    view.topWidth[face] = static_cast<float>(lead.level[face][0].width);
    view.topHeight[face] = static_cast<float>(lead.level[face][0].height);
  }
  // All faces of a level share its size, and both layers their sizes.
  for (int level = 0; level < lead.levelCount && level < kMaxMipLevels; ++level) {
    const MipLevel& l = lead.level[0][level];
    view.level[level] = {static_cast<float>(l.width),
                         static_cast<float>(l.height),
                         l.width - 1,
                         l.height - 1,
                         l.pitch,
                         layer0 != nullptr ? layer0->faceTexels[level] : nullptr,
                         layer1 != nullptr ? layer1->faceTexels[level] : nullptr};
  }
}

bool PrepareExposureFastPath(const DerivedState& d, ExposureFastPath& out) {
  if (!d.exposure.active || d.stageCount < 2 || d.alphaTest) return false;
  const int u0 = d.stages[0].unit;
  const int u1 = d.stages[1].unit;
  const TextureUnit* layer0 = u0 >= 0 ? &d.units[u0] : nullptr;
  const TextureUnit* layer1 = u1 >= 0 ? &d.units[u1] : nullptr;
  if ((layer0 && !layer0->cube) || (layer1 && !layer1->cube)) return false;
  out.layer0 = layer0 != nullptr;
  out.layer1 = layer1 != nullptr;
  out.layers = ExposureLayers{};
  if (layer0 != nullptr || layer1 != nullptr) {
    if (layer0 && layer1 && !SameLevelSizes(*layer0, *layer1)) return false;
    ViewLayers(layer0, layer1, out.layers);
  }
  out.varying0 = layer0 ? layer0->varying : 0;
  out.varying1 = layer1 ? layer1->varying : 0;
  out.sharedDirection = !layer0 || !layer1 || SameCoordinates(*layer0, *layer1);
  // Layers on their own directions are only taken point-filtered at one level.
  const ExposureLayers& l = out.layers;
  if (!out.sharedDirection && (l.needLod || l.minLinear)) return false;
  out.filtered = l.magLinear || l.minLinear || l.mipFilter == D3DTFP_LINEAR;
  const bool sourceOnly = d.srcBlend == D3DBLEND_ONE && d.destBlend == D3DBLEND_ZERO;
  const bool alphaOver =
      d.srcBlend == D3DBLEND_SRCALPHA && d.destBlend == D3DBLEND_INVSRCALPHA && d.exposure.alpha == 1.0f;
  out.opaqueWrite = !d.blend || sourceOnly || alphaOver;
  return true;
}

namespace {

// The quads [x0, x1] (step 2) of the row pair at qy; pixel columns
// [lo0, hi0] of the upper row and [lo1, hi1] of the lower one are covered
// (an empty range for a row outside the triangle or the band).
// kFiltered: a linear filter or mip filter may be met; without it every quad
// reads the nearest texels of one level, in leaner code.
template <bool kFiltered, PairMode kMode>
[[gnu::always_inline]] inline void ShadeSpanBody(const DerivedState& d, const ExposureFastPath& path,
                                                 const ExposureTriangle& et, const DrawTarget& target,
                                                 const ExposureSpan& span) {
  const SetupTriangle& tri = *et.tri;
  const int qy = span.qy;
  const float ry = static_cast<float>(qy - tri.refY);
  // Directions need no division by w: only their direction matters.
  const Float4 ox = {0, 1, 0, 1}, oy = {0, 0, 1, 1};
  const Float4 y = ry + oy;
  const Plane* p0 = et.planes + (path.layer0 ? path.varying0 : path.varying1);
  const Plane* p1 = et.planes + path.varying1;
  // The row's share of each plane, c + dx·x + dy·y evaluated left to right.
  const Float4 dy0[3] = {p0[0].dy * y, p0[1].dy * y, p0[2].dy * y};
  const Float4 dy1[3] = {p1[0].dy * y, p1[1].dy * y, p1[2].dy * y};
  const Float4 zero4 = {0, 0, 0, 0};
  const Float4 c0[3] = {zero4 + p0[0].c, zero4 + p0[1].c, zero4 + p0[2].c};
  const Float4 dx0[3] = {zero4 + p0[0].dx, zero4 + p0[1].dx, zero4 + p0[2].dx};
  const Float4 c1[3] = {zero4 + p1[0].c, zero4 + p1[1].c, zero4 + p1[2].c};
  const Float4 dx1[3] = {zero4 + p1[0].dx, zero4 + p1[1].dx, zero4 + p1[2].dx};
  // Quads from fullLo to fullHi have all four pixels inside.
  const int fullLo = span.lo0 > span.lo1 ? span.lo0 : span.lo1;
  const int fullHi = (span.hi0 < span.hi1 ? span.hi0 : span.hi1) - 1;
  const float scale[3] = {et.channels[0].scale * (1.0f / 16.0f), et.channels[1].scale * (1.0f / 16.0f),
                          et.channels[2].scale * (1.0f / 16.0f)};
  // Per-pixel lanes blue, green, red, unused; the saturating pair's values
  // come in sixteenths.
  const float pixelFactor = kMode == kSaturatingPairs ? 16.0f : 1.0f;
  const Float4 pixelScale = {scale[2] * pixelFactor, scale[1] * pixelFactor, scale[0] * pixelFactor, 0.0f};
  ChannelDecode decode[3];
  for (int k = 0; k < 3; ++k) {
    const bool saturates = et.channels[k].saturates;
    decode[k] = {saturates ? 4 : 0, Int4{} + (saturates ? -1 : 0)};
  }
  const bool opaqueWrite = path.opaqueWrite, depthTest = d.depthTest, depthWrite = d.depthWrite;
  const bool fullWrite = opaqueWrite && !depthTest && !depthWrite;
  const bool shared = path.sharedDirection;
  const ExposureLayers& layers = path.layers;
  // The target is only written here, never read through the state.
  uint32_t* __restrict const color = target.color;
  float* __restrict const depthBuffer = target.depth;
  const size_t pitch = static_cast<size_t>(target.pitch);
  uint32_t* __restrict const row = color + static_cast<size_t>(qy) * pitch;
  for (int qx = span.x0; qx <= span.x1; qx += 2) {
    unsigned mask = 0xFu;
    if (qx < fullLo || qx > fullHi) {
      mask = 0;
      if (qx >= span.lo0 && qx <= span.hi0) mask |= 1u;
      if (qx + 1 >= span.lo0 && qx + 1 <= span.hi0) mask |= 2u;
      if (qx >= span.lo1 && qx <= span.hi1) mask |= 4u;
      if (qx + 1 >= span.lo1 && qx + 1 <= span.hi1) mask |= 8u;
      if (mask == 0) continue;
    }
    const float rx = static_cast<float>(qx - tri.refX);
    const size_t base = static_cast<size_t>(qy) * pitch + static_cast<size_t>(qx);
    float z[4] = {};  // written when depth is tested, which depth writes imply
    if (depthTest) {
      const size_t index[4] = {base, base + 1, base + pitch, base + pitch + 1};
      for (int p = 0; p < 4; ++p) {
        const float depth =
            tri.z.c + tri.z.dx * (rx + kOffsetX[p]) + tri.z.dy * (ry + kOffsetY[p]) - d.depthBias;
        z[p] = depth > 0.0f ? (depth < 1.0f ? depth : 1.0f) : 0.0f;
        if ((mask & (1u << p)) && !DepthPasses(d.depthFunc, z[p], depthBuffer[index[p]])) mask &= ~(1u << p);
      }
      if (mask == 0) continue;
    }
    const Float4 x = rx + ox;
    const Float4 a0 = c0[0] + dx0[0] * x + dy0[0];
    const Float4 b0 = c0[1] + dx0[1] * x + dy0[1];
    const Float4 e0 = c0[2] + dx0[2] * x + dy0[2];
    const QuadFaces q0 = CubeFaces4(a0, b0, e0);
    ChannelValues v;
    Int4 r, g, b;
    bool shown = false;
    if (shared) {
      const QuadPick pick = PickLevels(layers, q0, a0, b0, e0);
      if constexpr (kFiltered && kMode != kMixedPairs) {
        if (pick.linear) {
          Float4 value[4];
          BilinearPixels<kMode>(layers.level[pick.level], q0, value);
          if (pick.fraction > 0.0f) {
            Float4 next[4];
            BilinearPixels<kMode>(layers.level[pick.level + 1], q0, next);
            const Float4 f = Float4{} + pick.fraction;
            for (int p = 0; p < 4; ++p) value[p] = Lerp(value[p], next[p], f);
          }
          Int4 pixel[4];
          const Float4 top = {255.0f, 255.0f, 255.0f, 255.0f};
          for (int p = 0; p < 4; ++p) {
            const Float4 t = value[p] * pixelScale + 0.5f;
            pixel[p] = __builtin_convertvector(t < top ? t : top, Int4);
          }
          // Lanes blue, green, red of each pixel into one vector per channel.
          b = Int4{pixel[0][0], pixel[1][0], pixel[2][0], pixel[3][0]};
          g = Int4{pixel[0][1], pixel[1][1], pixel[2][1], pixel[3][1]};
          r = Int4{pixel[0][2], pixel[1][2], pixel[2][2], pixel[3][2]};
          shown = true;
        }
      }
      if (!shown) v = LevelValues<kMode>(layers.level[pick.level], kFiltered && pick.linear, q0, decode);
      if (kFiltered && !shown && pick.fraction > 0.0f) {
        v = Lerp(v, LevelValues<kMode>(layers.level[pick.level + 1], pick.linear, q0, decode),
                 Float4{} + pick.fraction);
      }
    } else {
      // Both layers present, each on its own direction, nearest texels of the top level.
      const Float4 a1 = c1[0] + dx1[0] * x + dy1[0];
      const Float4 b1 = c1[1] + dx1[1] * x + dy1[1];
      const Float4 e1 = c1[2] + dx1[2] * x + dy1[2];
      const QuadFaces q1 = CubeFaces4(a1, b1, e1);
      const ExposureLayers::Level& l = layers.level[layers.maxMipLevel];
      v = Decode<kMode>(decode, Gather(l.faces0, q0.face, NearestOffsets(l, q0)),
                        Gather(l.faces1, q1.face, NearestOffsets(l, q1)));
    }
    if (!shown) {
      r = Show(v.r, scale[0]);
      g = Show(v.g, scale[1]);
      b = Show(v.b, scale[2]);
    }
    const Int4 packed = (r << 16) | (g << 8) | b;
    if (fullWrite && mask == 0xFu) {
      using Int2 = int __attribute__((vector_size(8)));
      const Int2 upper = {packed[0], packed[1]}, lower = {packed[2], packed[3]};
      std::memcpy(row + qx, &upper, sizeof upper);
      std::memcpy(row + pitch + qx, &lower, sizeof lower);
      continue;
    }
    const size_t index[4] = {base, base + 1, base + pitch, base + pitch + 1};
    for (int p = 0; p < 4; ++p) {
      if (!(mask & (1u << p))) continue;
      uint32_t out = static_cast<uint32_t>(packed[p]);
      if (!opaqueWrite) {
        const float source[4] = {r[p] / 255.0f, g[p] / 255.0f, b[p] / 255.0f, d.exposure.alpha};
        out = BlendTexel(d, source, color[index[p]]);
      }
      color[index[p]] = out;
      if (depthWrite) depthBuffer[index[p]] = z[p];
    }
  }
}

// The same code built for SSE4.1, whose blends, minima and 32-bit products
// the quad arithmetic uses throughout; chosen at run time where present.
template <bool kFiltered, PairMode kMode>
__attribute__((target("sse4.1"))) void ShadeSpanSse41(const DerivedState& d, const ExposureFastPath& path,
                                                      const ExposureTriangle& et, const DrawTarget& target,
                                                      const ExposureSpan& span) {
  ShadeSpanBody<kFiltered, kMode>(d, path, et, target, span);
}

template <bool kFiltered, PairMode kMode>
void ShadeSpanBaseline(const DerivedState& d, const ExposureFastPath& path, const ExposureTriangle& et,
                       const DrawTarget& target, const ExposureSpan& span) {
  ShadeSpanBody<kFiltered, kMode>(d, path, et, target, span);
}

using SpanFunction = void (*)(const DerivedState&, const ExposureFastPath&, const ExposureTriangle&,
                              const DrawTarget&, const ExposureSpan&);

// By filtering (nearest, filtered), then by PairMode.
struct SpanFunctions {
  SpanFunction shade[2][3];
};

SpanFunctions ChooseSpanFunctions() {
  __builtin_cpu_init();
  if (__builtin_cpu_supports("sse4.1")) {
    return {{{ShadeSpanSse41<false, kPlainPairs>, ShadeSpanSse41<false, kSaturatingPairs>,
              ShadeSpanSse41<false, kMixedPairs>},
             {ShadeSpanSse41<true, kPlainPairs>, ShadeSpanSse41<true, kSaturatingPairs>,
              ShadeSpanSse41<true, kMixedPairs>}}};
  }
  return {{{ShadeSpanBaseline<false, kPlainPairs>, ShadeSpanBaseline<false, kSaturatingPairs>,
            ShadeSpanBaseline<false, kMixedPairs>},
           {ShadeSpanBaseline<true, kPlainPairs>, ShadeSpanBaseline<true, kSaturatingPairs>,
            ShadeSpanBaseline<true, kMixedPairs>}}};
}

}  // namespace

void ShadeExposureSpan(const DerivedState& d, const ExposureFastPath& path, const ExposureTriangle& et,
                       const DrawTarget& target, const ExposureSpan& span) {
  static const SpanFunctions functions = ChooseSpanFunctions();
  const bool s0 = et.channels[0].saturates, s1 = et.channels[1].saturates, s2 = et.channels[2].saturates;
  const PairMode mode = s0 && s1 && s2 ? kSaturatingPairs : (!s0 && !s1 && !s2 ? kPlainPairs : kMixedPairs);
  functions.shade[path.filtered ? 1 : 0][mode](d, path, et, target, span);
}

}  // namespace d3dsoft
