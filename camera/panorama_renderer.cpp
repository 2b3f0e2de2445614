// The three panorama renderers: one shared frame (view plane, row stepping,
// threads) and a mapping per projection kind.
#include "camera/panorama_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "camera/angles.h"
#include "camera/view_plane.h"
#include "core/bilinear_sampler.h"
#include "core/parallel_for.h"

namespace {

constexpr float kPi = 3.1415927f;

// Rays of one chunk of a row in separate arrays, with the mapping results
// and the prepared samples, so that the angle and index computations run
// over whole arrays.
struct RowBuffers {
  explicit RowBuffers(int width)
      : x(width), y(width), z(width), u(width), v(width), fx(width), fy(width),
        hit(width), path(width), o00(width), o10(width), o01(width), o11(width) {}
  std::vector<float> x, y, z, u, v, fx, fy;
  // ints, as wide as a float, so that the loops mixing them vectorise
  std::vector<int> hit, path, o00, o10, o01, o11;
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
  static int Setup(const bilinear_sampler::SampleGeometry g, float u, float v,
                    bilinear_sampler::SampleSetup s) {
    return bilinear_sampler::SetupCentered(g, u, v, s);
  }
  static void Sample(const ByteImage& source, float u, float v, BYTE* pixel) {
    bilinear_sampler::SampleCentered(source.Pixels(), u, v, pixel);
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
        halfFovY(desc.panoFovY / 2.0f),
        tanCenter(static_cast<float>(std::tan(static_cast<double>(desc.panoCenterY)))) {}

  bool Map(float x, float y, float z, float& u, float& v) const {
    const DirectionAngles angles = AnglesFromDirection(Vec3(x, y, z));
    const float e = angles.elevation + centerY;
    // tan(e) by the addition formula, tan(elevation) being z / h: one
    // division instead of a tangent, and the tangent of the ray's own
    // elevation rather than of its rounded sum. A zero ray has elevation 0.
    const float h = std::sqrt(x * x + y * y);
    const bool zero = (h == 0.0f) & (z == 0.0f);
    const float num = zero ? tanCenter : z + h * tanCenter;
    const float den = zero ? 1.0f : h - z * tanCenter;
    v = num / den * ky + cy;
    u = (angles.azimuth + kPi) * sx;
    return std::fabs(e) < halfFovY;
  }
  static int Setup(const bilinear_sampler::SampleGeometry g, float u, float v,
                    bilinear_sampler::SampleSetup s) {
    return bilinear_sampler::SetupWrapped(g, u, v, s);
  }
  static void Sample(const ByteImage& source, float u, float v, BYTE* pixel) {
    bilinear_sampler::SampleWrapped(source.Pixels(), u, v, pixel);
  }

  float sx, ky, cy, centerY, halfFovY, tanCenter;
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
  static int Setup(const bilinear_sampler::SampleGeometry g, float u, float v,
                    bilinear_sampler::SampleSetup s) {
    return bilinear_sampler::SetupWrapped(g, u, v, s);
  }
  static void Sample(const ByteImage& source, float u, float v, BYTE* pixel) {
    bilinear_sampler::SampleWrapped(source.Pixels(), u, v, pixel);
  }

  float kx, ky, cx, cy, uEnd, vEnd;
};

// The vectorised passes of a chunk: mapping of the rays, then the samplers'
// index arithmetic. The arrays are distinct, which the vectoriser must be
// told: too many of them to check at run time.
template <class Mapping>
__attribute__((always_inline)) inline void MapChunkImpl(
    const Mapping m, const bilinear_sampler::SampleGeometry g, const float* __restrict x,
    const float* __restrict y, const float* __restrict z, int* __restrict hit,
    float* __restrict u, float* __restrict v, int* __restrict path, int* __restrict o00,
    int* __restrict o10, int* __restrict o01, int* __restrict o11, float* __restrict fx,
    float* __restrict fy, int n) {
  for (int j = 0; j < n; ++j) hit[j] = m.Map(x[j], y[j], z[j], u[j], v[j]);
  for (int j = 0; j < n; ++j) {
    const int sample = Mapping::Setup(g, u[j], v[j], {o00[j], o10[j], o01[j], o11[j], fx[j], fy[j]});
    path[j] = hit[j] ? sample : bilinear_sampler::kMiss;
  }
}

// One out-of-line function per kind (inlining would drop what __restrict
// says), with a second build for AVX2 picked at load time. AVX2 without FMA
// does the same float operations as SSE2, only eight lanes at a time, so the
// picture does not depend on the processor.
#if defined(__x86_64__) && defined(__GNUC__)
#define SKYVUE_CHUNK_ATTRIBUTES __attribute__((target_clones("avx2", "default")))
#else
#define SKYVUE_CHUNK_ATTRIBUTES __attribute__((noinline))
#endif
#define SKYVUE_MAP_CHUNK(Kind)                                                                \
  SKYVUE_CHUNK_ATTRIBUTES void MapChunk(                                                      \
      const Kind m, const bilinear_sampler::SampleGeometry g, const float* __restrict x,      \
      const float* __restrict y, const float* __restrict z, int* __restrict hit,              \
      float* __restrict u, float* __restrict v, int* __restrict path, int* __restrict o00,    \
      int* __restrict o10, int* __restrict o01, int* __restrict o11, float* __restrict fx,    \
      float* __restrict fy, int n) {                                                          \
    MapChunkImpl<Kind>(m, g, x, y, z, hit, u, v, path, o00, o10, o01, o11, fx, fy, n);        \
  }
SKYVUE_MAP_CHUNK(SphericalMapping)
SKYVUE_MAP_CHUNK(CylindricalMapping)
SKYVUE_MAP_CHUNK(FlatMapping)
#undef SKYVUE_MAP_CHUNK

// The last pass of a chunk: the prepared blend of two pixel pairs for the
// usual hit, black for a miss, the full sampler for any other (the
// wrapping column, odd coordinates); few pointers, so none is spilled.
template <class Mapping>
__attribute__((always_inline)) inline void BlendChunkImpl(
    const ByteImage& source, const BYTE* block, const int* path, const int* o00,
    const int* o01, const float* fx, const float* fy, const float* u, const float* v,
    BYTE* out, int n) {
  for (int j = 0; j < n; ++j, out += 3) {
    const int p = path[j];
    if (p == bilinear_sampler::kTwoPairs) {
      bilinear_sampler::BlendPairs(block + o00[j], block + o01[j], fx[j], fy[j], out);
    } else if (p == bilinear_sampler::kMiss) {
      out[0] = out[1] = out[2] = 0;
    } else {
      Mapping::Sample(source, u[j], v[j], out);
    }
  }
}

// The same dispatch for AVX2 as the mapping passes (its three-operand forms
// save register copies); the operations and so the bytes are the same.
#define SKYVUE_BLEND_CHUNK(Kind)                                                              \
  SKYVUE_CHUNK_ATTRIBUTES void BlendChunk(                                                    \
      const Kind&, const ByteImage& source, const BYTE* block, const int* path,               \
      const int* o00, const int* o01, const float* fx, const float* fy, const float* u,       \
      const float* v, BYTE* out, int n) {                                                     \
    BlendChunkImpl<Kind>(source, block, path, o00, o01, fx, fy, u, v, out, n);                \
  }
SKYVUE_BLEND_CHUNK(SphericalMapping)
SKYVUE_BLEND_CHUNK(CylindricalMapping)
SKYVUE_BLEND_CHUNK(FlatMapping)
#undef SKYVUE_BLEND_CHUNK
#undef SKYVUE_CHUNK_ATTRIBUTES

// Pixels per pass: the row buffers of one chunk stay in the level-1 cache.
constexpr int kChunk = 256;

// One row, chunk by chunk, in three passes: the rays by the running sum
// (carried across chunks), then (vectorised) the mapping and the samplers'
// index arithmetic, then the blends.
template <class Mapping>
void RenderRow(const Mapping& mapping, const ByteImage& source, const ViewPlane& plane,
               Vec3 ray, RowBuffers& b, BYTE* out, int width) {
  float* x = b.x.data();
  float* y = b.y.data();
  float* z = b.z.data();
  const Mapping m = mapping;
  const bilinear_sampler::SampleGeometry g(source.Pixels());
  const BYTE* block = source.Bits();

  for (int start = 0; start < width; start += kChunk) {
    const int n = std::min(kChunk, width - start);
    for (int j = 0; j < n; ++j) {
      x[j] = ray.x;
      y[j] = ray.y;
      z[j] = ray.z;
      StepColumn(plane, ray);
    }
    MapChunk(m, g, x, y, z, b.hit.data(), b.u.data(), b.v.data(), b.path.data(), b.o00.data(),
             b.o10.data(), b.o01.data(), b.o11.data(), b.fx.data(), b.fy.data(), n);
    BlendChunk(m, source, block, b.path.data(), b.o00.data(), b.o01.data(), b.fx.data(),
               b.fy.data(), b.u.data(), b.v.data(), out, n);
    out += 3 * n;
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
  // Handing rows to other threads costs microseconds: every thread gets at
  // least 128 Ki pixels (about 1.5 ms of work), so the window's 320 x 240 view
  // stays on one thread and an export frame of 1440 x 960 uses up to ten.
  const int minRows = std::max(16, 131072 / width);
  ParallelFor(
      height, threads,
      [&](int begin, int end) {
        RowBuffers buffers(std::min(width, kChunk));
        for (int i = begin; i < end; ++i) {
          RenderRow(mapping, source, plane, rowStarts[static_cast<size_t>(i)], buffers,
                    out->m_rows[i], width);
        }
      },
      minRows);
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
