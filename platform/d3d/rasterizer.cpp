// Quad rasterization and per-pixel stages (see rasterizer.h).
#include "platform/d3d/rasterizer.h"

#include <algorithm>
#include <cmath>

#include "platform/d3d/blend.h"
#include "platform/d3d/depth_test.h"
#include "platform/d3d/exposure_pattern.h"
#include "platform/d3d/exposure_quad.h"
#include "platform/d3d/texture_sampling.h"
#include "platform/d3d/texture_stages.h"

namespace d3dsoft {
namespace {

constexpr int kOffsetX[4] = {0, 1, 0, 1};
constexpr int kOffsetY[4] = {0, 0, 1, 1};

inline float Eval(const Plane& p, float x, float y) { return p.c + p.dx * x + p.dy * y; }

inline void UnpackTexel(uint32_t texel, float out[4]) {
  out[0] = static_cast<float>((texel >> 16) & 0xFF);
  out[1] = static_cast<float>((texel >> 8) & 0xFF);
  out[2] = static_cast<float>(texel & 0xFF);
  out[3] = 255.0f;
}

inline bool AlphaPasses(DWORD func, float alpha, float ref) { return DepthPasses(func, alpha, ref); }

struct TriangleContext {
  const DerivedState& d;
  const SetupTriangle& tri;
  const Plane* planes;  // this triangle's varying planes
  const DrawTarget& target;
  int patternUnit0, patternUnit1;  // texture units of stages 0 and 1 under the exposure pattern (-1: none)
  ExposureChannel channels[3];     // the exposure constants when the colour is flat
  bool exposureOpaque;             // exposure results are written without blending
};

// Samples unit `u` for the covered pixels of a quad into texels[p][0..3] (0..255).
void SampleQuad(const TriangleContext& ctx, int u, float rx, float ry, const float w[4], unsigned mask,
                float texels[4][4]) {
  const TextureUnit& unit = ctx.d.units[u];
  const Plane* cp = ctx.planes + unit.varying;
  float coord[4][3];
  for (int p = 0; p < 4; ++p) {
    const float x = rx + static_cast<float>(kOffsetX[p]);
    const float y = ry + static_cast<float>(kOffsetY[p]);
    for (int k = 0; k < 3; ++k) coord[p][k] = Eval(cp[k], x, y);
    // A cube lookup needs only the direction, which 1/w scaling keeps.
    if (!unit.cube) {
      for (int k = 0; k < 3; ++k) coord[p][k] *= w[p];
    }
  }
  LevelChoice choice;
  if (unit.mipFilter != D3DTFP_NONE || unit.magFilter != unit.minFilter) {
    float lod;
    if (unit.cube) {
      lod = QuadLodCube(unit, coord);
    } else {
      const float s[4] = {coord[0][0], coord[1][0], coord[2][0], coord[3][0]};
      const float t[4] = {coord[0][1], coord[1][1], coord[2][1], coord[3][1]};
      lod = QuadLod2D(unit, s, t);
    }
    choice = ChooseLevel(unit, lod);
  } else {
    choice = ChooseLevel(unit, 0.0f);
  }
  const bool linear = choice.magnify ? unit.magFilter == D3DTFG_LINEAR : unit.minFilter == D3DTFN_LINEAR;
  for (int p = 0; p < 4; ++p) {
    if (!(mask & (1u << p))) continue;
    if (unit.cube) {
      if (!linear && choice.fraction == 0.0f) {
        UnpackTexel(FetchCubePoint(unit, choice.level, coord[p][0], coord[p][1], coord[p][2]), texels[p]);
      } else {
        SampleCube(unit, choice, coord[p], texels[p]);
      }
    } else {
      Sample2D(unit, choice, coord[p][0], coord[p][1], texels[p]);
    }
  }
}

void ShadeQuad(const TriangleContext& ctx, int qx, int qy, unsigned mask) {
  const DerivedState& d = ctx.d;
  const SetupTriangle& tri = ctx.tri;
  const DrawTarget& target = ctx.target;
  const float rx = static_cast<float>(qx - tri.refX);
  const float ry = static_cast<float>(qy - tri.refY);
  size_t index[4];
  float z[4];
  for (int p = 0; p < 4; ++p) {
    index[p] = static_cast<size_t>(qy + kOffsetY[p]) * target.pitch + static_cast<size_t>(qx + kOffsetX[p]);
    float depth =
        Eval(tri.z, rx + static_cast<float>(kOffsetX[p]), ry + static_cast<float>(kOffsetY[p])) - d.depthBias;
    z[p] = depth > 0.0f ? (depth < 1.0f ? depth : 1.0f) : 0.0f;
  }
  if (d.depthTest) {
    for (int p = 0; p < 4; ++p) {
      if ((mask & (1u << p)) && !DepthPasses(d.depthFunc, z[p], target.depth[index[p]])) mask &= ~(1u << p);
    }
    if (mask == 0) return;
  }
  float w[4];
  for (int p = 0; p < 4; ++p) {
    const float invW =
        Eval(tri.invW, rx + static_cast<float>(kOffsetX[p]), ry + static_cast<float>(kOffsetY[p]));
    w[p] = invW > 0.0f ? 1.0f / invW : 0.0f;
  }
  float texels[kStageCount][4][4];
  for (int u = 0; u < d.unitCount; ++u) SampleQuad(ctx, u, rx, ry, w, mask, texels[u]);

  for (int p = 0; p < 4; ++p) {
    if (!(mask & (1u << p))) continue;
    const float x = rx + static_cast<float>(kOffsetX[p]);
    const float y = ry + static_cast<float>(kOffsetY[p]);
    float diffuse[4];
    if (tri.flatColor) {
      for (int k = 0; k < 4; ++k) diffuse[k] = tri.color[k];
    } else {
      for (int k = 0; k < 4; ++k) diffuse[k] = Eval(ctx.planes[kColorVarying + k], x, y) * w[p];
    }
    float color[4];
    if (d.exposure.active) {
      for (int k = 0; k < 3; ++k) {
        const ExposureChannel channel =
            tri.flatColor ? ctx.channels[k]
                          : MakeExposureChannel(diffuse[k] * d.exposure.argumentPerColor, d.exposure.grey[k]);
        const float t0 = ctx.patternUnit0 >= 0 ? texels[ctx.patternUnit0][p][k] : 0.0f;
        const float t1 = ctx.patternUnit1 >= 0 ? texels[ctx.patternUnit1][p][k] : 0.0f;
        color[k] = ExposureShownByte(channel, t0, t1);
      }
      if (ctx.exposureOpaque) {
        target.color[index[p]] = PackShownBytes(color[0], color[1], color[2]);
        if (d.depthWrite) target.depth[index[p]] = z[p];
        continue;
      }
      for (int k = 0; k < 3; ++k) color[k] *= 1.0f / 255.0f;
      color[3] = d.exposure.alpha;
    } else {
      float specular[4] = {0, 0, 0, 0};
      if (d.specularEnable) {
        for (int k = 0; k < 3; ++k) specular[k] = Eval(ctx.planes[kSpecularVarying + k], x, y) * w[p];
      }
      float unitTexels[kStageCount][4];
      for (int u = 0; u < d.unitCount; ++u) {
        for (int k = 0; k < 4; ++k) unitTexels[u][k] = texels[u][p][k] * (1.0f / 255.0f);
      }
      CombineStages(d, diffuse, specular, unitTexels, color);
      if (d.specularEnable) {
        for (int k = 0; k < 3; ++k) color[k] = color[k] + specular[k] < 1.0f ? color[k] + specular[k] : 1.0f;
      }
    }
    if (d.alphaTest && !AlphaPasses(d.alphaFunc, color[3], d.alphaRef)) continue;
    target.color[index[p]] = BlendTexel(d, color, target.color[index[p]]);
    if (d.depthWrite) target.depth[index[p]] = z[p];
  }
}

// floor(n / d) for d > 0, exactly in integers.
inline int64_t FloorDivide(int64_t n, int64_t d) {
  const int64_t q = n / d;
  return q * d > n ? q - 1 : q;
}
// The first pixel i with a·i + c >= 0 (a > 0): ceil(-c / a).
inline int64_t FirstInside(int64_t a, int64_t c) { return -FloorDivide(c, a); }
// The last pixel i with a·i + c >= 0 (a < 0): floor(c / -a).
inline int64_t LastInside(int64_t a, int64_t c) { return FloorDivide(c, -a); }

// Pixels [lo, hi] of row j whose centres are inside all three edges, within
// the triangle's bounds; false when there are none. Walking only this span
// keeps big clipped triangles from testing their whole bounding box.
bool RowSpan(const SetupTriangle& tri, int j, int& lo, int& hi) {
  int64_t first = tri.minX;
  int64_t last = tri.maxX - 1;
  for (int k = 0; k < 3; ++k) {
    const int64_t a = tri.edgeA[k];
    const int64_t c = tri.edgeB[k] * j + tri.edgeC[k];
    if (a > 0) {
      first = std::max(first, FirstInside(a, c));
    } else if (a < 0) {
      last = std::min(last, LastInside(a, c));
    } else if (c < 0) {
      return false;
    }
  }
  if (first > last) return false;
  lo = static_cast<int>(first);
  hi = static_cast<int>(last);
  return true;
}

}  // namespace

void BinTriangles(TriangleChunk& chunk, int height) {
  const int bands = (height + kBandRows - 1) / kBandRows;
  std::vector<int>& first = chunk.bandFirst;
  first.assign(static_cast<size_t>(bands) + 1, 0);
  for (const SetupTriangle& tri : chunk.triangles) {
    for (int b = tri.minY / kBandRows; b <= (tri.maxY - 1) / kBandRows && b < bands; ++b) ++first[b + 1];
  }
  for (int b = 0; b < bands; ++b) first[b + 1] += first[b];
  chunk.bandTriangles.resize(static_cast<size_t>(first[bands]));
  std::vector<int> next(first.begin(), first.end() - 1);
  for (int t = 0; t < static_cast<int>(chunk.triangles.size()); ++t) {
    const SetupTriangle& tri = chunk.triangles[t];
    for (int b = tri.minY / kBandRows; b <= (tri.maxY - 1) / kBandRows && b < bands; ++b) {
      chunk.bandTriangles[next[b]++] = t;
    }
  }
}

void RasterizeBand(const DrawBatch& batch, int bandY0, int bandY1) {
  const DerivedState& d = *batch.derived;
  const DrawTarget& target = batch.target;
  int patternUnit0 = -1, patternUnit1 = -1;
  if (d.exposure.active) {
    if (d.stageCount > 0) patternUnit0 = d.stages[0].unit;
    if (d.stageCount > 1) patternUnit1 = d.stages[1].unit;
  }
  ExposureFastPath fastPath;
  const bool fast = PrepareExposureFastPath(d, fastPath);
  const bool exposureOpaque = fast && fastPath.opaqueWrite;
  for (int chunk = 0; chunk < batch.chunkCount; ++chunk) {
    const TriangleChunk& triangles = batch.chunks[chunk];
    const std::vector<Plane>& planes = triangles.planes;
    const int band = bandY0 / kBandRows;
    const bool binned = band + 1 < static_cast<int>(triangles.bandFirst.size());
    const int begin = binned ? triangles.bandFirst[band] : 0;
    const int end = binned ? triangles.bandFirst[band + 1] : static_cast<int>(triangles.triangles.size());
    for (int n = begin; n < end; ++n) {
      const SetupTriangle& tri = triangles.triangles[binned ? triangles.bandTriangles[n] : n];
      const int y0 = (tri.minY > bandY0 ? tri.minY : bandY0) & ~1;
      const int y1 = tri.maxY < bandY1 ? tri.maxY : bandY1;
      if (y0 >= y1) continue;
      TriangleContext ctx{
          d, tri, planes.data() + tri.firstPlane, target, patternUnit0, patternUnit1, {}, exposureOpaque};
      if (d.exposure.active && tri.flatColor) {
        for (int k = 0; k < 3; ++k) {
          ctx.channels[k] =
              MakeExposureChannel(tri.color[k] * d.exposure.argumentPerColor, d.exposure.grey[k]);
        }
      }
      const bool fastTriangle = fast && tri.flatColor;
      ExposureTriangle exposureTriangle{
          &tri, ctx.planes, {ctx.channels[0], ctx.channels[1], ctx.channels[2]}};
      for (int qy = y0; qy < y1; qy += 2) {
        // Rows outside the band or the target are masked off.
        const bool top = qy >= bandY0 && qy >= tri.minY;
        const bool bottom = qy + 1 < bandY1 && qy + 1 < tri.maxY;
        int lo0 = 0, hi0 = -1, lo1 = 0, hi1 = -1;
        const bool row0 = top && RowSpan(tri, qy, lo0, hi0);
        const bool row1 = bottom && RowSpan(tri, qy + 1, lo1, hi1);
        if (!row0 && !row1) continue;
        const int x0 = (row0 ? (row1 ? std::min(lo0, lo1) : lo0) : lo1) & ~1;
        const int x1 = row0 ? (row1 ? std::max(hi0, hi1) : hi0) : hi1;
        if (fastTriangle) {
          ShadeExposureSpan(d, fastPath, exposureTriangle, target, ExposureSpan{qy, x0, x1, lo0, hi0, lo1, hi1});
          continue;
        }
        for (int qx = x0; qx <= x1; qx += 2) {
          unsigned mask = 0;
          if (row0) {
            if (qx >= lo0 && qx <= hi0) mask |= 1u;
            if (qx + 1 >= lo0 && qx + 1 <= hi0) mask |= 2u;
          }
          if (row1) {
            if (qx >= lo1 && qx <= hi1) mask |= 4u;
            if (qx + 1 >= lo1 && qx + 1 <= hi1) mask |= 8u;
          }
          if (mask == 0) continue;
          ShadeQuad(ctx, qx, qy, mask);
        }
      }
    }
  }
}

}  // namespace d3dsoft
