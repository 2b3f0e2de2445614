// FloatImage storage and whole-image operations. Every operation rounds each
// product or sum to float as it is stored; see tests/image/float_image_test.cpp.
#include "image/float_image.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/huge_pages.h"
#include "core/page_release.h"

namespace {

// The rectangle of CopyRegion is the caller's promise; breaking it is a
// programmer error, reported with the operands before anything is touched.
void CheckRegion(const char* operation, const FloatImage& src, int x0, int y0, int w, int h) {
  // Comparing x0 with width - w avoids the sum x0 + w, which could overflow. A rectangle may touch
  // the edge: x0 = 6 with w = 4 fits an image 10 wide. Empty rectangles pass.
  bool inside = x0 >= 0 && y0 >= 0 && w >= 0 && h >= 0 && x0 <= src.m_width - w && y0 <= src.m_height - h;
  if (!inside) {
    std::fprintf(stderr, "FloatImage::%s: rectangle x0=%d y0=%d w=%d h=%d outside %d x %d image\n", operation,
                 x0, y0, w, h, src.m_width, src.m_height);
    std::abort();
  }
}

}  // namespace

FloatImage::~FloatImage() { Free(); }

void FloatImage::Allocate(int width, int height) {
  if (width == m_width && height == m_height) return;
  AllocateBlock(width, height, false);
}

void FloatImage::AllocateZeroed(int width, int height) { AllocateBlock(width, height, true); }

void FloatImage::AllocateBlock(int width, int height, bool zeroed) {
  Free();
  if (width <= 0 || height <= 0) return;
  const std::size_t w = static_cast<std::size_t>(width);
  const std::size_t h = static_cast<std::size_t>(height);
  const std::size_t pixelBytes = 3 * sizeof(float);
  if (w > SIZE_MAX / pixelBytes / h || h > SIZE_MAX / sizeof(float*)) return;
  float** rows = static_cast<float**>(std::malloc(h * sizeof(float*)));
  // calloc hands out fresh pages of a big block untouched: they cost
  // nothing until written.
  float* block = static_cast<float*>(zeroed ? std::calloc(w * h, pixelBytes) : std::malloc(w * h * pixelBytes));
  if (!rows || !block) {
    std::free(rows);
    std::free(block);
    return;
  }
  // A zeroed image is one whose writer leaves much of it untouched (a cross
  // made from a panorama writes six of its twelve cells): huge pages would
  // back the untouched parts with memory too, so only a written one gets them.
  if (!zeroed) AdviseHugePages(block, w * h * pixelBytes);
  for (std::size_t i = 0; i < h; ++i) rows[i] = block + i * 3 * w;
  m_rows = rows;
  m_width = width;
  m_height = height;
}

void FloatImage::Free() {
  if (m_rows) {
    FreeLargeBlock(m_rows[0], FloatCount() * sizeof(float));
    std::free(m_rows);
  }
  m_rows = nullptr;
  m_width = 0;
  m_height = 0;
}

void FloatImage::Swap(FloatImage& other) {
  std::swap(m_rows, other.m_rows);
  std::swap(m_width, other.m_width);
  std::swap(m_height, other.m_height);
}

void FloatImage::CopyRegion(const FloatImage& src, int x0, int y0, int w, int h) {
  CheckRegion("CopyRegion", src, x0, y0, w, h);
  Allocate(w, h);
  if (!m_rows) return;
  const std::size_t rowBytes = 3 * sizeof(float) * static_cast<std::size_t>(w);
  for (int i = 0; i < h; ++i) std::memcpy(m_rows[i], src.Pixel(y0 + i, x0), rowBytes);
}

void FloatImage::FlipVertical() {
  if (!m_rows) return;
  const std::size_t count = 3 * static_cast<std::size_t>(m_width);
  // Row i trades places with its mirror over half the height; with an odd height the middle row
  // stays where it is.
  for (int i = 0; i < m_height / 2; ++i) std::swap_ranges(m_rows[i], m_rows[i] + count, m_rows[m_height - 1 - i]);
}

void FloatImage::FlipHorizontal() {
  if (!m_rows) return;
  for (int i = 0; i < m_height; ++i) {
    float* left = m_rows[i];
    float* right = m_rows[i] + 3 * static_cast<std::ptrdiff_t>(m_width - 1);
    // The two pointers close in a whole pixel at a time and stop when they meet, so each pair is
    // exchanged once and the channels keep their order.
    for (; left < right; left += 3, right -= 3) {
      std::swap(left[0], right[0]);
      std::swap(left[1], right[1]);
      std::swap(left[2], right[2]);
    }
  }
}

// A quarter turn clockwise in two steps: the pixel at column x, row y first goes to column y, row
// x, then each row is mirrored. In a 3 x 2 image the top left pixel ends at the top right of the 2
// x 3 result.
void FloatImage::Rotate90() {
  FloatImage turned;
  turned.Allocate(m_height, m_width);
  if (turned.m_rows) {
    for (int y = 0; y < m_height; ++y) {
      const float* in = m_rows[y];
      for (int x = 0; x < m_width; ++x, in += 3) {
        float* out = turned.Pixel(x, y);
        out[0] = in[0];
        out[1] = in[1];
        out[2] = in[2];
      }
    }
    Swap(turned);
  }
  FlipHorizontal();
}

void FloatImage::Scale(float f) {
  if (!m_rows) return;
  float* p = m_rows[0];
  const std::size_t n = FloatCount();
  for (std::size_t i = 0; i < n; ++i) p[i] *= f;
}

void FloatImage::ScaleChannels(float r, float g, float b) {
  if (!m_rows) return;
  float* p = m_rows[0];
  const std::size_t n = FloatCount();
  for (std::size_t i = 0; i < n; i += 3) {
    p[i] *= r;
    p[i + 1] *= g;
    p[i + 2] *= b;
  }
}

void FloatImage::Power(double e) {
  if (!m_rows) return;
  float* p = m_rows[0];
  const std::size_t n = FloatCount();
  // The power is taken in double and rounded to float once. A negative value with a fractional
  // exponent gives NaN.
  for (std::size_t i = 0; i < n; ++i) p[i] = static_cast<float>(std::pow(static_cast<double>(p[i]), e));
}

void FloatImage::Clamp(float lo, float hi) {
  if (!m_rows) return;
  float* p = m_rows[0];
  const std::size_t n = FloatCount();
  for (std::size_t i = 0; i < n; ++i) {
    // Written as a negated comparison so that NaN, which fails every comparison, becomes lo
    // instead of passing through.
    if (!(p[i] >= lo)) {
      p[i] = lo;
    } else if (p[i] > hi) {
      p[i] = hi;
    }
  }
}

// Both corners belong to the rectangle, so columns 2 to 5 are 4 wide. A reversed range is passed
// on as -1 to make CheckRegion abort, since a width of 0 would be let through although a first
// pixel is read.
std::array<float, 3> FloatImage::ChannelMax(int x0, int y0, int x1, int y1) const {
  // At least one pixel: the maxima start from the first one.
  CheckRegion("ChannelMax", *this, x0, y0, x1 - x0 + 1 > 0 ? x1 - x0 + 1 : -1, y1 - y0 + 1 > 0 ? y1 - y0 + 1 : -1);
  const float* first = Pixel(y0, x0);
  std::array<float, 3> best = {first[0], first[1], first[2]};
  for (int y = y0; y <= y1; ++y) {
    const float* p = Pixel(y, x0);
    for (int x = x0; x <= x1; ++x, p += 3) {
      if (p[0] > best[0]) best[0] = p[0];
      if (p[1] > best[1]) best[1] = p[1];
      if (p[2] > best[2]) best[2] = p[2];
    }
  }
  return best;
}

// Each result pixel is the sum of a 2 x 2 block, not its mean: four pixels of 1 give 4, so the
// caller must scale by a quarter to keep the brightness. An odd last column or row is dropped, so
// 5 x 3 becomes 2 x 1.
void FloatImage::DownsampleSum2x() {
  FloatImage half;
  half.Allocate(m_width / 2, m_height / 2);
  for (int y = 0; y < half.m_height; ++y) {
    const float* top = m_rows[2 * y];
    const float* bottom = m_rows[2 * y + 1];
    float* out = half.m_rows[y];
    for (int x = 0; x < half.m_width; ++x, top += 6, bottom += 6, out += 3) {
      for (int c = 0; c < 3; ++c) {
        // The order is fixed as top left, bottom left, top right, bottom right; regrouping the
        // additions could change the rounding of the result.
        float sum = top[c] + bottom[c];
        sum = sum + top[3 + c];
        out[c] = sum + bottom[3 + c];
      }
    }
  }
  Swap(half);
}
