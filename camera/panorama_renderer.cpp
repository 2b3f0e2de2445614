// The three panorama renderers: one shared frame (view plane, row stepping,
// threads) and a mapping per projection kind.
#include "camera/panorama_renderer.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "camera/angles.h"
#include "camera/fast_trig.h"
#include "camera/panorama_sampler.h"
#include "camera/parallel_rows.h"
#include "camera/view_plane.h"

namespace {

constexpr float kPi = 3.1415927f;

// Rays of one row in separate arrays, and the mapping results, so that the
// angle computations run over whole rows.
struct RowBuffers {
  explicit RowBuffers(int width)
      : x(width), y(width), z(width), u(width), v(width), hit(width) {}
  std::vector<float> x, y, z, u, v;
  std::vector<int> hit;  // as wide as a float, so the mapping loop vectorises
};

struct SphericalMapping {
  SphericalMapping(const ByteImage& source, const PanoramaDesc& desc)
      : sx(static_cast<float>(source.m_width) / desc.panoFovX),
        sy(static_cast<float>(source.m_height) / desc.panoFovY),
        e0(desc.panoFovY / 2.0f + desc.panoCenterY),
        fovY(desc.panoFovY) {}

  bool Map(float x, float y, float z, float& u, float& v) const {
    const DirectionAngles angles = AnglesFromDirection(Vec3(x, y, z));
    const float e = angles.elevation + e0;
    const float a = angles.azimuth + kPi;
    u = a * sx;
    v = e * sy;
    return (e > 0.0f) & (e < fovY);  // strict at both ends; NaN misses
  }
  void Sample(const ByteImage& source, float u, float v, BYTE* pixel) const {
    panorama_sampler::SampleCentered(source, u, v, pixel);
  }

  float sx, sy, e0, fovY;
};

struct CylindricalMapping {
  CylindricalMapping(const ByteImage& source, const PanoramaDesc& desc)
      : sx(static_cast<float>(source.m_width) / desc.panoFovX),
        ky(static_cast<float>(source.m_height /
                              (2.0 * std::tan(static_cast<double>(desc.panoFovY) / 2.0)))),
        cy(static_cast<float>(source.m_height / 2)),
        centerY(desc.panoCenterY),
        halfFovY(desc.panoFovY / 2.0f) {}

  bool Map(float x, float y, float z, float& u, float& v) const {
    const DirectionAngles angles = AnglesFromDirection(Vec3(x, y, z));
    const float e = angles.elevation + centerY;
    v = fast_trig::Tan(e) * ky + cy;
    u = (angles.azimuth + kPi) * sx;
    return std::fabs(e) < halfFovY;
  }
  void Sample(const ByteImage& source, float u, float v, BYTE* pixel) const {
    panorama_sampler::SampleWrapped(source, u, v, pixel);
  }

  float sx, ky, cy, centerY, halfFovY;
};

struct FlatMapping {
  FlatMapping(const ByteImage& source, const PanoramaDesc& desc)
      : kx(static_cast<float>(source.m_width /
                              (2.0 * std::tan(static_cast<double>(desc.panoFovX) / 2.0)))),
        ky(static_cast<float>(source.m_height /
                              (2.0 * std::tan(static_cast<double>(desc.panoFovY) / 2.0)))),
        cx(static_cast<float>(source.m_width / 2)),
        cy(static_cast<float>(source.m_height / 2)),
        uEnd(static_cast<float>(source.m_width) - 1.0f),
        vEnd(static_cast<float>(source.m_height) - 1.0f) {}

  bool Map(float x, float y, float z, float& u, float& v) const {
    // The divisions are guarded so a ray behind the picture costs no NaN.
    const bool ahead = x > 0.0f;
    const float d = ahead ? x : 1.0f;
    u = y / d * kx + cx;
    v = z / d * ky + cy;
    return ahead & (u >= 0.0f) & (u < uEnd) & (v >= 0.0f) & (v < vEnd);  // NaN misses
  }
  void Sample(const ByteImage& source, float u, float v, BYTE* pixel) const {
    panorama_sampler::SampleWrapped(source, u, v, pixel);
  }

  float kx, ky, cx, cy, uEnd, vEnd;
};

template <class Mapping>
void RenderRow(const Mapping& mapping, const ByteImage& source, const ViewPlane& plane,
               Vec3 ray, RowBuffers& buffers, BYTE* out, int width) {
  float* x = buffers.x.data();
  float* y = buffers.y.data();
  float* z = buffers.z.data();
  for (int j = 0; j < width; ++j) {
    x[j] = ray.x;
    y[j] = ray.y;
    z[j] = ray.z;
    StepColumn(plane, ray);
  }
  float* u = buffers.u.data();
  float* v = buffers.v.data();
  int* hit = buffers.hit.data();
  // A local copy: the stores through u and v could alias the constants, which
  // would keep them from being hoisted out of the loop.
  const Mapping m = mapping;
  for (int j = 0; j < width; ++j) hit[j] = m.Map(x[j], y[j], z[j], u[j], v[j]);
  for (int j = 0; j < width; ++j, out += 3) {
    if (hit[j]) {
      mapping.Sample(source, u[j], v[j], out);
    } else {
      out[0] = out[1] = out[2] = 0;
    }
  }
}

template <class Mapping>
void Render(const ByteImage& source, const PanoramaDesc& desc, Vec3 dir, Vec3 up,
            ByteImage* out, int width, int height, float fovX, float fovY, int threads) {
  out->Allocate(width, height);
  if (!out->m_rows) return;
  if (!source.m_rows) {
    for (int i = 0; i < height; ++i) std::memset(out->m_rows[i], 0, 3 * static_cast<size_t>(width));
    return;
  }
  const ViewPlane plane = BuildViewPlane(dir, up, width, height, fovX, fovY);
  // Row starts by the one running sum first, so that any split of the rows
  // over threads gives the same rays.
  std::vector<Vec3> rowStarts(static_cast<size_t>(height));
  ViewPlaneRowStarts(plane, height, rowStarts.data());
  const Mapping mapping(source, desc);
  ParallelForRows(height, ResolveThreadCount(threads), [&](int begin, int end) {
    RowBuffers buffers(width);
    for (int i = begin; i < end; ++i) {
      RenderRow(mapping, source, plane, rowStarts[static_cast<size_t>(i)], buffers,
                out->m_rows[i], width);
    }
  });
}

template <class Mapping>
bool MapRay(const ByteImage& source, const PanoramaDesc& desc, const Vec3& ray, float* u,
            float* v) {
  if (!source.m_rows) return false;
  return Mapping(source, desc).Map(ray.x, ray.y, ray.z, *u, *v);
}

}  // namespace

void RenderSpherical(const ByteImage& source, const PanoramaDesc& desc, Vec3 dir, Vec3 up,
                     ByteImage* out, int width, int height, float fovX, float fovY,
                     int threads) {
  Render<SphericalMapping>(source, desc, dir, up, out, width, height, fovX, fovY, threads);
}

void RenderCylindrical(const ByteImage& source, const PanoramaDesc& desc, Vec3 dir, Vec3 up,
                       ByteImage* out, int width, int height, float fovX, float fovY,
                       int threads) {
  Render<CylindricalMapping>(source, desc, dir, up, out, width, height, fovX, fovY, threads);
}

void RenderFlat(const ByteImage& source, const PanoramaDesc& desc, Vec3 dir, Vec3 up,
                ByteImage* out, int width, int height, float fovX, float fovY,
                int threads) {
  Render<FlatMapping>(source, desc, dir, up, out, width, height, fovX, fovY, threads);
}

void RenderPanoramaView(const ByteImage& source, const PanoramaDesc& desc, Vec3 dir, Vec3 up,
                        ByteImage* out, int width, int height, float fovX, float fovY,
                        int threads) {
  switch (desc.projection) {
    case static_cast<int>(ProjectionKind::Spherical):
      RenderSpherical(source, desc, dir, up, out, width, height, fovX, fovY, threads);
      break;
    case static_cast<int>(ProjectionKind::Cylindrical):
      RenderCylindrical(source, desc, dir, up, out, width, height, fovX, fovY, threads);
      break;
    default:
      RenderFlat(source, desc, dir, up, out, width, height, fovX, fovY, threads);
      break;
  }
}

bool MapSphericalRay(const ByteImage& source, const PanoramaDesc& desc, const Vec3& ray,
                     float* u, float* v) {
  return MapRay<SphericalMapping>(source, desc, ray, u, v);
}

bool MapCylindricalRay(const ByteImage& source, const PanoramaDesc& desc, const Vec3& ray,
                       float* u, float* v) {
  return MapRay<CylindricalMapping>(source, desc, ray, u, v);
}

bool MapFlatRay(const ByteImage& source, const PanoramaDesc& desc, const Vec3& ray, float* u,
                float* v) {
  return MapRay<FlatMapping>(source, desc, ray, u, v);
}
