// Triangle set-up (see triangle_setup.h).
#include "platform/d3d/triangle_setup.h"

#include <algorithm>
#include <cmath>

namespace d3dsoft {
namespace {

// Positions are whole numbers of 1/256 pixel, which lets the area and edge tests run in exact
// integers.
constexpr int kSubpixelBits = 8;
constexpr float kSubpixelScale = 1 << kSubpixelBits;

// std::lround without the library call: the fraction v − trunc(v) is exact,
// so halves round away from zero just the same. NaN and huge values go to
// the library.
inline int64_t RoundHalfAway(float v) {
  if (!(std::fabs(v) < 9.0e18f)) return static_cast<int64_t>(std::lround(v));
  const int64_t t = static_cast<int64_t>(v);
  const float rest = v - static_cast<float>(t);
  // 2.5 truncates to 2 with rest 0.5 and gives 3; -2.5 gives -3.
  return rest >= 0.5f ? t + 1 : (rest <= -0.5f ? t - 1 : t);
}

}  // namespace

// Needs a non-zero clip w. The y axis flips, so clip y = w lands on row 0. In a viewport 640 wide,
// clip x = 0 gives 320 pixels, or fx = 81920. The float x and y are derived back from the snapped
// integers, so that the attribute planes are fitted to the same corners the edge functions use.
ScreenVertex ToScreen(const ClipVertex& v, const Viewport& view) {
  ScreenVertex s;
  s.invW = 1.0f / v.clip[3];
  const float x = (v.clip[0] * s.invW + 1.0f) * 0.5f * static_cast<float>(view.width);
  const float y = (1.0f - v.clip[1] * s.invW) * 0.5f * static_cast<float>(view.height);
  s.fx = RoundHalfAway(x * kSubpixelScale);
  s.fy = RoundHalfAway(y * kSubpixelScale);
  s.x = static_cast<float>(s.fx) / kSubpixelScale;
  s.y = static_cast<float>(s.fy) / kSubpixelScale;
  s.z = v.clip[2] * s.invW;
  s.varying = v.varying;
  return s;
}

bool SetupTriangleFromClip(const ClipVertex& ca, const ClipVertex& cb, const ClipVertex& cc,
                           const Viewport& view, DWORD cullMode, int varyingCount, bool specular,
                           SetupTriangle& out, std::vector<Plane>& planes) {
  return SetupScreenTriangle(ToScreen(ca, view), ToScreen(cb, view), ToScreen(cc, view), view, cullMode,
                             varyingCount, specular, out, planes);
}

// All the rejections come before planes is resized, so a false return leaves the plane list
// untouched, though out may already be partly written.
bool SetupScreenTriangle(const ScreenVertex& sa, const ScreenVertex& sb, const ScreenVertex& sc,
                         const Viewport& view, DWORD cullMode, int varyingCount, bool specular,
                         SetupTriangle& out, std::vector<Plane>& planes) {
  ScreenVertex v[3] = {sa, sb, sc};
  // Twice the signed area; positive for clockwise order on the screen.
  const int64_t area = (v[1].fx - v[0].fx) * (v[2].fy - v[0].fy) - (v[2].fx - v[0].fx) * (v[1].fy - v[0].fy);
  // Collinear or coinciding corners after snapping enclose no area and would leave the plane
  // equations without a solution.
  if (area == 0) return false;
  if ((cullMode == D3DCULL_CW && area > 0) || (cullMode == D3DCULL_CCW && area < 0)) return false;
  // Makes the order clockwise, so that inside is positive for all three edges. It has to follow
  // the cull test, which needs the original sign.
  if (area < 0) std::swap(v[1], v[2]);

  const int64_t minFx = std::min({v[0].fx, v[1].fx, v[2].fx});
  const int64_t maxFx = std::max({v[0].fx, v[1].fx, v[2].fx});
  const int64_t minFy = std::min({v[0].fy, v[1].fy, v[2].fy});
  const int64_t maxFy = std::max({v[0].fy, v[1].fy, v[2].fy});
  // The shift rounds down to a whole pixel, and the added 1 makes the upper bound exclusive: an
  // extent from 640 to 1300 subpixels covers pixels 2 up to, but not including, 6. The bounds are
  // then cut to the viewport, and a triangle wholly outside it is rejected below.
  out.minX = static_cast<int>(std::max<int64_t>(0, minFx >> kSubpixelBits));
  out.minY = static_cast<int>(std::max<int64_t>(0, minFy >> kSubpixelBits));
  out.maxX = static_cast<int>(std::min<int64_t>(view.width, (maxFx >> kSubpixelBits) + 1));
  out.maxY = static_cast<int>(std::min<int64_t>(view.height, (maxFy >> kSubpixelBits) + 1));
  if (out.minX >= out.maxX || out.minY >= out.maxY) return false;
  out.refX = out.minX;
  out.refY = out.minY;

  constexpr int64_t kHalf = 1 << (kSubpixelBits - 1);
  for (int e = 0; e < 3; ++e) {
    const ScreenVertex& a = v[e];
    const ScreenVertex& b = v[(e + 1) % 3];
    const int64_t dx = b.fx - a.fx;
    const int64_t dy = b.fy - a.fy;
    // E(p) = dx·(p.y − a.y) − dy·(p.x − a.x), positive inside.
    const int64_t A = -dy;
    const int64_t B = dx;
    const int64_t C = -(A * a.fx + B * a.fy);
    // In clockwise order with y pointing down, a left edge runs upward and a top edge runs exactly
    // rightward.
    const bool topLeft = dy < 0 || (dy == 0 && dx > 0);
    // Pixel i has its centre at 256 * i + 128 subpixels, hence the shift on the slopes and the
    // kHalf terms in the constant. Values are integers, so subtracting 1 on the other edges makes
    // a centre exactly on the line fail the >= 0 test, leaving it to the neighbouring triangle.
    out.edgeA[e] = A << kSubpixelBits;
    out.edgeB[e] = B << kSubpixelBits;
    out.edgeC[e] = A * kHalf + B * kHalf + C - (topLeft ? 0 : 1);
  }

  // Attribute planes relative to the reference pixel centre.
  const float x0 = v[0].x - (static_cast<float>(out.refX) + 0.5f);
  const float y0 = v[0].y - (static_cast<float>(out.refY) + 0.5f);
  const float e1x = v[1].x - v[0].x, e1y = v[1].y - v[0].y;
  const float e2x = v[2].x - v[0].x, e2y = v[2].y - v[0].y;
  const float det = e1x * e2y - e2x * e1y;
  // Written so that a NaN determinant is rejected along with zero.
  if (!(std::fabs(det) > 0.0f)) return false;
  const float inv = 1.0f / det;
  // Solves for the slopes that reproduce the differences along both edges from corner 0, then
  // moves the constant to the reference pixel's centre. For corners (0, 0), (4, 0), (0, 4) with
  // values 0, 8, 0 and reference pixel (0, 0), det is 16, dx is 2, dy is 0 and c is 1.
  auto plane = [&](float f0, float f1, float f2) {
    Plane p;
    const float d1 = f1 - f0, d2 = f2 - f0;
    p.dx = (d1 * e2y - d2 * e1y) * inv;
    p.dy = (d2 * e1x - d1 * e2x) * inv;
    p.c = f0 - p.dx * x0 - p.dy * y0;
    return p;
  };
  out.z = plane(v[0].z, v[1].z, v[2].z);
  out.invW = plane(v[0].invW, v[1].invW, v[2].invW);
  // The comparison is exact and uses the colours before they are multiplied by 1 / w.
  out.flatColor = true;
  for (int k = 0; k < 4; ++k) {
    out.color[k] = v[0].varying[k];
    if (v[1].varying[k] != out.color[k] || v[2].varying[k] != out.color[k]) out.flatColor = false;
  }
  // Stored as an index because planes may reallocate when a later triangle is appended; the raw
  // pointer below serves only this call.
  out.firstPlane = static_cast<int>(planes.size());
  // Room is made for every varying, even those skipped below, so plane k is always at firstPlane +
  // k.
  planes.resize(planes.size() + static_cast<size_t>(varyingCount));
  Plane* varyingPlanes = planes.data() + out.firstPlane;
  // A flat colour is read from the triangle, never from its planes.
  for (int k = out.flatColor ? kSpecularVarying : kColorVarying; k < varyingCount; ++k) {
    // Without specular, jumps over its varyings to the first texture coordinate. The index moves
    // inside the loop body, so the bound is tested again before use.
    if (k == kSpecularVarying && !specular) k = kFirstTexVarying;
    if (k >= varyingCount) break;
    // A varying is not linear on the screen but varying / w is; dividing the interpolated value by
    // the invW plane recovers it.
    varyingPlanes[k] =
        plane(v[0].varying[k] * v[0].invW, v[1].varying[k] * v[1].invW, v[2].varying[k] * v[2].invW);
  }
  return true;
}

}  // namespace d3dsoft
