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
inline bool OnFace(int face, const float* dir, float& s, float& t) {
  float u, v, m;
  switch (face) {
    case 0: m = dir[0], u = -dir[2], v = -dir[1]; break;
    case 1: m = -dir[0], u = dir[2], v = -dir[1]; break;
    case 2: m = dir[1], u = dir[0], v = dir[2]; break;
    case 3: m = -dir[1], u = dir[0], v = -dir[2]; break;
    case 4: m = dir[2], u = dir[0], v = -dir[1]; break;
    default: m = -dir[2], u = -dir[0], v = -dir[1]; break;
  }
  if (!(m > 0.0f)) return false;
  const float inv = 0.5f / m;
  s = u * inv + 0.5f;
  t = v * inv + 0.5f;
  return true;
}

// Level chosen by the point mip filter for the quad: the nearest level to
// log2 of the larger texel step, floor(log2(2 · rho²)) / 2 read from the
// float's exponent.
int QuadLevel(const TextureUnit& unit, const int face[4], const float s[4], const float t[4],
              const float dir[4][3]) {
  if (unit.mipFilter != D3DTFP_POINT) return unit.maxMipLevel;
  float ps[3] = {s[0], s[1], s[2]}, pt[3] = {t[0], t[1], t[2]};
  for (int p = 1; p < 3; ++p) {
    if (face[p] != face[0] && !OnFace(face[0], dir[p], ps[p], pt[p])) return unit.maxMipLevel;
  }
  const float w = static_cast<float>(unit.level[face[0]][0].width);
  const float h = static_cast<float>(unit.level[face[0]][0].height);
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

using Float4 = float __attribute__((vector_size(16)));
using Int4 = int __attribute__((vector_size(16)));

// CubeFaceCoordinates for the four pixels of a quad at once.
inline void CubeFaces4(Float4 x, Float4 y, Float4 z, int face[4], float s[4], float t[4]) {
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
  const Float4 u = isX ? (zero - (xNeg ? zero - z : z)) : (isY ? x : (zNeg ? zero - x : x));
  const Float4 v = isY ? (yNeg ? zero - z : z) : zero - y;
  const Int4 one = {1, 1, 1, 1};
  const Int4 faceIndex = (isX & (xNeg & one)) | (isY & ((yNeg & one) + 2)) | (isZ & ((zNeg & one) + 4));
  const Int4 valid = m > zero;
  const Float4 half = {0.5f, 0.5f, 0.5f, 0.5f};
  const Float4 inv = half / (valid ? m : half);
  const Float4 ss = valid ? u * inv + half : half;
  const Float4 tt = valid ? v * inv + half : half;
  for (int p = 0; p < 4; ++p) {
    face[p] = valid[p] ? faceIndex[p] : 0;
    s[p] = ss[p];
    t[p] = tt[p];
  }
}

inline uint32_t Fetch(const MipLevel& l, float s, float t) {
  int i = static_cast<int>(s * static_cast<float>(l.width));
  int j = static_cast<int>(t * static_cast<float>(l.height));
  i = i < 0 ? 0 : (i >= l.width ? l.width - 1 : i);
  j = j < 0 ? 0 : (j >= l.height ? l.height - 1 : j);
  return l.texels[j * l.pitch + i];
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
  const bool alphaOver = d.srcBlend == D3DBLEND_SRCALPHA && d.destBlend == D3DBLEND_INVSRCALPHA &&
                         d.exposure.alpha == 1.0f;
  out.opaqueWrite = !d.blend || sourceOnly || alphaOver;
  return !d.alphaTest;
}

void ShadeExposureQuad(const DerivedState& d, const ExposureFastPath& path, const ExposureTriangle& et,
                       const DrawTarget& target, int qx, int qy, unsigned mask) {
  const SetupTriangle& tri = *et.tri;
  const float rx = static_cast<float>(qx - tri.refX);
  const float ry = static_cast<float>(qy - tri.refY);
  const size_t base = static_cast<size_t>(qy) * target.pitch + static_cast<size_t>(qx);
  const size_t index[4] = {base, base + 1, base + target.pitch, base + target.pitch + 1};
  float z[4];
  if (d.depthTest || d.depthWrite) {
    for (int p = 0; p < 4; ++p) {
      const float depth = tri.z.c + tri.z.dx * (rx + kOffsetX[p]) + tri.z.dy * (ry + kOffsetY[p]) - d.depthBias;
      z[p] = depth > 0.0f ? (depth < 1.0f ? depth : 1.0f) : 0.0f;
      if (d.depthTest && (mask & (1u << p)) && !DepthPasses(d.depthFunc, z[p], target.depth[index[p]])) {
        mask &= ~(1u << p);
      }
    }
    if (mask == 0) return;
  }
  // Directions need no division by w: only their direction matters.
  const Float4 ox = {0, 1, 0, 1}, oy = {0, 0, 1, 1};
  const Float4 x = rx + ox, y = ry + oy;
  const Plane* p0 = et.planes + path.varying0;
  float dir0[4][3], dir1[4][3];
  int face0[4], face1[4];
  float s0[4], t0[4], s1[4], t1[4];
  {
    const Float4 a = p0[0].c + p0[0].dx * x + p0[0].dy * y;
    const Float4 b = p0[1].c + p0[1].dx * x + p0[1].dy * y;
    const Float4 c = p0[2].c + p0[2].dx * x + p0[2].dy * y;
    CubeFaces4(a, b, c, face0, s0, t0);
    for (int p = 0; p < 4; ++p) dir0[p][0] = a[p], dir0[p][1] = b[p], dir0[p][2] = c[p];
  }
  const float (*d1)[3] = dir0;
  if (path.sharedDirection) {
    for (int p = 0; p < 4; ++p) face1[p] = face0[p], s1[p] = s0[p], t1[p] = t0[p];
  } else {
    const Plane* p1 = et.planes + path.varying1;
    const Float4 a = p1[0].c + p1[0].dx * x + p1[0].dy * y;
    const Float4 b = p1[1].c + p1[1].dx * x + p1[1].dy * y;
    const Float4 c = p1[2].c + p1[2].dx * x + p1[2].dy * y;
    CubeFaces4(a, b, c, face1, s1, t1);
    for (int p = 0; p < 4; ++p) dir1[p][0] = a[p], dir1[p][1] = b[p], dir1[p][2] = c[p];
    d1 = dir1;
  }
  const int level0 = path.layer0 ? QuadLevel(*path.layer0, face0, s0, t0, dir0) : 0;
  const int level1 = path.layer1 ? QuadLevel(*path.layer1, face1, s1, t1, d1) : 0;
  for (int p = 0; p < 4; ++p) {
    if (!(mask & (1u << p))) continue;
    const uint32_t a = path.layer0 ? Fetch(path.layer0->level[face0[p]][level0], s0[p], t0[p]) : 0u;
    const uint32_t b = path.layer1 ? Fetch(path.layer1->level[face1[p]][level1], s1[p], t1[p]) : 0u;
    const uint32_t r = ExposureShownByteFixed(et.channels[0], (a >> 16) & 0xFF, (b >> 16) & 0xFF);
    const uint32_t g = ExposureShownByteFixed(et.channels[1], (a >> 8) & 0xFF, (b >> 8) & 0xFF);
    const uint32_t bl = ExposureShownByteFixed(et.channels[2], a & 0xFF, b & 0xFF);
    uint32_t out = r << 16 | g << 8 | bl;
    if (!path.opaqueWrite) {
      const float color[4] = {r / 255.0f, g / 255.0f, bl / 255.0f, d.exposure.alpha};
      out = BlendTexel(d, color, target.color[index[p]]);
    }
    target.color[index[p]] = out;
    if (d.depthWrite) target.depth[index[p]] = z[p];
  }
}

}  // namespace d3dsoft
