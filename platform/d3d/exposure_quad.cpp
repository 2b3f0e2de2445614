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

// Face coordinates of a direction on a given face; false when it points away.
[[gnu::always_inline]] inline bool OnFace(int face, const float* dir, float& s, float& t) {
  float u, v, m;
  switch (face) {
    case 0:
      m = dir[0], u = -dir[2], v = -dir[1];
      break;
    case 1:
      m = -dir[0], u = dir[2], v = -dir[1];
      break;
    case 2:
      m = dir[1], u = dir[0], v = dir[2];
      break;
    case 3:
      m = -dir[1], u = dir[0], v = -dir[2];
      break;
    case 4:
      m = dir[2], u = dir[0], v = -dir[1];
      break;
    default:
      m = -dir[2], u = -dir[0], v = -dir[1];
      break;
  }
  if (!(m > 0.0f)) return false;
  const float inv = 0.5f / m;
  s = u * inv + 0.5f;
  t = v * inv + 0.5f;
  return true;
}

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int __attribute__((vector_size(16)));

struct QuadFaces {
  Float4 s, t;
  Int4 face;
};

// CubeFaceCoordinates for the four pixels of a quad at once.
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
[[gnu::always_inline]] inline int QuadLevel(const TextureUnit& unit, const QuadFaces& q, Float4 x, Float4 y,
                                            Float4 z) {
  if (unit.mipFilter != D3DTFP_POINT) return unit.maxMipLevel;
  const int face = q.face[0];
  float ps[3] = {q.s[0], q.s[1], q.s[2]}, pt[3] = {q.t[0], q.t[1], q.t[2]};
  for (int p = 1; p < 3; ++p) {
    const float dir[3] = {x[p], y[p], z[p]};
    if (q.face[p] != face && !OnFace(face, dir, ps[p], pt[p])) return unit.maxMipLevel;
  }
  const float w = static_cast<float>(unit.level[face][0].width);
  const float h = static_cast<float>(unit.level[face][0].height);
  const float ax = (ps[1] - ps[0]) * w, ay = (pt[1] - pt[0]) * h;
  const float bx = (ps[2] - ps[0]) * w, by = (pt[2] - pt[0]) * h;
  const float r1 = ax * ax + ay * ay, r2 = bx * bx + by * by;
  const float twice = 2.0f * (r1 > r2 ? r1 : r2);
  int level = unit.maxMipLevel;
  if (twice >= 2.0f) {  // below that the quad is magnified: the top level
    uint32_t bits;
    std::memcpy(&bits, &twice, 4);
    const int exponent = static_cast<int>((bits >> 23) & 0xFF) - 127;
    level = exponent >> 1;
    if (level < unit.maxMipLevel) level = unit.maxMipLevel;
  }
  return level < unit.levelCount - 1 ? level : unit.levelCount - 1;
}

// The four texels of a quad from one level of a cube layer (0 without a layer).
[[gnu::always_inline]] inline Int4 FetchQuad(const TextureUnit* unit, int level, const QuadFaces& q,
                                             unsigned mask) {
  Int4 texels = {0, 0, 0, 0};
  if (unit == nullptr) return texels;
  // All faces of a level share its size.
  const MipLevel& l = unit->level[0][level];
  const Float4 w = {static_cast<float>(l.width), static_cast<float>(l.width), static_cast<float>(l.width),
                    static_cast<float>(l.width)};
  const Float4 h = {static_cast<float>(l.height), static_cast<float>(l.height), static_cast<float>(l.height),
                    static_cast<float>(l.height)};
  Int4 i = __builtin_convertvector(q.s * w, Int4);
  Int4 j = __builtin_convertvector(q.t * h, Int4);
  const Int4 wMax = {l.width - 1, l.width - 1, l.width - 1, l.width - 1};
  const Int4 hMax = {l.height - 1, l.height - 1, l.height - 1, l.height - 1};
  const Int4 zero = {0, 0, 0, 0};
  i = i > wMax ? wMax : (i < zero ? zero : i);
  j = j > hMax ? hMax : (j < zero ? zero : j);
  const Int4 pitch = {l.pitch, l.pitch, l.pitch, l.pitch};
  const Int4 offset = j * pitch + i;
  const uint32_t* const* faces = unit->faceTexels[level];
  for (int p = 0; p < 4; ++p) {
    if (mask & (1u << p)) texels[p] = static_cast<int>(faces[q.face[p]][offset[p]]);
  }
  return texels;
}

// One channel of the exposure result for four pixels (see ExposureShownByte).
[[gnu::always_inline]] inline Int4 ShowChannel(const ExposureChannel& c, Int4 a, Int4 b, int shift) {
  const Int4 byteMask = {0xFF, 0xFF, 0xFF, 0xFF};
  const Int4 t0 = (a >> shift) & byteMask;
  const Int4 t1 = (b >> shift) & byteMask;
  const Int4 n = (t0 << 8) + (c.saturates ? t1 << 4 : t1);
  const float scale = c.scale * (1.0f / 16.0f);
  const Float4 v = __builtin_convertvector(n, Float4) * scale + 0.5f;
  const Float4 top = {255.0f, 255.0f, 255.0f, 255.0f};
  Int4 shown = __builtin_convertvector(v < top ? v : top, Int4);
  if (c.saturates) shown = t0 == byteMask ? byteMask : shown;
  return shown;
}

}  // namespace

bool PrepareExposureFastPath(const DerivedState& d, ExposureFastPath& out) {
  if (!d.exposure.active || d.stageCount < 2) return false;
  const int u0 = d.stages[0].unit;
  const int u1 = d.stages[1].unit;
  out.layer0 = u0 >= 0 ? &d.units[u0] : nullptr;
  out.layer1 = u1 >= 0 ? &d.units[u1] : nullptr;
  if ((out.layer0 && !PointCube(*out.layer0)) || (out.layer1 && !PointCube(*out.layer1))) return false;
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

[[gnu::always_inline]] inline void ShadeQuadBody(const DerivedState& d, const ExposureFastPath& path,
                                                 const ExposureTriangle& et, const DrawTarget& target, int qx,
                                                 int qy, unsigned mask) {
  const SetupTriangle& tri = *et.tri;
  const float rx = static_cast<float>(qx - tri.refX);
  const float ry = static_cast<float>(qy - tri.refY);
  const size_t base = static_cast<size_t>(qy) * target.pitch + static_cast<size_t>(qx);
  const size_t index[4] = {base, base + 1, base + target.pitch, base + target.pitch + 1};
  float z[4];
  if (d.depthTest) {
    for (int p = 0; p < 4; ++p) {
      const float depth =
          tri.z.c + tri.z.dx * (rx + kOffsetX[p]) + tri.z.dy * (ry + kOffsetY[p]) - d.depthBias;
      z[p] = depth > 0.0f ? (depth < 1.0f ? depth : 1.0f) : 0.0f;
      if ((mask & (1u << p)) && !DepthPasses(d.depthFunc, z[p], target.depth[index[p]])) mask &= ~(1u << p);
    }
    if (mask == 0) return;
  }
  // Directions need no division by w: only their direction matters.
  const Float4 ox = {0, 1, 0, 1}, oy = {0, 0, 1, 1};
  const Float4 x = rx + ox, y = ry + oy;
  const Plane* p0 = et.planes + path.varying0;
  const Float4 a0 = p0[0].c + p0[0].dx * x + p0[0].dy * y;
  const Float4 b0 = p0[1].c + p0[1].dx * x + p0[1].dy * y;
  const Float4 c0 = p0[2].c + p0[2].dx * x + p0[2].dy * y;
  const QuadFaces q0 = CubeFaces4(a0, b0, c0);
  Int4 texel0, texel1;
  if (path.layer0)
    texel0 = FetchQuad(path.layer0, QuadLevel(*path.layer0, q0, a0, b0, c0), q0, mask);
  else
    texel0 = Int4{0, 0, 0, 0};
  if (path.sharedDirection) {
    texel1 = path.layer1 ? FetchQuad(path.layer1, QuadLevel(*path.layer1, q0, a0, b0, c0), q0, mask)
                         : Int4{0, 0, 0, 0};
  } else {
    const Plane* p1 = et.planes + path.varying1;
    const Float4 a1 = p1[0].c + p1[0].dx * x + p1[0].dy * y;
    const Float4 b1 = p1[1].c + p1[1].dx * x + p1[1].dy * y;
    const Float4 c1 = p1[2].c + p1[2].dx * x + p1[2].dy * y;
    const QuadFaces q1 = CubeFaces4(a1, b1, c1);
    texel1 = FetchQuad(path.layer1, QuadLevel(*path.layer1, q1, a1, b1, c1), q1, mask);
  }
  const Int4 r = ShowChannel(et.channels[0], texel0, texel1, 16);
  const Int4 g = ShowChannel(et.channels[1], texel0, texel1, 8);
  const Int4 b = ShowChannel(et.channels[2], texel0, texel1, 0);
  const Int4 packed = (r << 16) | (g << 8) | b;
  for (int p = 0; p < 4; ++p) {
    if (!(mask & (1u << p))) continue;
    uint32_t out = static_cast<uint32_t>(packed[p]);
    if (!path.opaqueWrite) {
      const float color[4] = {r[p] / 255.0f, g[p] / 255.0f, b[p] / 255.0f, d.exposure.alpha};
      out = BlendTexel(d, color, target.color[index[p]]);
    }
    target.color[index[p]] = out;
    if (d.depthWrite) target.depth[index[p]] = z[p];
  }
}

// The same code built for SSE4.1, whose blends, minima and 32-bit products
// the quad arithmetic uses throughout; chosen at run time where present.
__attribute__((target("sse4.1"))) void ShadeQuadSse41(const DerivedState& d, const ExposureFastPath& path,
                                                      const ExposureTriangle& et, const DrawTarget& target,
                                                      int qx, int qy, unsigned mask) {
  ShadeQuadBody(d, path, et, target, qx, qy, mask);
}

void ShadeQuadBaseline(const DerivedState& d, const ExposureFastPath& path, const ExposureTriangle& et,
                       const DrawTarget& target, int qx, int qy, unsigned mask) {
  ShadeQuadBody(d, path, et, target, qx, qy, mask);
}

using QuadFunction = void (*)(const DerivedState&, const ExposureFastPath&, const ExposureTriangle&,
                              const DrawTarget&, int, int, unsigned);

QuadFunction ChooseQuadFunction() {
  __builtin_cpu_init();
  return __builtin_cpu_supports("sse4.1") ? ShadeQuadSse41 : ShadeQuadBaseline;
}

}  // namespace

void ShadeExposureQuad(const DerivedState& d, const ExposureFastPath& path, const ExposureTriangle& et,
                       const DrawTarget& target, int qx, int qy, unsigned mask) {
  static const QuadFunction shade = ChooseQuadFunction();
  shade(d, path, et, target, qx, qy, mask);
}

}  // namespace d3dsoft
