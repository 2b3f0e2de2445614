// Radiance RGBE writer (Ward, "Real Pixels", Graphics Gems II; run-length
// scanlines as in Radiance's fwritecolrs).
#include "image/radiance_writer.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include "image/atomic_file_writer.h"
#include "image/float_image.h"

namespace {

constexpr int kMinRun = 4;  // shorter runs cost more than literals
constexpr int kMaxCodedWidth = 0x7FFF;

float Positive(float v) { return v > 0.0f ? v : 0.0f; }  // NaN fails the test too

// One component (every fourth byte of the scanline) as runs and literals.
void EncodeComponent(const unsigned char* in, int length, std::vector<unsigned char>& out) {
  int pos = 0;
  while (pos < length) {
    // Find the next run of at least kMinRun equal bytes.
    int runStart = pos;
    int runLength = 0;
    while (runStart < length) {
      runLength = 1;
      while (runStart + runLength < length && runLength < 127 && in[4 * (runStart + runLength)] == in[4 * runStart])
        ++runLength;
      if (runLength >= kMinRun) break;
      runStart += runLength;
      runLength = 0;
    }
    if (runStart > length) runStart = length;
    // Literals up to the run, at most 128 at a time.
    while (pos < runStart) {
      int n = runStart - pos;
      if (n > 128) n = 128;
      out.push_back(static_cast<unsigned char>(n));
      for (int i = 0; i < n; ++i) out.push_back(in[4 * (pos + i)]);
      pos += n;
    }
    if (runLength >= kMinRun) {
      out.push_back(static_cast<unsigned char>(128 + runLength));
      out.push_back(in[4 * runStart]);
      pos = runStart + runLength;
    }
  }
}

// A flat pixel must not read as a repeat marker (1, 1, 1, n), nor, first in
// a scanline that could be run-length coded, as a run-length start (2, 2, <128).
// Such a pixel is coded again one exponent lower: the mantissas double (2..5),
// which is exact for the reader and even finer.
bool ReadsAsMarker(const unsigned char* p, bool first, int width) {
  if (p[0] == 1 && p[1] == 1 && p[2] == 1) return true;
  return first && width >= 8 && width <= kMaxCodedWidth && p[0] == 2 && p[1] == 2 && p[2] < 128;
}

void CodeOneExponentLower(const float color[3], unsigned char rgbe[4]) {
  if (rgbe[3] <= 1) {
    rgbe[0] = rgbe[1] = rgbe[2] = rgbe[3] = 0;
    return;
  }
  const int e = rgbe[3] - 1;
  for (int c = 0; c < 3; ++c) {
    const double m = std::ldexp(static_cast<double>(Positive(color[c])), 136 - e);
    rgbe[c] = static_cast<unsigned char>(m < 255.0 ? m : 255.0);
  }
  rgbe[3] = static_cast<unsigned char>(e);
}

}  // namespace

void ColorToRgbe(const float color[3], unsigned char rgbe[4]) {
  const float r = Positive(color[0]), g = Positive(color[1]), b = Positive(color[2]);
  float v = r > g ? r : g;
  if (b > v) v = b;
  if (!(v >= 1e-32f)) {
    rgbe[0] = rgbe[1] = rgbe[2] = rgbe[3] = 0;
    return;
  }
  int e = 0;
  const double mantissa = std::frexp(static_cast<double>(v), &e);
  if (std::isinf(v) || e + 128 > 255) {
    rgbe[0] = rgbe[1] = rgbe[2] = rgbe[3] = 255;
    return;
  }
  // The largest channel's mantissa lands in [128, 256); truncation and the
  // reader's added half put every value within half a step.
  const double scale = mantissa * 256.0 / v;
  const float channels[3] = {r, g, b};
  for (int c = 0; c < 3; ++c) {
    const double m = channels[c] * scale;
    rgbe[c] = static_cast<unsigned char>(m < 255.0 ? m : 255.0);
  }
  rgbe[3] = static_cast<unsigned char>(e + 128);
}

int WriteHdr(const FloatImage& image, const char* path, bool runLength, std::string* error) {
  if (!image.m_rows) {
    if (error) *error = std::string(path ? path : "") + ": no picture to write";
    return 0;
  }
  AtomicFileWriter file(path ? path : "");
  char header[96];
  std::snprintf(header, sizeof header, "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n-Y %d +X %d\n", image.m_height,
                image.m_width);
  bool ok = file.Open() && file.Write(std::string_view(header));
  const int width = image.m_width;
  const bool coded = runLength && width >= 8 && width <= kMaxCodedWidth;
  std::vector<unsigned char> rgbe(4 * static_cast<std::size_t>(width));
  std::vector<unsigned char> out;
  out.reserve(rgbe.size() + 4 + 4 * (static_cast<std::size_t>(width) / 128 + 1));
  for (int y = 0; y < image.m_height && ok; ++y) {
    const float* row = image.m_rows[y];
    for (int x = 0; x < width; ++x) ColorToRgbe(row + 3 * x, &rgbe[4 * static_cast<std::size_t>(x)]);
    if (!coded) {
      for (int x = 0; x < width; ++x) {
        unsigned char* p = &rgbe[4 * static_cast<std::size_t>(x)];
        if (ReadsAsMarker(p, x == 0, width)) CodeOneExponentLower(row + 3 * x, p);
      }
      ok = file.Write(rgbe.data(), rgbe.size());
      continue;
    }
    out.clear();
    out.push_back(2);
    out.push_back(2);
    out.push_back(static_cast<unsigned char>(width >> 8));
    out.push_back(static_cast<unsigned char>(width & 0xFF));
    for (int c = 0; c < 4; ++c) EncodeComponent(rgbe.data() + c, width, out);
    ok = file.Write(out.data(), out.size());
  }
  if (ok && file.Commit()) return 1;
  if (error) *error = file.Error();
  return 0;
}
