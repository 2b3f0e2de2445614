// Software panorama view: a 24-bit panorama re-projected into a perspective
// view of the camera.
//
// Conventions: source and output are bottom-up ByteImages (row 0 at the
// bottom), bytes blue, green, red kept in order; rays as in view_plane.h;
// a ray that misses the source gives a black pixel. Every pixel of the
// output is written, the row padding never. Held by
// tests/camera/panorama_renderer_test.cpp.
#pragma once

#include "core/vec3.h"
#include "image/byte_image.h"

// How the source maps to directions; the values are those stored in the
// viewer state and set by the radio buttons of the panorama options.
enum class ProjectionKind : int {
  Spherical = 0,
  Cylindrical = 1,
  Flat = 2,
};

// The panorama description, with the viewer's initial values.
struct PanoramaDesc {
  int projection = static_cast<int>(ProjectionKind::Spherical);
  float panoFovX = 6.2831855f;  // horizontal angle of the full source width
  float panoFovY = 3.1415927f;  // vertical angle of the full source height
  float panoCenterY = 0.0f;     // minus the elevation of the covered range's middle
};

// Each renders a width x height view into *out (reallocated only when the
// size changes) from dir, up and the fields of view; a negative fovY is
// derived from fovX and the aspect. `threads` 0 takes the program's
// ThreadCount(); the picture is the same for any count.
// An empty source gives a black view; a size <= 0 leaves *out empty.
void RenderSpherical(const ByteImage& source, const PanoramaDesc& desc, Vec3 dir, Vec3 up,
                     ByteImage* out, int width, int height, float fovX, float fovY,
                     int threads = 0);
void RenderCylindrical(const ByteImage& source, const PanoramaDesc& desc, Vec3 dir, Vec3 up,
                       ByteImage* out, int width, int height, float fovX, float fovY,
                       int threads = 0);
void RenderFlat(const ByteImage& source, const PanoramaDesc& desc, Vec3 dir, Vec3 up,
                ByteImage* out, int width, int height, float fovX, float fovY,
                int threads = 0);

// The renderer chosen by desc.projection: 0 spherical, 1 cylindrical, any
// other value flat.
void RenderPanoramaView(const ByteImage& source, const PanoramaDesc& desc, Vec3 dir, Vec3 up,
                        ByteImage* out, int width, int height, float fovX, float fovY,
                        int threads = 0);

// Per-ray mappings of the three kinds: true and the source coordinates in
// pixels when the ray hits the source. The renderers apply the same rules.
bool MapSphericalRay(const ByteImage& source, const PanoramaDesc& desc, const Vec3& ray,
                     float* u, float* v);
bool MapCylindricalRay(const ByteImage& source, const PanoramaDesc& desc, const Vec3& ray,
                       float* u, float* v);
bool MapFlatRay(const ByteImage& source, const PanoramaDesc& desc, const Vec3& ray,
                float* u, float* v);
