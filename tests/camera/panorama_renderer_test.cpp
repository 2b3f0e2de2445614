/*
 * Checks how a panorama picture is drawn into a camera view as a sphere, a cylinder or a flat
 * picture. A view plane turns each output pixel into a ray, a mapping function turns the ray into
 * source coordinates or reports a miss, and a bilinear sampler reads the colour there, with black
 * for a miss. The mapping functions are tested alone with rays at known angles, and whole renders
 * are then compared with that same chain pixel by pixel. Thread counts, the choice by projection
 * kind and degenerate input follow.
 */
#include "camera/panorama_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "camera/view_plane.h"
#include "core/bilinear_sampler.h"

namespace {

constexpr float kPi = 3.1415927f;
constexpr float kFovX = 1.4959965f;
constexpr double kDegree = 3.141592653589793 / 180.0;

void FillRandom(ByteImage& image, int width, int height, unsigned seed) {
  image.Allocate(width, height);
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y) {
    // Only the 3 * width pixel bytes are set, not the row padding. The fixed seed makes the
    // contents repeatable.
    for (int x = 0; x < 3 * width; ++x) image.m_rows[y][x] = static_cast<BYTE>(rng());
  }
}

Vec3 Direction(double azimuthDegrees, double elevationDegrees) {
  Vec3 v;
  v.SetFromAngles(static_cast<float>(azimuthDegrees * kDegree),
                  static_cast<float>(elevationDegrees * kDegree));
  return v;
}

PanoramaDesc Kind(int projection) {
  PanoramaDesc d;
  d.projection = projection;
  // Cylinder rows scale with height / (2 * tan(panoFovY / 2)), which collapses as the range nears
  // half a turn, so this kind gets a moderate range.
  if (projection == 1) d.panoFovY = 1.6f;
  if (projection == 2) {
    d.panoFovX = 2.0f;
    d.panoFovY = 1.2f;
  }
  return d;
}

void Render(int kind, const ByteImage& source, const PanoramaDesc& desc, Vec3 dir, Vec3 up,
            ByteImage* out, int w, int h, float fovY, int threads) {
  switch (kind) {
    case 0: RenderSpherical(source, desc, dir, up, out, w, h, kFovX, fovY, threads); break;
    case 1: RenderCylindrical(source, desc, dir, up, out, w, h, kFovX, fovY, threads); break;
    default: RenderFlat(source, desc, dir, up, out, w, h, kFovX, fovY, threads); break;
  }
}

bool SameBytes(const ByteImage& a, const ByteImage& b) {
  if (a.m_width != b.m_width || a.m_height != b.m_height) return false;
  for (int y = 0; y < a.m_height; ++y) {
    // Rows are compared one by one over their pixel bytes only, since the renderers do not write
    // the padding and it may differ between two images.
    if (std::memcmp(a.m_rows[y], b.m_rows[y], 3 * static_cast<size_t>(a.m_width)) != 0) return false;
  }
  return true;
}

TEST(RenderSpherical, OnlyStraightUpAndDownMissTheFullSphere) {
  ByteImage source;
  FillRandom(source, 64, 32, 1);
  const PanoramaDesc desc;
  float u, v;
  // A vertical ray has x = y = 0 and therefore no azimuth. The length 3 in the next check shows
  // that rays need not be normalised.
  EXPECT_FALSE(MapSphericalRay(source, desc, Vec3(0, 0, 1), &u, &v));
  EXPECT_FALSE(MapSphericalRay(source, desc, Vec3(0, 0, -3), &u, &v));
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> component(-1.0f, 1.0f);
  for (int i = 0; i < 5000; ++i) {
    const Vec3 ray(component(rng), component(rng), component(rng));
    SCOPED_TRACE(testing::Message() << ray.x << " " << ray.y << " " << ray.z);
    ASSERT_TRUE(MapSphericalRay(source, desc, ray, &u, &v));
    EXPECT_GE(u, 0.0f);
    EXPECT_LE(u, 64.0f);
    EXPECT_GT(v, 0.0f);
    EXPECT_LT(v, 32.0f);
  }
  // The middle column looks along +x, the left edge along -x.
  ASSERT_TRUE(MapSphericalRay(source, desc, Vec3(1, 0, 0), &u, &v));
  // u is half the width plus azimuth / (2 * pi) * 64, so azimuth 0 gives 32.
  EXPECT_FLOAT_EQ(u, 32.0f);
  EXPECT_FLOAT_EQ(v, 16.0f);
  ASSERT_TRUE(MapSphericalRay(source, desc, Vec3(-1, 0, 0), &u, &v));
  EXPECT_FLOAT_EQ(u, 64.0f);  // azimuth pi: the right edge, which wraps to the left
}

TEST(RenderSpherical, PartialRangeFromMinusThirtyToSixtyDegrees) {
  // Row 0 (the bottom of the picture) is dark, every other row bright.
  ByteImage source;
  source.Allocate(16, 8);
  for (int y = 0; y < 8; ++y) std::memset(source.m_rows[y], y == 0 ? 10 : 250, 48);
  PanoramaDesc desc;
  desc.panoFovY = static_cast<float>(90.0 * kDegree);
  // The sign is opposite to elevation: -15 puts the centre 15 degrees up, and 45 degrees either
  // way gives -30 to 60.
  desc.panoCenterY = static_cast<float>(-15.0 * kDegree);
  struct Case {
    double elevation;
    bool hit;
  };
  const Case cases[] = {{60.01, false}, {75.0, false}, {-30.01, false}, {-89.0, false},
                        {59.9, true},   {0.0, true},   {-29.95, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elevation);
    float u, v;
    EXPECT_EQ(MapSphericalRay(source, desc, Direction(20.0, c.elevation), &u, &v), c.hit);
  }
  // Just above the bottom angle the bottom row is read alone.
  float u, v;
  // A row covers 90 / 8 = 11.25 degrees, so 0.05 degrees above the limit is a v of about 0.004.
  // Row centres lie at halves, so below 0.5 there is no lower row to blend with, and the result
  // must be the dark 10 without any share of 250.
  ASSERT_TRUE(MapSphericalRay(source, desc, Direction(20.0, -29.95), &u, &v));
  EXPECT_LT(v, 0.5f);
  BYTE px[3];
  bilinear_sampler::SampleCentered(source.Pixels(), u, v, px);
  EXPECT_NEAR(px[0], 10, 1);
}

TEST(RenderSpherical, HalfTurnSourceRepeatsAroundTheHorizon) {
  ByteImage source;
  FillRandom(source, 32, 16, 3);
  PanoramaDesc desc;
  // The 32 columns now cover half a turn, so a full turn takes 64 and shows the picture twice. Of
  // two coordinates 32 apart at least one lies outside the picture, which leaves the wrapping to
  // the sampler.
  desc.panoFovX = kPi;
  for (double azimuth : {-150.0, -20.0, 10.0, 95.0}) {
    SCOPED_TRACE(azimuth);
    float u1, v1, u2, v2;
    ASSERT_TRUE(MapSphericalRay(source, desc, Direction(azimuth, 12.0), &u1, &v1));
    ASSERT_TRUE(MapSphericalRay(source, desc, Direction(azimuth + 180.0, 12.0), &u2, &v2));
    // Half a turn apart is one source width apart: the same place.
    EXPECT_NEAR(std::fabs(u2 - u1), 32.0f, 1e-3);
    BYTE a[3], b[3];
    bilinear_sampler::SampleCentered(source.Pixels(), u1, v1, a);
    bilinear_sampler::SampleCentered(source.Pixels(), u2, v2, b);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(a[c], b[c], 1);
  }
}

TEST(RenderCylindrical, MissesAtTheVerticalLimitsAndHorizonIsTheMiddleRow) {
  ByteImage source;
  FillRandom(source, 40, 21, 4);
  PanoramaDesc desc;
  desc.panoFovY = static_cast<float>(80.0 * kDegree);
  desc.panoCenterY = static_cast<float>(-10.0 * kDegree);  // centred 10 degrees up
  float u, v;
  // The range is 10 degrees up plus and minus 40, so the limits are 50 and -30. The elevations lie
  // just beyond them and well beyond them.
  for (double e : {50.01, 60.0, -30.01, -70.0}) {
    SCOPED_TRACE(e);
    EXPECT_FALSE(MapCylindricalRay(source, desc, Direction(0.0, e), &u, &v));
  }
  for (double e : {49.9, 10.0, -29.9}) {
    SCOPED_TRACE(e);
    EXPECT_TRUE(MapCylindricalRay(source, desc, Direction(0.0, e), &u, &v));
  }
  // With the centre back on the horizon, a level ray has tangent 0 and lands on the centre row
  // itself.
  desc.panoCenterY = 0.0f;
  ASSERT_TRUE(MapCylindricalRay(source, desc, Vec3(1, 0, 0), &u, &v));
  EXPECT_EQ(v, 10.0f);  // 21 / 2 rounded down
  EXPECT_FLOAT_EQ(u, 20.0f);
}

TEST(RenderCylindrical, RowIsTheTangentOfTheElevationAboutTheCentre) {
  ByteImage source;
  FillRandom(source, 400, 300, 11);
  PanoramaDesc desc;
  desc.panoFovY = 2.0f;
  desc.panoCenterY = -0.3f;
  // Pixels per unit of tangent: half the height, 150 rows, spans tan(2.0 / 2), about 1.557, which
  // makes roughly 96.3.
  const double ky = 300.0 / (2.0 * std::tan(1.0));
  std::mt19937 rng(12);
  std::uniform_real_distribution<float> component(-1.0f, 1.0f);
  int hits = 0;
  for (int i = 0; i < 5000; ++i) {
    const Vec3 ray(component(rng), component(rng), component(rng));
    float u, v;
    if (!MapCylindricalRay(source, desc, ray, &u, &v)) continue;
    ++hits;
    const double el = std::atan2(double{ray.z}, std::hypot(double{ray.x}, double{ray.y}));
    // panoCenterY is added to the elevation before the tangent is taken, so a ray at elevation 0.3
    // lands on the middle, row 150. Taking the tangent first and shifting afterwards would give
    // different rows away from the centre.
    const double expected = std::tan(el - 0.3) * ky + 150.0;
    // Float rounding of the ray's terms and of the sum: a few 1e-7 relative
    // to v, which stays below 1000 pixels here; 2e-3 pixels is generous.
    EXPECT_NEAR(v, expected, 2e-3) << ray.x << " " << ray.y << " " << ray.z;
  }
  // Misses are skipped in the loop, so without this floor a mapping that rejected every ray would
  // pass.
  EXPECT_GT(hits, 2000);
}

TEST(RenderFlat, RaysAlongPlusXHitTheCentreAndOthersMiss) {
  ByteImage source;
  FillRandom(source, 7, 5, 5);
  const PanoramaDesc desc = Kind(2);
  float u, v;
  // The centre is the integer half of each size, 7 / 2 = 3 and 5 / 2 = 2. The ray's length of 3
  // has no effect.
  ASSERT_TRUE(MapFlatRay(source, desc, Vec3(3, 0, 0), &u, &v));
  EXPECT_EQ(u, 3.0f);
  EXPECT_EQ(v, 2.0f);
  // All of these have x at or below zero, negative zero included. Dividing by such an x would
  // either have no finite result or show the picture mirrored behind the camera.
  for (const Vec3& ray : {Vec3(0, 0.1f, 0), Vec3(-1, 0, 0), Vec3(-0.0f, 0, 1), Vec3(-2, 0.1f, 0.1f)}) {
    EXPECT_FALSE(MapFlatRay(source, desc, ray, &u, &v));
  }
  // Beyond the picture's edges (u >= Ws - 1 or v >= Hs - 1 included) misses.
  EXPECT_FALSE(MapFlatRay(source, desc, Vec3(1, 5, 0), &u, &v));
  EXPECT_FALSE(MapFlatRay(source, desc, Vec3(1, 0, -5), &u, &v));
  // A camera looking back sees only black.
  ByteImage out;
  RenderFlat(source, desc, Vec3(-1, 0, 0), Vec3(0, 0, 1), &out, 9, 6, kFovX, -1.0f, 1);
  for (int y = 0; y < 6; ++y) {
    for (int x = 0; x < 27; ++x) EXPECT_EQ(out.m_rows[y][x], 0);
  }
}

TEST(PanoramaRenderers, EveryPixelWrittenPaddingUntouched) {
  ByteImage source;
  source.Allocate(50, 25);
  for (int y = 0; y < 25; ++y) std::memset(source.m_rows[y], 0x40, source.m_stride);
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    ByteImage out;
    out.Allocate(33, 17);  // stride 100: one padding byte per row
    // The value 0xAB cannot come from a uniform 0x40 source or from a black miss, so finding it
    // among the pixels reveals one that was never written.
    std::memset(out.Bits(), 0xAB, static_cast<size_t>(out.m_stride) * 17);
    Render(kind, source, Kind(kind), Direction(30, 10), Vec3(0, 0, 1), &out, 33, 17, -1.0f, 1);
    for (int y = 0; y < 17; ++y) {
      for (int x = 0; x < 99; ++x) {
        const BYTE b = out.m_rows[y][x];
        // Zero is a miss. 0x3F is allowed because float weights applied to four equal bytes may
        // end one step lower through rounding.
        ASSERT_TRUE(b == 0 || b == 0x3F || b == 0x40) << y << " " << x << " " << int{b};
      }
      EXPECT_EQ(out.m_rows[y][99], 0xAB);
    }
  }
}

TEST(PanoramaRenderers, EachPixelIsItsRayMappedAndSampled) {
  ByteImage source;
  FillRandom(source, 300, 150, 6);
  // The tilted up vector is not perpendicular to the view direction, so the plane's axes differ
  // from the world axes and a mixed-up axis would show.
  const Vec3 dir = Direction(-35, 20), up(0.1f, 0.0f, 1.0f);
  const int w = 300, h = 37;  // wider than one chunk of the row loop
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    const PanoramaDesc desc = Kind(kind);
    ByteImage out;
    Render(kind, source, desc, dir, up, &out, w, h, 0.9f, 1);
    // The arguments must equal those of the render above, or the rays rebuilt here would belong to
    // another view.
    const ViewPlane plane = BuildViewPlane(dir, up, w, h, kFovX, 0.9f);
    for (int i = 0; i < h; i += 6) {
      for (int j = 0; j < w; j += 7) {
        const Vec3 ray = ViewPlaneRay(plane, i, j);
        float u = 0, v = 0;
        // Starting from black gives a miss its expected colour, since no sampler is called then.
        BYTE expected[3] = {0, 0, 0};
        const BgrPixels pixels = source.Pixels();
        // The sampler has to match the mapping. Spherical coordinates put pixel centres at halves,
        // while cylindrical and flat ones put them on whole numbers, so exchanging the samplers
        // would shift the picture by half a pixel.
        if (kind == 0 && MapSphericalRay(source, desc, ray, &u, &v)) bilinear_sampler::SampleCentered(pixels, u, v, expected);
        if (kind == 1 && MapCylindricalRay(source, desc, ray, &u, &v)) bilinear_sampler::SampleWrapped(pixels, u, v, expected);
        if (kind == 2 && MapFlatRay(source, desc, ray, &u, &v)) bilinear_sampler::SampleWrapped(pixels, u, v, expected);
        const BYTE* got = out.m_rows[i] + 3 * j;
        ASSERT_EQ(std::memcmp(got, expected, 3), 0) << "row " << i << " column " << j;
      }
    }
  }
}

TEST(PanoramaRenderers, OneAndFourThreadsGiveTheSameBytes) {
  ByteImage source;
  FillRandom(source, 256, 128, 7);
  for (int kind = 0; kind < 3; ++kind) {
    SCOPED_TRACE(kind);
    ByteImage one, four;
    // Each thread takes at least 128 Ki pixels: 1001 x 530 is enough for four.
    Render(kind, source, Kind(kind), Direction(100, -25), Vec3(0.2f, 0.1f, 1.0f), &one, 1001, 530,
           -1.0f, 1);
    // The size leaves little room: 1001 * 530 = 530530 pixels against 4 * 131072 = 524288. A
    // smaller picture would no longer occupy four threads, and the comparison would prove less.
    Render(kind, source, Kind(kind), Direction(100, -25), Vec3(0.2f, 0.1f, 1.0f), &four, 1001,
           530, -1.0f, 4);
    EXPECT_TRUE(SameBytes(one, four));
  }
}

TEST(PanoramaRenderers, ViewPicksTheRendererByKind) {
  ByteImage source;
  FillRandom(source, 64, 32, 8);
  // 3 and -1 name no projection of their own and are expected to be drawn as flat pictures.
  const int kinds[] = {0, 1, 2, 3, -1};
  for (int projection : kinds) {
    SCOPED_TRACE(projection);
    PanoramaDesc desc = Kind(projection == 1 ? 1 : 2);
    if (projection == 0) desc = PanoramaDesc{};
    desc.projection = projection;
    ByteImage viaView, direct;
    RenderPanoramaView(source, desc, Direction(5, 5), Vec3(0, 0, 1), &viaView, 40, 30, kFovX, -1.0f, 1);
    // The expected choice is spelled out here separately, so the dispatch is checked against a
    // direct call instead of against itself.
    Render(projection < 0 || projection > 1 ? 2 : projection, source, desc, Direction(5, 5),
           Vec3(0, 0, 1), &direct, 40, 30, -1.0f, 1);
    EXPECT_TRUE(SameBytes(viaView, direct));
  }
}

TEST(PanoramaRenderers, EmptySourceIsBlackAndEmptySizeLeavesNoImage) {
  ByteImage empty, out;
  // Without a source the output still gets its requested size, so callers receive a black picture
  // and not a missing one.
  RenderSpherical(empty, PanoramaDesc{}, Vec3(1, 0, 0), Vec3(0, 0, 1), &out, 8, 4, kFovX, -1.0f, 1);
  ASSERT_EQ(out.m_width, 8);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 24; ++x) EXPECT_EQ(out.m_rows[y][x], 0);
  }
  ByteImage source;
  FillRandom(source, 8, 4, 9);
  // out still holds the 8 x 4 picture from above, so the null rows show that a zero width also
  // discards an earlier result.
  RenderFlat(source, Kind(2), Vec3(1, 0, 0), Vec3(0, 0, 1), &out, 0, 4, kFovX, -1.0f, 1);
  EXPECT_EQ(out.m_rows, nullptr);
}

TEST(PanoramaRenderers, DegenerateDescriptionsNeverCrash) {
  ByteImage source;
  FillRandom(source, 16, 8, 10);
  const float nan = std::nanf("");
  // Each value is used as horizontal and as vertical range, the vertical one also as the centre.
  // They cover zero, negative, tiny, huge and NaN, and 40 radians is more than six full turns.
  const float values[] = {0.0f, -1.0f, 1e-30f, 1e30f, nan, 40.0f};
  for (int kind = 0; kind < 3; ++kind) {
    for (float fx : values) {
      for (float fy : values) {
        SCOPED_TRACE(testing::Message() << kind << " " << fx << " " << fy);
        PanoramaDesc desc;
        desc.projection = kind;
        desc.panoFovX = fx;
        desc.panoFovY = fy;
        desc.panoCenterY = fy;
        ByteImage out;
        RenderPanoramaView(source, desc, Vec3(1, 0.2f, 0.1f), Vec3(0, 0, 1), &out, 12, 9, kFovX,
                           -1.0f, 1);
        // Only the size is checked, because the colours for such input are not specified. Reaching
        // this line without a crash is the main result.
        ASSERT_EQ(out.m_width, 12);
      }
    }
  }
  // A zero direction, NaN fields of view and up along the view direction.
  ByteImage out;
  RenderSpherical(source, PanoramaDesc{}, Vec3(0, 0, 0), Vec3(0, 0, 1), &out, 5, 5, nan, nan, 1);
  // Here up is parallel to the view direction, so their cross product is zero and gives no
  // sideways axis for the view plane.
  RenderSpherical(source, PanoramaDesc{}, Vec3(0, 0, 1), Vec3(0, 0, 1), &out, 5, 5, kFovX, -1.0f, 1);
  EXPECT_EQ(out.m_width, 5);
}

}  // namespace
