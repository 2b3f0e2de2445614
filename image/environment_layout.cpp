/*
 * Classifies a picture by its size and envmap attribute, then rebuilds it as a vertical cube
 * cross. DetectEnvironmentLayout makes the choice and ConvertToVerticalCross acts on it:
 * horizontal crosses are rearranged cell by cell, while strips and panoramas are resampled. The
 * layout handed over must be the one detected for that same image, because face sizes are derived
 * from its width. Each conversion fills a separate image that is swapped in at the end, so a
 * failure leaves the caller's picture intact.
 */
#include "image/environment_layout.h"

#include <OpenEXR/ImfEnvmap.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "image/cube_cross_layout.h"
#include "image/float_image.h"
#include "image/latlong_to_cross.h"

namespace {

// Copies cell (sc, sr) of src to cell (dc, dr) of dst, both with faces of S
// pixels, turned by 180 degrees when asked.
void CopyCell(const FloatImage& src, int sc, int sr, FloatImage& dst, int dc, int dr, int S, bool turn) {
  // A half turn reads the source rows from the bottom and the texels from the right: with S = 4,
  // destination (0, 0) takes source (3, 3). Texels move as whole triples, so the channel order
  // survives and the row cannot simply be reversed float by float.
  for (int y = 0; y < S; ++y) {
    const int sy = turn ? S - 1 - y : y;
    const float* from = src.Pixel(sr * S + sy, sc * S);
    float* to = dst.Pixel(dr * S + y, dc * S);
    if (!turn) {
      std::memcpy(to, from, 3 * sizeof(float) * static_cast<std::size_t>(S));
      continue;
    }
    for (int x = 0; x < S; ++x) std::memcpy(to + 3 * x, from + 3 * (S - 1 - x), 3 * sizeof(float));
  }
}

// Relies on the rows being one contiguous block and on the image being allocated. Cells that no
// face is copied into stay black.
void Clear(FloatImage& image) { std::fill(image.m_rows[0], image.m_rows[0] + image.FloatCount(), 0.0f); }

// Bilinear value of an OpenEXR cube face at continuous pixel coordinates of the
// strip (pixel centres at integers), clamped to the face.
void SampleFace(const FloatImage& strip, const Imath::Box2i& face, float u, float v, float out[3]) {
  // Clamping to this face keeps the filter from blending in the face stacked next to it in the
  // strip. At the last column x0 and x1 coincide and tx is 0, so the edge texel is returned
  // unchanged.
  u = std::clamp(u, static_cast<float>(face.min.x), static_cast<float>(face.max.x));
  v = std::clamp(v, static_cast<float>(face.min.y), static_cast<float>(face.max.y));
  const int x0 = static_cast<int>(std::floor(u)), y0 = static_cast<int>(std::floor(v));
  const int x1 = std::min(x0 + 1, face.max.x), y1 = std::min(y0 + 1, face.max.y);
  const float tx = u - static_cast<float>(x0), ty = v - static_cast<float>(y0);
  const float* a = strip.Pixel(y0, x0);
  const float* b = strip.Pixel(y0, x1);
  const float* c = strip.Pixel(y1, x0);
  const float* d = strip.Pixel(y1, x1);
  for (int k = 0; k < 3; ++k) {
    const float top = a[k] + (b[k] - a[k]) * tx;
    const float bottom = c[k] + (d[k] - c[k]) * tx;
    out[k] = top + (bottom - top) * ty;
  }
}

// Every texel of the cross looks along its own direction into the cube map,
// with OpenEXR's own face and position functions.
void CrossFromStrip(const FloatImage& strip, FloatImage& cross) {
  const int S = strip.m_width;
  // Imath boxes include their maximum, hence the - 1: a strip of 256 x 1536 has the window (0, 0)
  // to (255, 1535).
  const Imath::Box2i window(Imath::V2i(0, 0), Imath::V2i(S - 1, strip.m_height - 1));
  for (int f = 0; f < kCrossFaceCount; ++f) {
    const CrossCell cell = CrossFaceCell(f);
    for (int y = 0; y < S; ++y) {
      float* row = cross.Pixel(cell.row * S + y, cell.column * S);
      for (int x = 0; x < S; ++x) {
        const Vec3 d = CrossTexelDirection(cell, x, y, S);
        Imf::CubeMapFace face;
        Imath::V2f position;
        // The axes are reordered into OpenEXR's y-up frame before the lookup: world up (0, 0, 1)
        // becomes (0, 1, 0), which lands on the +Y face.
        Imf::CubeMap::faceAndPixelPosition(Imath::V3f(-d.y, d.z, d.x), window, face, position);
        const Imath::V2f pixel = Imf::CubeMap::pixelPosition(face, window, position);
        SampleFace(strip, Imf::CubeMap::dataWindowForFace(face, window), pixel.x, pixel.y, row + 3 * x);
      }
    }
  }
}

}  // namespace

const char* EnvironmentLayoutName(EnvironmentLayout layout) {
  switch (layout) {
    case EnvironmentLayout::VerticalCross: return "vertical-cross";
    case EnvironmentLayout::HorizontalCross: return "horizontal-cross";
    case EnvironmentLayout::CubeStrip: return "cube-strip";
    case EnvironmentLayout::LatLong: return "latlong";
    case EnvironmentLayout::Unknown: break;
  }
  return "unknown";
}

EnvironmentLayout DetectEnvironmentLayout(int width, int height, ExrEnvmap envmap) {
  if (width <= 0 || height <= 0) return EnvironmentLayout::Unknown;
  // Widened so that 2 * h and 6 * w cannot overflow for large dimensions.
  const long long w = width, h = height;
  if (envmap == ExrEnvmap::LatLong) return EnvironmentLayout::LatLong;
  // A cube attribute never falls back to the aspect tests: a picture so marked that is not exactly
  // 1 : 6 is refused even if it would pass as a cross.
  if (envmap == ExrEnvmap::Cube) return h == 6 * w ? EnvironmentLayout::CubeStrip : EnvironmentLayout::Unknown;
  if (w - 2 * h >= -1 && w - 2 * h <= 1) return EnvironmentLayout::LatLong;
  // Square cells; the few columns and rows the division leaves (fewer than a
  // cell) are not read, as the loaders have always cut crosses.
  const auto cross = [](long long across, long long down, long long columns, long long rows) {
    // For 770 x 1027 against 3 x 4, both divisions give S = 256, and the 2 columns and 3 rows left
    // over are below S, so it is accepted. S > 0 rejects pictures smaller than the grid.
    const long long S = across / columns;
    return S > 0 && S == down / rows && across - columns * S < S && down - rows * S < S;
  };
  if (cross(w, h, 3, 4)) return EnvironmentLayout::VerticalCross;
  if (cross(w, h, 4, 3)) return EnvironmentLayout::HorizontalCross;
  if (h == 6 * w) return EnvironmentLayout::CubeStrip;
  return EnvironmentLayout::Unknown;
}

int DefaultLatLongFaceSize(int width) { return std::clamp(width / 4, 1, 2048); }

void VerticalCrossFromHorizontal(const FloatImage& horizontal, int S, FloatImage& vertical) {
  vertical.Allocate(3 * S, 4 * S);
  if (!vertical.m_rows) return;
  Clear(vertical);
  for (int c = 0; c < 3; ++c) CopyCell(horizontal, c, 1, vertical, c, 1, S, false);
  CopyCell(horizontal, 1, 0, vertical, 1, 0, S, false);
  CopyCell(horizontal, 1, 2, vertical, 1, 2, S, false);
  // The rightmost cell of the horizontal cross hangs below the centre column in the vertical one,
  // where it stands upside down, hence the turn. A half turn undoes itself, so the opposite
  // conversion uses the same one.
  CopyCell(horizontal, 3, 1, vertical, 1, 3, S, true);
}

void HorizontalCrossFromVertical(const FloatImage& vertical, int S, FloatImage& horizontal) {
  horizontal.Allocate(4 * S, 3 * S);
  if (!horizontal.m_rows) return;
  Clear(horizontal);
  for (int c = 0; c < 3; ++c) CopyCell(vertical, c, 1, horizontal, c, 1, S, false);
  CopyCell(vertical, 1, 0, horizontal, 1, 0, S, false);
  CopyCell(vertical, 1, 2, horizontal, 1, 2, S, false);
  CopyCell(vertical, 1, 3, horizontal, 3, 1, S, true);
}

bool ConvertToVerticalCross(FloatImage& image, EnvironmentLayout layout, int faceSize, std::string& error) {
  FloatImage cross;
  switch (layout) {
    case EnvironmentLayout::VerticalCross:
      // Returns directly because `cross` is still empty here and the check after the switch would
      // take that for a failed allocation.
      return true;
    case EnvironmentLayout::HorizontalCross:
      VerticalCrossFromHorizontal(image, image.m_width / 4, cross);
      break;
    case EnvironmentLayout::CubeStrip:
      cross.Allocate(3 * image.m_width, 4 * image.m_width);
      if (cross.m_rows) {
        Clear(cross);
        CrossFromStrip(image, cross);
      }
      break;
    case EnvironmentLayout::LatLong:
      CrossFromLatLong(image, faceSize > 0 ? faceSize : DefaultLatLongFaceSize(image.m_width), cross);
      break;
    case EnvironmentLayout::Unknown:
      error = kUnknownLayoutReason;
      return false;
  }
  // One test serves all the conversions: each leaves `cross` without rows when its storage cannot
  // be had.
  if (!cross.m_rows) {
    error = "out of memory for the cube cross";
    return false;
  }
  image.Swap(cross);
  return true;
}
