// Homogeneous triangle clipping (see clipping.h).
#include "platform/d3d/clipping.h"

namespace d3dsoft {
namespace {

constexpr float kGuardBand = 2.0f;
// Keeps w above zero, so a later division by w stays finite.
constexpr float kMinW = 1e-6f;
constexpr int kPlaneCount = 7;

// Signed distance of v to plane p; inside when >= 0.
float Distance(const ClipVertex& v, int p) {
  const float x = v.clip[0], y = v.clip[1], z = v.clip[2], w = v.clip[3];
  switch (p) {
    case 0:
      return z;  // near
    case 1:
      return w - z;  // far
    case 2:
      return w - kMinW;  // in front of the eye
    case 3:
      return x + kGuardBand * w;  // left
    case 4:
      return kGuardBand * w - x;  // right
    case 5:
      return y + kGuardBand * w;  // bottom
    default:
      return kGuardBand * w - y;  // top
  }
}

void Lerp(const ClipVertex& a, const ClipVertex& b, float t, int varyingCount, ClipVertex& out) {
  for (int i = 0; i < 4; ++i) out.clip[i] = a.clip[i] + t * (b.clip[i] - a.clip[i]);
  for (int i = 0; i < varyingCount; ++i) out.varying[i] = a.varying[i] + t * (b.varying[i] - a.varying[i]);
}

}  // namespace

unsigned ClipOutcode(const ClipVertex& v) {
  unsigned code = 0;
  for (int p = 0; p < kPlaneCount; ++p) {
    // The negated test also marks a NaN distance as outside.
    if (!(Distance(v, p) >= 0.0f)) code |= 1u << p;
  }
  return code;
}

// Cuts the polygon by one plane after another, each pass reading src and writing dst before they
// swap. Passes may write into out, so it needs room for kMaxClipPolygon vertices.
int ClipTriangle(const ClipVertex& a, const ClipVertex& b, const ClipVertex& c, int varyingCount,
                 ClipVertex* out) {
  const unsigned outside[3] = {ClipOutcode(a), ClipOutcode(b), ClipOutcode(c)};
  if (outside[0] & outside[1] & outside[2]) return 0;
  out[0] = a;
  out[1] = b;
  out[2] = c;
  if ((outside[0] | outside[1] | outside[2]) == 0) return 3;

  ClipVertex buffer[kMaxClipPolygon];
  ClipVertex* src = out;
  ClipVertex* dst = buffer;
  int count = 3;
  const unsigned crossed = outside[0] | outside[1] | outside[2];
  for (int p = 0; p < kPlaneCount && count > 0; ++p) {
    // Cut points lie between existing vertices, so a plane that no original vertex is outside of
    // cannot be crossed later.
    if (!(crossed & (1u << p))) continue;
    int written = 0;
    for (int i = 0; i < count; ++i) {
      const ClipVertex& cur = src[i];
      const ClipVertex& next = src[(i + 1) % count];
      const float dc = Distance(cur, p);
      const float dn = Distance(next, p);
      const bool curIn = dc >= 0.0f;
      const bool nextIn = dn >= 0.0f;
      if (curIn) dst[written++] = cur;
      if (curIn != nextIn) {
        // Interpolate from the inside vertex so shared edges cut identically.
        if (curIn) {
          // The distances have opposite signs, so the divisor is not zero: dc = 1 and dn = -3 give
          // t = 0.25.
          Lerp(cur, next, dc / (dc - dn), varyingCount, dst[written++]);
        } else {
          Lerp(next, cur, dn / (dn - dc), varyingCount, dst[written++]);
        }
      }
    }
    count = written;
    ClipVertex* t = src;
    src = dst;
    dst = t;
  }
  // After an odd number of passes the result is in the local buffer and must be copied out.
  if (src != out) {
    for (int i = 0; i < count; ++i) out[i] = src[i];
  }
  // Fewer than three vertices enclose no area.
  return count >= 3 ? count : 0;
}

}  // namespace d3dsoft
