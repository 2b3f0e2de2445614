// Latlong to cube cross; conventions in latlong_to_cross.h.
#include "image/latlong_to_cross.h"

#include <cmath>

#include "core/fast_trig.h"
#include "image/cube_cross_layout.h"
#include "image/float_image.h"
#include "image/float_image_source.h"
#include "image/latlong_stream.h"

namespace {

constexpr float kPiF = 3.14159265358979f;

// Float trigonometry (within 2 ulps) keeps the conversion fast; its 1e-7
// radian error is far below a pixel of any picture that fits in memory.
class LatLongSampler {
 public:
  explicit LatLongSampler(const FloatImage& image)
      : m_image(image),
        m_uScale(static_cast<float>(image.m_width / (2.0 * 3.141592653589793))),
        m_vScale(static_cast<float>(image.m_height / 3.141592653589793)) {}

  // Continuous picture coordinates of a direction, pixel centres at i + 0.5
  // moved to i so that the bilinear grid starts at 0.
  void Coordinates(float x, float y, float z, float& u, float& v) const {
    const float azimuth = fast_trig::Atan2(y, x);
    const float elevation = fast_trig::Atan2(z, std::sqrt(x * x + y * y));
    u = (azimuth + fast_trig::kPi) * m_uScale - 0.5f;
    v = (fast_trig::kHalfPi - elevation) * m_vScale - 0.5f;
  }

  void Bilinear(float u, float v, float* out) const {
    const int w = m_image.m_width, h = m_image.m_height;
    const float fu = std::floor(u), fv = std::floor(v);
    const float tx = u - fu, ty = v - fv;
    int x0 = static_cast<int>(fu);
    // u lies within half a pixel of [0, w): one step of wrap suffices.
    if (x0 < 0) x0 += w;
    if (x0 >= w) x0 -= w;
    const int x1 = x0 + 1 < w ? x0 + 1 : 0;
    int y0 = static_cast<int>(fv);
    int y1 = y0 + 1;
    y0 = y0 < 0 ? 0 : (y0 >= h ? h - 1 : y0);
    y1 = y1 < 0 ? 0 : (y1 >= h ? h - 1 : y1);
    const float* a = m_image.Pixel(y0, x0);
    const float* b = m_image.Pixel(y0, x1);
    const float* c = m_image.Pixel(y1, x0);
    const float* d = m_image.Pixel(y1, x1);
    for (int k = 0; k < 3; ++k) {
      const float top = a[k] + (b[k] - a[k]) * tx;
      const float bottom = c[k] + (d[k] - c[k]) * tx;
      out[k] = top + (bottom - top) * ty;
    }
  }

 private:
  const FloatImage& m_image;
  float m_uScale;
  float m_vScale;
};

}  // namespace

void SampleLatLong(const FloatImage& latlong, const Vec3& d, float rgb[3]) {
  if (!latlong.m_rows || latlong.m_width < 1 || latlong.m_height < 1 || !std::isfinite(d.x) ||
      !std::isfinite(d.y) || !std::isfinite(d.z)) {
    rgb[0] = rgb[1] = rgb[2] = 0.0f;
    return;
  }
  const LatLongSampler sampler(latlong);
  float u, v;
  sampler.Coordinates(d.x, d.y, d.z, u, v);
  sampler.Bilinear(u, v, rgb);
}

int CrossFromLatLong(const FloatImage& latlong, int faceSize, FloatImage& cross, int threads) {
  if (!latlong.m_rows || latlong.m_width < 1 || latlong.m_height < 1 || faceSize < 1 ||
      faceSize > kMaxCrossFaceSize) {
    cross.Free();
    return 0;
  }
  // A conversion in place reads the picture while the cross is written.
  FloatImage out;
  FloatImageSource source(latlong);
  if (!CrossFromLatLongSource(source, faceSize, out, threads).ok) {
    cross.Free();
    return 0;
  }
  cross.Swap(out);
  return 1;
}
