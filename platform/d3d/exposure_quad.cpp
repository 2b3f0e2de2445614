// Exposure-pattern quads on point-filtered cube layers (see exposure_quad.h).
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

bool PointCube(const TextureUnit& unit) {
  return unit.cube && unit.magFilter != D3DTFG_LINEAR && unit.minFilter != D3DTFN_LINEAR &&
         unit.mipFilter != D3DTFP_LINEAR;
}

bool SameCoordinates(const TextureUnit& a, const TextureUnit& b) {
  return a.coordSet == b.coordSet && a.coordMode == b.coordMode && a.transformFlags == b.transformFlags &&
         std::memcmp(&a.transform, &b.transform, sizeof(D3DMATRIX)) == 0;
}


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

// Level chosen by the point mip filter for the quad: the nearest level to
// log2 of the larger texel step, floor(log2(2 · rho²)) / 2 read from the
// float's exponent. Pixels on another face than the first are projected
// onto the first pixel's face.
[[gnu::always_inline]] inline int QuadLevel(const ExposureLayer& unit, const QuadFaces& q, Float4 x, Float4 y,
                                            Float4 z) {
  if (!unit.pointMip) return unit.maxMipLevel;
  const int face = q.face[0];
  const float w = unit.topWidth[face];
  const float h = unit.topHeight[face];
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
      if (q.face[p] != face && !ProjectOntoCubeFace(face, dir[0], dir[1], dir[2], ps[p], pt[p])) return unit.maxMipLevel;
    }
    const float ax = (ps[1] - ps[0]) * w, ay = (pt[1] - pt[0]) * h;
    const float bx = (ps[2] - ps[0]) * w, by = (pt[2] - pt[0]) * h;
    r1 = ax * ax + ay * ay, r2 = bx * bx + by * by;
  }
  const float twice = 2.0f * (r1 > r2 ? r1 : r2);
  int level = unit.maxMipLevel;
  if (twice >= 2.0f) {  // below that the quad is magnified: the top level
    uint32_t bits;
    std::memcpy(&bits, &twice, 4);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
    level = exponent >> 1;
    if (level < unit.maxMipLevel) level = unit.maxMipLevel;
  }
  return level < unit.lastLevel ? level : unit.lastLevel;
}

// The four texels of a quad from one level of a cube layer. Every lane is
// fetched, masked or not: clamping keeps each address inside its face, and
// only covered pixels are written.
[[gnu::always_inline]] inline Int4 FetchQuad(const ExposureLayer::Level& l, const QuadFaces& q) {
  Int4 i = __builtin_convertvector(q.s * l.width, Int4);
  Int4 j = __builtin_convertvector(q.t * l.height, Int4);
  const Int4 wMax = Int4{} + l.widthMax;
  const Int4 hMax = Int4{} + l.heightMax;
  const Int4 zero = {0, 0, 0, 0};
  i = i > wMax ? wMax : (i < zero ? zero : i);
  j = j > hMax ? hMax : (j < zero ? zero : j);
  const Int4 offset = j * l.pitch + i;
  const uint32_t* const* faces = l.faces;
  return Int4{static_cast<int>(faces[q.face[0]][offset[0]]), static_cast<int>(faces[q.face[1]][offset[1]]),
              static_cast<int>(faces[q.face[2]][offset[2]]), static_cast<int>(faces[q.face[3]][offset[3]])};
}

// One channel of the exposure result for four pixels (see ExposureShownByte).
[[gnu::always_inline]] inline Int4 ShowChannel(const ExposureChannel& c, float scale, Int4 a, Int4 b,
                                               int shift) {
  const Int4 byteMask = {0xFF, 0xFF, 0xFF, 0xFF};
  const Int4 t0 = (a >> shift) & byteMask;
  const Int4 t1 = (b >> shift) & byteMask;
  const Int4 n = (t0 << 8) + (c.saturates ? t1 << 4 : t1);
  const Float4 v = __builtin_convertvector(n, Float4) * scale + 0.5f;
  const Float4 top = {255.0f, 255.0f, 255.0f, 255.0f};
  Int4 shown = __builtin_convertvector(v < top ? v : top, Int4);
  if (c.saturates) shown = t0 == byteMask ? byteMask : shown;
  return shown;
}

}  // namespace

void ViewLayer(const TextureUnit& unit, ExposureLayer& view) {
  view.pointMip = unit.mipFilter == D3DTFP_POINT;
  view.maxMipLevel = unit.maxMipLevel;
  view.lastLevel = unit.levelCount - 1;
  for (int face = 0; face < kCubeFaceCount; ++face) {
    view.topWidth[face] = static_cast<float>(unit.level[face][0].width);
    view.topHeight[face] = static_cast<float>(unit.level[face][0].height);
  }
  // All faces of a level share its size.
  for (int level = 0; level < unit.levelCount && level < kMaxMipLevels; ++level) {
    const MipLevel& l = unit.level[0][level];
    view.level[level] = {static_cast<float>(l.width), static_cast<float>(l.height), l.width - 1, l.height - 1,
                         l.pitch, unit.faceTexels[level]};
  }
}

bool PrepareExposureFastPath(const DerivedState& d, ExposureFastPath& out) {
  if (!d.exposure.active || d.stageCount < 2) return false;
  const int u0 = d.stages[0].unit;
  const int u1 = d.stages[1].unit;
  out.layer0 = u0 >= 0 ? &d.units[u0] : nullptr;
  out.layer1 = u1 >= 0 ? &d.units[u1] : nullptr;
  if ((out.layer0 && !PointCube(*out.layer0)) || (out.layer1 && !PointCube(*out.layer1))) return false;
  if (out.layer0) ViewLayer(*out.layer0, out.view0);
  if (out.layer1) ViewLayer(*out.layer1, out.view1);
  out.varying0 = out.layer0 ? out.layer0->varying : 0;
  out.varying1 = out.layer1 ? out.layer1->varying : 0;
  out.sharedDirection = !out.layer0 || !out.layer1 || SameCoordinates(*out.layer0, *out.layer1);
  const bool sourceOnly = d.srcBlend == D3DBLEND_ONE && d.destBlend == D3DBLEND_ZERO;
  const bool alphaOver =
      d.srcBlend == D3DBLEND_SRCALPHA && d.destBlend == D3DBLEND_INVSRCALPHA && d.exposure.alpha == 1.0f;
  out.opaqueWrite = !d.blend || sourceOnly || alphaOver;
  return !d.alphaTest;
}

namespace {

// The quads [x0, x1] (step 2) of the row pair at qy; pixel columns
// [lo0, hi0] of the upper row and [lo1, hi1] of the lower one are covered
// (an empty range for a row outside the triangle or the band).
[[gnu::always_inline]] inline void ShadeSpanBody(const DerivedState& d, const ExposureFastPath& path,
                                                 const ExposureTriangle& et, const DrawTarget& target,
                                                 const ExposureSpan& span) {
  const SetupTriangle& tri = *et.tri;
  const int qy = span.qy;
  const float ry = static_cast<float>(qy - tri.refY);
  // Directions need no division by w: only their direction matters.
  const Float4 ox = {0, 1, 0, 1}, oy = {0, 0, 1, 1};
  const Float4 y = ry + oy;
  const Plane* p0 = et.planes + path.varying0;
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
  const ExposureChannel channel[3] = {et.channels[0], et.channels[1], et.channels[2]};
  const bool opaqueWrite = path.opaqueWrite, depthTest = d.depthTest, depthWrite = d.depthWrite;
  const bool fullWrite = opaqueWrite && !depthTest && !depthWrite;
  const bool layer0 = path.layer0 != nullptr, layer1 = path.layer1 != nullptr;
  const bool shared = path.sharedDirection;
  // A layer without the point mip filter reads one level throughout.
  const bool mip0 = path.view0.pointMip, mip1 = path.view1.pointMip;
  const int top0 = path.view0.maxMipLevel > 0 ? path.view0.maxMipLevel : 0;
  const int top1 = path.view1.maxMipLevel > 0 ? path.view1.maxMipLevel : 0;
  const ExposureLayer::Level fixed0 = path.view0.level[top0], fixed1 = path.view1.level[top1];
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
    const Int4 zero = {0, 0, 0, 0};
    const Int4 texel0 =
        layer0 ? FetchQuad(mip0 ? path.view0.level[QuadLevel(path.view0, q0, a0, b0, e0)] : fixed0, q0) : zero;
    Int4 texel1 = zero;
    if (!layer1) {
    } else if (shared) {
      texel1 = FetchQuad(mip1 ? path.view1.level[QuadLevel(path.view1, q0, a0, b0, e0)] : fixed1, q0);
    } else {
      const Float4 a1 = c1[0] + dx1[0] * x + dy1[0];
      const Float4 b1 = c1[1] + dx1[1] * x + dy1[1];
      const Float4 e1 = c1[2] + dx1[2] * x + dy1[2];
      const QuadFaces q1 = CubeFaces4(a1, b1, e1);
      texel1 = FetchQuad(mip1 ? path.view1.level[QuadLevel(path.view1, q1, a1, b1, e1)] : fixed1, q1);
    }
    const Int4 r = ShowChannel(channel[0], scale[0], texel0, texel1, 16);
    const Int4 g = ShowChannel(channel[1], scale[1], texel0, texel1, 8);
    const Int4 b = ShowChannel(channel[2], scale[2], texel0, texel1, 0);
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
__attribute__((target("sse4.1"))) void ShadeSpanSse41(const DerivedState& d, const ExposureFastPath& path,
                                                      const ExposureTriangle& et, const DrawTarget& target,
                                                      const ExposureSpan& span) {
  ShadeSpanBody(d, path, et, target, span);
}

void ShadeSpanBaseline(const DerivedState& d, const ExposureFastPath& path, const ExposureTriangle& et,
                       const DrawTarget& target, const ExposureSpan& span) {
  ShadeSpanBody(d, path, et, target, span);
}

using SpanFunction = void (*)(const DerivedState&, const ExposureFastPath&, const ExposureTriangle&,
                              const DrawTarget&, const ExposureSpan&);

SpanFunction ChooseSpanFunction() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.1") ? ShadeSpanSse41 : ShadeSpanBaseline;
}

}  // namespace

void ShadeExposureSpan(const DerivedState& d, const ExposureFastPath& path, const ExposureTriangle& et,
                       const DrawTarget& target, const ExposureSpan& span) {
  static const SpanFunction shade = ChooseSpanFunction();
  shade(d, path, et, target, span);
}

}  // namespace d3dsoft
