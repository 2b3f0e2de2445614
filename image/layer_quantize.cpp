// Layer quantizers; one pass over each row, branch-free per channel so that
// the compiler can vectorise them (about 24 million channels per environment).
#include "image/layer_quantize.h"

#include <climits>
#include <cstdint>

#include "image/byte_image.h"
#include "image/float_image.h"

namespace {

// Truncation to int as the x86 conversion does it: values outside the int
// range and NaN give INT_MIN. Well defined here, unlike a plain cast.
inline int TruncToInt(float x) {
  return (x > -2147483904.0f && x < 2147483648.0f) ? static_cast<int>(x) : INT_MIN;
}

struct Saturated {
  static unsigned char Byte(int n, unsigned mask) {
    return n > 255 ? 255 : static_cast<unsigned char>(static_cast<unsigned>(n) & mask);
  }
};

struct Wrapped {
  static unsigned char Byte(int n, unsigned mask) { return static_cast<unsigned char>(static_cast<unsigned>(n) & mask); }
};

template <typename Policy>
void Quantize(const FloatImage& src, ByteImage& dst, float scale, unsigned mask) {
  dst.Allocate(src.m_width, src.m_height);
  if (!src.m_rows || !dst.m_rows) return;
  const float s = scale * 256.0f;
  const int width = src.m_width;
  for (int y = 0; y < src.m_height; ++y) {
    const float* in = src.m_rows[y];
    BYTE* out = dst.m_rows[y];
    for (int x = 0; x < width; ++x, in += 3, out += 3) {
      out[2] = Policy::Byte(TruncToInt(s * in[0]), mask);
      out[1] = Policy::Byte(TruncToInt(s * in[1]), mask);
      out[0] = Policy::Byte(TruncToInt(s * in[2]), mask);
    }
  }
}

}  // namespace

void QuantizeLayer(const FloatImage& src, ByteImage& dst, float scale, unsigned mask) {
  Quantize<Saturated>(src, dst, scale, mask);
}

void QuantizeLayerWrapped(const FloatImage& src, ByteImage& dst, float scale, unsigned mask) {
  Quantize<Wrapped>(src, dst, scale, mask);
}
