// Texture lookups (see texture_sampling.h).
#include "platform/d3d/texture_sampling.h"

#include <algorithm>
#include <cmath>

namespace d3dsoft {
namespace {

// Maps any texel index into 0..size-1. For size 4, wrap sends -1 to 3, because the remainder keeps
// the sign and needs the added size. Mirror works in a period of 8: index 4 becomes 3, and -1
// becomes 7 and then 0, so edge texels repeat once at each fold. Border mode gets the same result
// as clamp.
int Address(int i, int size, DWORD mode) {
  switch (mode) {
    case D3DTADDRESS_CLAMP:
    case D3DTADDRESS_BORDER:
      return i < 0 ? 0 : (i >= size ? size - 1 : i);
    case D3DTADDRESS_MIRROR: {
      const int period = 2 * size;
      int m = i % period;
      if (m < 0) m += period;
      return m < size ? m : period - 1 - m;
    }
    default: {
      int m = i % size;
      return m < 0 ? m + size : m;
    }
  }
}

// Keeps float-to-int conversions defined for huge or invalid coordinates.
float Tame(float v) {
  // The comparison is negated so that NaN, which fails every comparison, also lands on the lower
  // limit.
  if (!(v > -1.0e6f)) return -1.0e6f;
  return v < 1.0e6f ? v : 1.0e6f;
}

void Unpack(uint32_t texel, float out[4]) {
  out[0] = static_cast<float>((texel >> 16) & 0xFF);
  out[1] = static_cast<float>((texel >> 8) & 0xFF);
  out[2] = static_cast<float>(texel & 0xFF);
  // X8R8G8B8 carries no alpha: texels are opaque.
  out[3] = 255.0f;
}

// Point filtering takes the texel whose cell holds the coordinate; linear filtering blends the
// four texels whose centres surround it.
void SampleLevel(const MipLevel& l, bool linear, float s, float t, DWORD addressU, DWORD addressV,
                 float out[4]) {
  const float x = Tame(s * static_cast<float>(l.width));
  const float y = Tame(t * static_cast<float>(l.height));
  if (!linear) {
    const int i = Address(static_cast<int>(std::floor(x)), l.width, addressU);
    const int j = Address(static_cast<int>(std::floor(y)), l.height, addressV);
    Unpack(l.texels[j * l.pitch + i], out);
    return;
  }
  // Centres sit at i + 0.5, so the half-texel shift makes the whole part the left neighbour and
  // the fraction its blend weight. With width 4 and s = 0.5, x is 2 and fx is 1.5, which blends
  // texels 1 and 2 equally.
  const float fx = x - 0.5f;
  const float fy = y - 0.5f;
  const float x0f = std::floor(fx);
  const float y0f = std::floor(fy);
  const float ax = fx - x0f;
  const float ay = fy - y0f;
  const int x0 = static_cast<int>(x0f);
  const int y0 = static_cast<int>(y0f);
  // Each neighbour is addressed separately, so blending works across the border: with width 4,
  // wrap and s = 0, the pair -1 and 0 becomes texels 3 and 0.
  const int i0 = Address(x0, l.width, addressU), i1 = Address(x0 + 1, l.width, addressU);
  const int j0 = Address(y0, l.height, addressV), j1 = Address(y0 + 1, l.height, addressV);
  float a[4], b[4], c[4], d[4];
  Unpack(l.texels[j0 * l.pitch + i0], a);
  Unpack(l.texels[j0 * l.pitch + i1], b);
  Unpack(l.texels[j1 * l.pitch + i0], c);
  Unpack(l.texels[j1 * l.pitch + i1], d);
  for (int k = 0; k < 4; ++k) {
    const float top = a[k] + ax * (b[k] - a[k]);
    const float bottom = c[k] + ax * (d[k] - c[k]);
    out[k] = top + ay * (bottom - top);
  }
}

// Takes the longer of the two footprint edges. Halving the log of the squared length saves a
// square root: an edge of 4 texels has r = 16 and gives 2. A footprint of zero size has no
// logarithm and returns a value low enough to count as magnified.
float Rho(float dx1, float dy1, float dx2, float dy2) {
  const float r1 = dx1 * dx1 + dy1 * dy1;
  const float r2 = dx2 * dx2 + dy2 * dy2;
  const float r = r1 > r2 ? r1 : r2;
  return r > 0.0f ? 0.5f * std::log2(r) : -100.0f;
}


}  // namespace

// Measures from the top-left pixel to its right and lower neighbours, in texels of level 0; the
// fourth pixel is not read.
float QuadLod2D(const TextureUnit& unit, const float s[4], const float t[4]) {
  const float w = static_cast<float>(unit.level[0][0].width);
  const float h = static_cast<float>(unit.level[0][0].height);
  return Rho((s[1] - s[0]) * w, (t[1] - t[0]) * h, (s[2] - s[0]) * w, (t[2] - t[0]) * h);
}

float QuadLodCube(const TextureUnit& unit, const float dir[4][3]) {
  // Project the quad onto the face of its first pixel so the footprint is
  // measured in one face's texels even where the quad straddles an edge.
  float s[3], t[3];
  const int face = CubeFaceFromDirection(dir[0][0], dir[0][1], dir[0][2], s[0], t[0]);
  for (int p = 1; p < 3; ++p) {
    // A direction that cannot be projected onto this face leaves no footprint to measure; the 0
    // returned makes ChooseLevel treat the quad as magnified.
    if (!ProjectOntoCubeFace(face, dir[p][0], dir[p][1], dir[p][2], s[p], t[p])) return 0.0f;
  }
  const float w = static_cast<float>(unit.level[face][0].width);
  const float h = static_cast<float>(unit.level[face][0].height);
  return Rho((s[1] - s[0]) * w, (t[1] - t[0]) * h, (s[2] - s[0]) * w, (t[2] - t[0]) * h);
}

// For a lod of 1.3 the point mip filter rounds to level 1, while the linear one takes level 1 with
// fraction 0.3. The negated test makes a NaN lod count as magnified, and the cap at 32 keeps the
// conversion to int in range.
LevelChoice ChooseLevel(const TextureUnit& unit, float lod) {
  LevelChoice c;
  c.magnify = !(lod > 0.0f);
  const int last = unit.levelCount - 1;
  const int first = unit.maxMipLevel < 0 ? 0 : unit.maxMipLevel;
  if (unit.mipFilter == D3DTFP_POINT) {
    int level = c.magnify ? 0 : static_cast<int>(std::floor(std::min(lod, 32.0f) + 0.5f));
    c.level = std::clamp(level, first, last);
  } else if (unit.mipFilter == D3DTFP_LINEAR) {
    const float l = c.magnify ? 0.0f : std::min(lod, 32.0f);
    const int base = static_cast<int>(std::floor(l));
    c.level = std::clamp(base, first, last);
    // A fraction is kept only when base itself was not clamped and a smaller level follows it.
    // Sample2D and SampleCube rely on this when they read level + 1 without a check of their own.
    c.fraction = (base >= first && base < last) ? l - static_cast<float>(base) : 0.0f;
  } else {
    c.level = first;
  }
  return c;
}

// The magnify flag selects between the magnification and minification filters, and both mip levels
// are sampled with that same filter before they are blended.
void Sample2D(const TextureUnit& unit, const LevelChoice& choice, float s, float t, float out[4]) {
  const bool linear = choice.magnify ? unit.magFilter == D3DTFG_LINEAR : unit.minFilter == D3DTFN_LINEAR;
  SampleLevel(unit.level[0][choice.level], linear, s, t, unit.addressU, unit.addressV, out);
  if (choice.fraction > 0.0f) {
    float next[4];
    SampleLevel(unit.level[0][choice.level + 1], linear, s, t, unit.addressU, unit.addressV, next);
    for (int k = 0; k < 4; ++k) out[k] += choice.fraction * (next[k] - out[k]);
  }
}

void SampleCube(const TextureUnit& unit, const LevelChoice& choice, const float dir[3], float out[4]) {
  float s, t;
  const int face = CubeFaceFromDirection(dir[0], dir[1], dir[2], s, t);
  const bool linear = choice.magnify ? unit.magFilter == D3DTFG_LINEAR : unit.minFilter == D3DTFN_LINEAR;
  // Cube lookups ignore the unit's address modes: clamping keeps the linear filter inside the
  // chosen face, where wrapping would blend in texels from its opposite edge.
  SampleLevel(unit.level[face][choice.level], linear, s, t, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, out);
  if (choice.fraction > 0.0f) {
    float next[4];
    SampleLevel(unit.level[face][choice.level + 1], linear, s, t, D3DTADDRESS_CLAMP, D3DTADDRESS_CLAMP, next);
    for (int k = 0; k < 4; ++k) out[k] += choice.fraction * (next[k] - out[k]);
  }
}

}  // namespace d3dsoft
