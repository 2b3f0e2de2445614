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

// Turns set-up triangles into colour and depth writes, one band of rows at a time. BinTriangles,
// run first when bins are wanted, lists the triangles that reach each band; RasterizeBand walks
// such a list in drawing order, asks RowSpan for the covered pixels of two rows and cuts them into
// 2 × 2 quads with a four-bit coverage mask. ShadeQuad takes a quad through depth test,
// interpolation, sampling, combining and the writes, while row pairs of flat-coloured triangles
// can go whole to ShadeExposureSpan. TriangleContext carries what stays fixed for a triangle down
// these calls.
constexpr int kOffsetX[4] = {0, 1, 0, 1};
// Pixel p of a quad sits at column p & 1 and row p >> 1, and bit p of a coverage mask stands for
// it. RasterizeBand sets the bits 1, 2, 4 and 8 in this order, so tables and masks must change
// together.
constexpr int kOffsetY[4] = {0, 0, 1, 1};

inline float Eval(const Plane& p, float x, float y) { return p.c + p.dx * x + p.dy * y; }

// The top byte of a texel is unused, so alpha is set to opaque instead of being read.
inline void UnpackTexel(uint32_t texel, float out[4]) {
  out[0] = static_cast<float>((texel >> 16) & 0xFF);
  out[1] = static_cast<float>((texel >> 8) & 0xFF);
  out[2] = static_cast<float>(texel & 0xFF);
  out[3] = 255.0f;
}

// The alpha test shares the depth test's comparisons: alpha takes the place of the incoming depth,
// the reference that of the stored one.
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

// Texture coordinates of a unit at the four pixels of a quad.
void QuadCoordinates(const TriangleContext& ctx, const TextureUnit& unit, float rx, float ry,
                     const float w[4], float coord[4][3]) {
  const Plane* cp = ctx.planes + unit.varying;
  // All four pixels get coordinates, covered or not, because the level of detail is measured
  // across the whole quad.
  for (int p = 0; p < 4; ++p) {
    const float x = rx + static_cast<float>(kOffsetX[p]);
    const float y = ry + static_cast<float>(kOffsetY[p]);
    for (int k = 0; k < 3; ++k) coord[p][k] = Eval(cp[k], x, y);
    // A cube lookup needs only the direction, which 1/w scaling keeps.
    if (!unit.cube) {
      for (int k = 0; k < 3; ++k) coord[p][k] *= w[p];
    }
  }
}

// The level (or levels) a unit's mip filter picks for a quad.
LevelChoice QuadChoice(const TextureUnit& unit, const float coord[4][3]) {
  // Without mip levels and with equal filters the level of detail cannot change the outcome, so it
  // is not measured. When the two filters differ it still is, to tell magnifying from minifying.
  if (unit.mipFilter == D3DTFP_NONE && unit.magFilter == unit.minFilter) return ChooseLevel(unit, 0.0f);
  if (unit.cube) return ChooseLevel(unit, QuadLodCube(unit, coord));
  const float s[4] = {coord[0][0], coord[1][0], coord[2][0], coord[3][0]};
  const float t[4] = {coord[0][1], coord[1][1], coord[2][1], coord[3][1]};
  return ChooseLevel(unit, QuadLod2D(unit, s, t));
}

// Samples `unit` for the covered pixels of a quad into texels[p][0..3] (0..255).
void SampleQuadAt(const TextureUnit& unit, const LevelChoice& choice, bool linear, const float coord[4][3],
                  unsigned mask, float texels[4][4]) {
  for (int p = 0; p < 4; ++p) {
    // Uncovered pixels leave their entry of texels unset, so a reader must go by the same mask.
    if (!(mask & (1u << p))) continue;
    if (unit.cube) {
      if (!linear && choice.fraction == 0.0f) {
        UnpackTexel(FetchCubePoint(unit, choice.level, coord[p][0], coord[p][1], coord[p][2]), texels[p]);
      } else {
        SampleCube(unit, choice, linear, coord[p], texels[p]);
      }
    } else {
      Sample2D(unit, choice, linear, coord[p][0], coord[p][1], texels[p]);
    }
  }
}

void SampleQuad(const TriangleContext& ctx, int u, float rx, float ry, const float w[4], unsigned mask,
                float texels[4][4]) {
  const TextureUnit& unit = ctx.d.units[u];
  float coord[4][3];
  QuadCoordinates(ctx, unit, rx, ry, w, coord);
  const LevelChoice choice = QuadChoice(unit, coord);
  SampleQuadAt(unit, choice, LinearFilter(unit, choice), coord, mask, texels);
}

// Channel k of a texel, 0..255.
inline int TexelByte(uint32_t texel, int k) { return static_cast<int>((texel >> (16 - 8 * k)) & 0xFF); }

// The exposure pattern's shown bytes (before rounding) for the covered
// pixels of a quad, with the channel constants of each pixel. The level
// choice and the filter are stage 0's (stage 1's when only it has a layer),
// made once for the quad and used for both layers.
void ShowPatternQuad(const TriangleContext& ctx, float rx, float ry, const float w[4], unsigned mask,
                     const ExposureChannel (*channels)[3], float shown[4][3]) {
  const DerivedState& d = ctx.d;
  const TextureUnit* layer0 = ctx.patternUnit0 >= 0 ? &d.units[ctx.patternUnit0] : nullptr;
  const TextureUnit* layer1 = ctx.patternUnit1 >= 0 ? &d.units[ctx.patternUnit1] : nullptr;
  const TextureUnit* lead = layer0 != nullptr ? layer0 : layer1;
  // With no layer the result depends on the channel constants alone and is filled in for all four
  // pixels, whatever the mask.
  if (lead == nullptr) {
    for (int p = 0; p < 4; ++p) {
      for (int k = 0; k < 3; ++k) shown[p][k] = ExposureShownByte(channels[p][k], 0.0f, 0.0f);
    }
    return;
  }
  float coord0[4][3], coord1[4][3];
  QuadCoordinates(ctx, *lead, rx, ry, w, coord0);
  const LevelChoice choice = QuadChoice(*lead, coord0);
  const bool linear = LinearFilter(*lead, choice);
  // One footprint can serve both layers only if they share coordinates and level sizes, since the
  // same texel offsets are then read from each. A single layer takes this route too, with 0 in
  // place of the other's bytes.
  if (layer0 == nullptr || layer1 == nullptr ||
      (SameCoordinates(*layer0, *layer1) && SameLevelSizes(*layer0, *layer1))) {
    // Decode every texel pair the filter touches, then blend the values.
    const int levels = choice.fraction > 0.0f ? 2 : 1;
    for (int p = 0; p < 4; ++p) {
      if (!(mask & (1u << p))) continue;
      float value[2][3];
      for (int n = 0; n < levels; ++n) {
        const int level = choice.level + n;
        // A fraction above 0 brings in the next smaller level, so choice.level + 1 must then
        // exist. The footprint is worked out per level because offsets and weights depend on the
        // level's size.
        const LevelFootprint f = lead->cube ? FootprintCube(*lead, level, linear, coord0[p])
                                            : Footprint2D(*lead, level, linear, coord0[p][0], coord0[p][1]);
        const uint32_t* texels0 = layer0 != nullptr ? layer0->level[f.face][level].texels : nullptr;
        const uint32_t* texels1 = layer1 != nullptr ? layer1->level[f.face][level].texels : nullptr;
        for (int k = 0; k < 3; ++k) {
          float tap[4];
          for (int i = 0; i < 4; ++i) {
            const int t0 = texels0 != nullptr ? TexelByte(texels0[f.offset[i]], k) : 0;
            const int t1 = texels1 != nullptr ? TexelByte(texels1[f.offset[i]], k) : 0;
            tap[i] = static_cast<float>(ExposureTexelValue(channels[p][k], t0, t1));
          }
          // Bilinear blend of the four taps: for 10, 20, 30, 40 with ax 0.5 and ay 0.25, top is
          // 15, bottom is 35 and the value is 20.
          const float top = tap[0] + f.ax * (tap[1] - tap[0]);
          const float bottom = tap[2] + f.ax * (tap[3] - tap[2]);
          value[n][k] = top + f.ay * (bottom - top);
        }
      }
      for (int k = 0; k < 3; ++k) {
        const float v =
            levels == 2 ? value[0][k] + choice.fraction * (value[1][k] - value[0][k]) : value[0][k];
        shown[p][k] = ExposureShownValue(channels[p][k], v);
      }
    }
    return;
  }
  // Layers on different texels: each is filtered alone at the same levels.
  QuadCoordinates(ctx, *layer1, rx, ry, w, coord1);
  LevelChoice choice1 = choice;
  const int last1 = layer1->levelCount - 1;
  // The second layer may have fewer levels than the first. With 3 levels its last is 2, so a
  // choice of level 4 becomes level 2, and level 2 with fraction 0.5 loses the fraction because
  // there is no level 3 to blend with.
  if (choice1.level >= last1) choice1 = {last1, 0.0f, choice.magnify};
  float texels0[4][4], texels1[4][4];
  SampleQuadAt(*layer0, choice, linear, coord0, mask, texels0);
  SampleQuadAt(*layer1, choice1, linear, coord1, mask, texels1);
  for (int p = 0; p < 4; ++p) {
    if (!(mask & (1u << p))) continue;
    for (int k = 0; k < 3; ++k) shown[p][k] = ExposureShownByte(channels[p][k], texels0[p][k], texels1[p][k]);
  }
}

// Depth is tested before any texturing, so a fully hidden quad returns early, but it is written
// only after the alpha test, so a rejected pixel keeps its old depth. Pixels that fail the depth
// test lose their mask bit, and the later stages skip them.
void ShadeQuad(const TriangleContext& ctx, int qx, int qy, unsigned mask) {
  const DerivedState& d = ctx.d;
  const SetupTriangle& tri = ctx.tri;
  const DrawTarget& target = ctx.target;
  const float rx = static_cast<float>(qx - tri.refX);
  const float ry = static_cast<float>(qy - tri.refY);
  size_t index[4];
  float z[4];
  // Some of the four pixels may lie outside the target; an index is used only where its mask bit
  // is set.
  for (int p = 0; p < 4; ++p) {
    index[p] = static_cast<size_t>(qy + kOffsetY[p]) * target.pitch + static_cast<size_t>(qx + kOffsetX[p]);
    float depth =
        Eval(tri.z, rx + static_cast<float>(kOffsetX[p]), ry + static_cast<float>(kOffsetY[p])) - d.depthBias;
    // Clamps to 0..1. A NaN fails the first comparison and becomes 0.
    z[p] = depth > 0.0f ? (depth < 1.0f ? depth : 1.0f) : 0.0f;
  }
  if (d.depthTest) {
    for (int p = 0; p < 4; ++p) {
      // The incoming depth is the first operand, the stored one the second. This read relies on a
      // depth buffer being present whenever depthTest is on.
      if ((mask & (1u << p)) && !DepthPasses(d.depthFunc, z[p], target.depth[index[p]])) mask &= ~(1u << p);
    }
    if (mask == 0) return;
  }
  float w[4];
  for (int p = 0; p < 4; ++p) {
    const float invW =
        Eval(tri.invW, rx + static_cast<float>(kOffsetX[p]), ry + static_cast<float>(kOffsetY[p]));
    // Uncovered pixels are extrapolated beyond the triangle, where 1/w can reach zero or below;
    // they get w = 0 instead of a division by zero or a negative w.
    w[p] = invW > 0.0f ? 1.0f / invW : 0.0f;
  }
  float diffuse[4][4];
  for (int p = 0; p < 4; ++p) {
    const float x = rx + static_cast<float>(kOffsetX[p]);
    const float y = ry + static_cast<float>(kOffsetY[p]);
    // A flat colour is used as it is. Otherwise the planes hold colour divided by w, which is
    // linear on screen, and multiplying by w restores the colour in correct perspective.
    if (tri.flatColor) {
      for (int k = 0; k < 4; ++k) diffuse[p][k] = tri.color[k];
    } else {
      for (int k = 0; k < 4; ++k) diffuse[p][k] = Eval(ctx.planes[kColorVarying + k], x, y) * w[p];
    }
  }
  float texels[kStageCount][4][4];
  float shown[4][3];
  if (d.exposure.active) {
    ExposureChannel channels[4][3];
    // Filled for all four pixels, because ShowPatternQuad reads every entry when there is no
    // layer.
    for (int p = 0; p < 4; ++p) {
      for (int k = 0; k < 3; ++k) {
        channels[p][k] = tri.flatColor ? ctx.channels[k]
                                       : MakeExposureChannel(diffuse[p][k] * d.exposure.argumentPerColor,
                                                             d.exposure.grey[k]);
      }
    }
    ShowPatternQuad(ctx, rx, ry, w, mask, channels, shown);
  } else {
    for (int u = 0; u < d.unitCount; ++u) SampleQuad(ctx, u, rx, ry, w, mask, texels[u]);
  }

  for (int p = 0; p < 4; ++p) {
    if (!(mask & (1u << p))) continue;
    const float x = rx + static_cast<float>(kOffsetX[p]);
    const float y = ry + static_cast<float>(kOffsetY[p]);
    float color[4];
    if (d.exposure.active) {
      for (int k = 0; k < 3; ++k) color[k] = shown[p][k];
      // The opaque route keeps the 0..255 scale and skips alpha test and blending; the other route
      // scales to 0..1 first, as BlendTexel is given on the texture stage path.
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
      CombineStages(d, diffuse[p], specular, unitTexels, color);
      if (d.specularEnable) {
        // Specular is added after the texture stages and saturates: 0.7 + 0.5 gives 1. Alpha is
        // left alone.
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
  // Integer division truncates toward zero, so a negative inexact quotient is one too high: -7 / 2
  // gives -3, and since -3 · 2 > -7 it is lowered to -4.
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
  // Each edge with a slope along x trims one end of the span. For a = 2, c = -5 the first inside
  // pixel is 3 (value 1, while pixel 2 gives -1); for a = -2, c = 5 the last is 2. A value of
  // exactly 0 counts as inside, so any tie-break between triangles sharing an edge has to be in
  // edgeC already.
  for (int k = 0; k < 3; ++k) {
    const int64_t a = tri.edgeA[k];
    const int64_t c = tri.edgeB[k] * j + tri.edgeC[k];
    if (a > 0) {
      first = std::max(first, FirstInside(a, c));
    } else if (a < 0) {
      last = std::min(last, LastInside(a, c));
    } else if (c < 0) {
      // With a = 0 the edge value is the same along the whole row, so a negative one empties it.
      return false;
    }
  }
  // On failure lo and hi stay untouched, and the caller's preset empty span remains valid.
  if (first > last) return false;
  lo = static_cast<int>(first);
  hi = static_cast<int>(last);
  return true;
}

}  // namespace

// A counting sort: count the triangles per band, turn the counts into start positions, then place
// the indices. Triangles are placed in rising index order, which keeps drawing order within a
// band. A triangle is listed in each band it reaches, and minY must not be negative because the
// band number is used directly as an index.
void BinTriangles(TriangleChunk& chunk, int height) {
  const int bands = (height + kBandRows - 1) / kBandRows;
  std::vector<int>& first = chunk.bandFirst;
  first.assign(static_cast<size_t>(bands) + 1, 0);
  for (const SetupTriangle& tri : chunk.triangles) {
    // Counts go one slot up, so that the running sum yields starts. maxY is exclusive: with 16
    // rows per band, rows 10 to 32 (maxY 33) fall in bands 0, 1 and 2. The test against bands
    // drops rows below the target.
    for (int b = tri.minY / kBandRows; b <= (tri.maxY - 1) / kBandRows && b < bands; ++b) ++first[b + 1];
  }
  // Counts of 2, 1 and 3 make the starts 0, 2, 3 and the end 6.
  for (int b = 0; b < bands; ++b) first[b + 1] += first[b];
  chunk.bandTriangles.resize(static_cast<size_t>(first[bands]));
  // Write positions are a copy, since bandFirst must keep the starts for RasterizeBand.
  std::vector<int> next(first.begin(), first.end() - 1);
  for (int t = 0; t < static_cast<int>(chunk.triangles.size()); ++t) {
    const SetupTriangle& tri = chunk.triangles[t];
    for (int b = tri.minY / kBandRows; b <= (tri.maxY - 1) / kBandRows && b < bands; ++b) {
      chunk.bandTriangles[next[b]++] = t;
    }
  }
}

// Goes through chunks and triangles in drawing order, so later triangles are tested and blended
// against earlier ones. For a binned chunk only the list of the band holding bandY0 is read, so
// the range must not reach past that band.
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
  // opaqueWrite counts only when the fast path was prepared. It also serves triangles without a
  // flat colour, which still go through ShadeQuad.
  const bool exposureOpaque = fast && fastPath.opaqueWrite;
  ExposureChannel channels[3];
  float channelColor[3] = {};
  bool haveChannels = false;
  for (int chunk = 0; chunk < batch.chunkCount; ++chunk) {
    const TriangleChunk& triangles = batch.chunks[chunk];
    const std::vector<Plane>& planes = triangles.planes;
    const int band = bandY0 / kBandRows;
    // An empty bandFirst makes this false, and the loop then covers the whole chunk and relies on
    // the row limits below.
    const bool binned = band + 1 < static_cast<int>(triangles.bandFirst.size());
    const int begin = binned ? triangles.bandFirst[band] : 0;
    const int end = binned ? triangles.bandFirst[band + 1] : static_cast<int>(triangles.triangles.size());
    for (int n = begin; n < end; ++n) {
      const SetupTriangle& tri = triangles.triangles[binned ? triangles.bandTriangles[n] : n];
      // Rounded down to an even row to keep quads aligned: minY 5 starts at row 4, which the top
      // test then masks off.
      const int y0 = (tri.minY > bandY0 ? tri.minY : bandY0) & ~1;
      const int y1 = tri.maxY < bandY1 ? tri.maxY : bandY1;
      if (y0 >= y1) continue;
      TriangleContext ctx{
          d, tri, planes.data() + tri.firstPlane, target, patternUnit0, patternUnit1, {}, exposureOpaque};
      if (d.exposure.active && tri.flatColor) {
        // Lit meshes give every triangle the same colour: made once per run.
        if (!haveChannels || tri.color[0] != channelColor[0] || tri.color[1] != channelColor[1] ||
            tri.color[2] != channelColor[2]) {
          for (int k = 0; k < 3; ++k) {
            channels[k] = MakeExposureChannel(tri.color[k] * d.exposure.argumentPerColor, d.exposure.grey[k]);
            channelColor[k] = tri.color[k];
          }
          haveChannels = true;
        }
        for (int k = 0; k < 3; ++k) ctx.channels[k] = channels[k];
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
        // Both rows share one range of quads, from the lower start rounded down to even: starts 5
        // and 8 give 4.
        const int x0 = (row0 ? (row1 ? std::min(lo0, lo1) : lo0) : lo1) & ~1;
        const int x1 = row0 ? (row1 ? std::max(hi0, hi1) : hi0) : hi1;
        if (fastTriangle) {
          ShadeExposureSpan(d, fastPath, exposureTriangle, target,
                            ExposureSpan{qy, x0, x1, lo0, hi0, lo1, hi1});
          continue;
        }
        for (int qx = x0; qx <= x1; qx += 2) {
          // For spans 5..8 above and 4..6 below, the quad at 4 gets bit 2 from the upper row and
          // bits 4 and 8 from the lower, so mask is 14.
          unsigned mask = 0;
          if (row0) {
            if (qx >= lo0 && qx <= hi0) mask |= 1u;
            if (qx + 1 >= lo0 && qx + 1 <= hi0) mask |= 2u;
          }
          if (row1) {
            if (qx >= lo1 && qx <= hi1) mask |= 4u;
            if (qx + 1 >= lo1 && qx + 1 <= hi1) mask |= 8u;
          }
          // Spans that do not overlap leave empty quads between them: 2..3 above and 8..9 below
          // cover nothing at 4 and 6.
          if (mask == 0) continue;
          ShadeQuad(ctx, qx, qy, mask);
        }
      }
    }
  }
}

}  // namespace d3dsoft
