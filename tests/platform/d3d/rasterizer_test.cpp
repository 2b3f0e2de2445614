#include "platform/d3d/rasterizer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "core/parallel_for.h"
#include "tests/platform/d3d/render_fixture.h"

namespace {

using d3dtest::RenderFixture;
using d3dtest::Vec;

constexpr uint32_t kFaceColor[6] = {0xFF0000, 0x00FFFF, 0x00FF00, 0xFF00FF, 0x0000FF, 0xFFFF00};
constexpr uint32_t kMarker = 0xFFFFFF;

// Faces of distinct colours, each with a white marker at texel (0, 0), the
// top-left as Lock shows it.
IDirectDrawSurface7* MarkedCube(IDirect3DDevice7* device) {
  return d3dtest::MakeCubeTexture(device, 8, 1, [](int face, int, int x, int y) {
    return x == 0 && y == 0 ? kMarker : kFaceColor[face];
  });
}

void ShowTextureOnly(IDirect3DDevice7* device, IDirectDrawSurface7* texture) {
  device->SetTexture(0, texture);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
}

TEST(CubeMapView, EachDirectionShowsItsFaceWithTexelZeroAtTheTopLeft) {
  RenderFixture f(32, 32);
  IDirectDrawSurface7* cube = MarkedCube(f.Device());
  ShowTextureOnly(f.Device(), cube);
  struct View {
    const char* name;
    Vec forward, up;
  };
  // Looking at each face from inside with the up vector that keeps the face
  // upright in the cube-map convention.
  const View views[6] = {{"+X", {1, 0, 0}, {0, 1, 0}},  {"-X", {-1, 0, 0}, {0, 1, 0}},
                         {"+Y", {0, 1, 0}, {0, 0, -1}}, {"-Y", {0, -1, 0}, {0, 0, 1}},
                         {"+Z", {0, 0, 1}, {0, 1, 0}},  {"-Z", {0, 0, -1}, {0, 1, 0}}};
  for (int face = 0; face < 6; ++face) {
    SCOPED_TRACE(views[face].name);
    f.SetView(views[face].forward, views[face].up);
    f.DrawCube();
    // 90 degrees across 32 pixels: each of the 8 texels covers 4 × 4 pixels.
    EXPECT_EQ(f.Pixel(16, 16), kFaceColor[face]);
    EXPECT_EQ(f.Pixel(1, 1), kMarker);
    EXPECT_EQ(f.Pixel(3, 3), kMarker);
    EXPECT_EQ(f.Pixel(5, 1), kFaceColor[face]);
    EXPECT_EQ(f.Pixel(1, 5), kFaceColor[face]);
    EXPECT_EQ(f.Pixel(30, 1), kFaceColor[face]);
    EXPECT_EQ(f.Pixel(1, 30), kFaceColor[face]);
    EXPECT_EQ(f.Pixel(30, 30), kFaceColor[face]);
  }
  cube->Release();
}

// A quad 2 units in front of a camera looking along +x, tilted so its normal
// is (-0.6, 0, -0.8) in camera space: the normal leans left of the viewer.
void DrawTiltedQuad(RenderFixture& f, DWORD texgen) {
  struct V {
    float x, y, z, nx, ny, nz;
  };
  // Camera basis in world space: right (0, 0, -1), up (0, 1, 0), forward (1, 0, 0).
  const Vec r{0, 0, -1}, u{0, 1, 0}, fw{1, 0, 0};
  auto world = [&](float a, float b, float c) {
    return Vec{a * r.x + b * u.x + c * fw.x, a * r.y + b * u.y + c * fw.y, a * r.z + b * u.z + c * fw.z};
  };
  const Vec n = world(-0.6f, 0, -0.8f);
  V v[4];
  const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
  for (int i = 0; i < 4; ++i) {
    // In-plane directions: up, and (0.8, 0, -0.6) across.
    const Vec p = world(0.8f * corners[i][0], corners[i][1], 2.0f - 0.6f * corners[i][0]);
    v[i] = {p.x, p.y, p.z, n.x, n.y, n.z};
  }
  WORD indices[6] = {0, 1, 2, 0, 2, 3};
  f.SetView(fw, u);
  D3DMATRIX view;
  f.Device()->GetTransform(D3DTRANSFORMSTATE_VIEW, &view);
  // Camera space back to world: the transpose of the rotation.
  D3DMATRIX inverse{};
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) inverse(i, j) = view(j, i);
  }
  f.Device()->SetTransform(D3DTRANSFORMSTATE_TEXTURE0, &inverse);
  f.Device()->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, texgen);
  f.Device()->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3);
  EXPECT_EQ(
      f.Device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_NORMAL, v, 4, indices, 6, 0),
      D3D_OK);
}

TEST(TextureCoordinateGeneration, NormalAndReflectionLookUpTheExpectedFaces) {
  RenderFixture f(32, 32);
  IDirectDrawSurface7* cube = MarkedCube(f.Device());
  ShowTextureOnly(f.Device(), cube);
  // World normal (-0.8, 0, 0.6): the -X face.
  DrawTiltedQuad(f, D3DTSS_TCI_CAMERASPACENORMAL);
  EXPECT_EQ(f.Pixel(16, 16), kFaceColor[1]);
  // The view ray (0, 0, 1) mirrors to (-0.96, 0, -0.28) in camera space,
  // (-0.28, 0, 0.96) in the world: the +Z face.
  DrawTiltedQuad(f, D3DTSS_TCI_CAMERASPACEREFLECTIONVECTOR);
  EXPECT_EQ(f.Pixel(16, 16), kFaceColor[4]);
  // Camera-space position through the inverse view is the world position,
  // whose major axis here is +x.
  DrawTiltedQuad(f, D3DTSS_TCI_CAMERASPACEPOSITION);
  EXPECT_EQ(f.Pixel(16, 16), kFaceColor[0]);
  cube->Release();
}

// A screen-filling quad at clip depth z with one colour.
void DrawFlatQuad(RenderFixture& f, float z, uint32_t color) {
  struct V {
    float x, y, z;
    DWORD color;
  };
  const V v[4] = {{-1, -1, z, color}, {1, -1, z, color}, {1, 1, z, color}, {-1, 1, z, color}};
  WORD indices[6] = {0, 1, 2, 0, 2, 3};
  D3DMATRIX identity = d3dtest::Identity();
  f.Device()->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
  f.Device()->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
  EXPECT_EQ(f.Device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE,
                                             const_cast<V*>(v), 4, indices, 6, 0),
            D3D_OK);
}

TEST(DepthStage, NearerSurfaceWinsAndBiasBreaksTiesAtEqualDepth) {
  RenderFixture f(8, 8);
  IDirect3DDevice7* d = f.Device();
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, TRUE);
  d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  d->SetRenderState(D3DRENDERSTATE_ZFUNC, D3DCMP_LESS);
  DrawFlatQuad(f, 0.3f, 0xFF0000);
  DrawFlatQuad(f, 0.6f, 0x00FF00);  // behind
  EXPECT_EQ(f.Pixel(4, 4), 0xFF0000u);
  DrawFlatQuad(f, 0.3f, 0x0000FF);  // same depth, no bias: LESS fails
  EXPECT_EQ(f.Pixel(4, 4), 0xFF0000u);
  d->SetRenderState(D3DRENDERSTATE_ZBIAS, 1);
  DrawFlatQuad(f, 0.3f, 0x0000FF);  // the biased surface wins
  EXPECT_EQ(f.Pixel(4, 4), 0x0000FFu);
  d->SetRenderState(D3DRENDERSTATE_ZBIAS, 0);
  // Without writes a nearer surface is drawn but leaves the depth as it was.
  d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, FALSE);
  DrawFlatQuad(f, 0.1f, 0x00FF00);
  EXPECT_EQ(f.Pixel(4, 4), 0x00FF00u);
  d->SetRenderState(D3DRENDERSTATE_ZWRITEENABLE, TRUE);
  DrawFlatQuad(f, 0.2f, 0xFFFFFF);
  EXPECT_EQ(f.Pixel(4, 4), 0xFFFFFFu);
  // With the depth test off everything is drawn.
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  DrawFlatQuad(f, 0.9f, 0x123456);
  EXPECT_EQ(f.Pixel(4, 4), 0x123456u);
}

TEST(BlendStage, AdditiveAndAlphaBlendingCombineWithTheTarget) {
  RenderFixture f(8, 8);
  IDirect3DDevice7* d = f.Device();
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  DrawFlatQuad(f, 0.5f, 0x403020);
  d->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  DrawFlatQuad(f, 0.5f, 0x403020);
  EXPECT_EQ(f.Pixel(3, 3), 0x806040u);
  DrawFlatQuad(f, 0.5f, 0xC0C0C0);  // saturates per channel
  EXPECT_EQ(f.Pixel(3, 3), 0xFFFFFFu);
  // Source alpha 0x40 over black: a quarter of the source.
  f.Context()->Clear(D3DCLEAR_TARGET);
  d->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
  d->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
  d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
  d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
  DrawFlatQuad(f, 0.5f, 0x40FF8000);
  EXPECT_EQ(f.Pixel(3, 3), 0x402000u);
}

// Jittered triangles sharing every inner edge, covering more than the screen.
// With `onCentres` the inner vertices sit exactly on pixel centres, so many
// edges run through centres and only the fill rule decides who draws them.
void DrawJitteredMesh(RenderFixture& f, unsigned seed, uint32_t color, bool onCentres) {
  struct V {
    float x, y, z;
    DWORD color;
  };
  constexpr int kColumns = 9, kRows = 7;
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jitter(-0.09f, 0.09f);
  std::vector<V> vertices;
  for (int i = 0; i < kRows; ++i) {
    for (int j = 0; j < kColumns; ++j) {
      const bool border = i == 0 || j == 0 || i == kRows - 1 || j == kColumns - 1;
      float x = -1.3f + 2.6f * j / (kColumns - 1) + (border ? 0 : jitter(random));
      float y = -1.3f + 2.6f * i / (kRows - 1) + (border ? 0 : jitter(random));
      if (onCentres && !border) {
        const float sx = std::floor((x + 1) * 0.5f * f.Width()) + 0.5f;
        const float sy = std::floor((1 - y) * 0.5f * f.Height()) + 0.5f;
        x = 2 * sx / f.Width() - 1;
        y = 1 - 2 * sy / f.Height();
      }
      vertices.push_back({x, y, 0.5f, color});
    }
  }
  std::vector<WORD> indices;
  for (int i = 0; i + 1 < kRows; ++i) {
    for (int j = 0; j + 1 < kColumns; ++j) {
      const WORD a = static_cast<WORD>(i * kColumns + j), b = a + 1, c = a + kColumns, e = c + 1;
      const WORD tris[6] = {a, b, e, a, e, c};
      indices.insert(indices.end(), tris, tris + 6);
    }
  }
  D3DMATRIX identity = d3dtest::Identity();
  f.Device()->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
  f.Device()->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
  EXPECT_EQ(f.Device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, vertices.data(),
                                             static_cast<DWORD>(vertices.size()), indices.data(),
                                             static_cast<DWORD>(indices.size()), 0),
            D3D_OK);
}

TEST(TriangleSetup, SharedEdgesDrawEveryPixelExactlyOnce) {
  RenderFixture f(61, 47);  // odd sizes exercise the quad masks at the borders
  f.Device()->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  f.Device()->SetRenderState(D3DRENDERSTATE_ALPHABLENDENABLE, TRUE);
  f.Device()->SetRenderState(D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE);
  f.Device()->SetRenderState(D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE);
  for (unsigned seed = 1; seed <= 10; ++seed) {
    SCOPED_TRACE(seed);
    f.Context()->Clear(D3DCLEAR_TARGET);
    DrawJitteredMesh(f, seed, 0x010101, seed > 5);
    for (int y = 0; y < f.Height(); ++y) {
      for (int x = 0; x < f.Width(); ++x) ASSERT_EQ(f.Pixel(x, y), 0x010101u) << x << "," << y;
    }
  }
}

TEST(Clipping, BackgroundCubeAroundTheCameraCoversEveryPixel) {
  RenderFixture f(96, 72);
  f.Device()->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  // The frame renderer's matrices: right-handed perspective, left-handed view
  // of a camera at the origin.
  D3DXMATRIX projection;
  D3DXMatrixPerspectiveFov(&projection, 1.2f, 0.75f, 0.01f, 20.0f);
  f.Device()->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &projection);
  std::mt19937 random(7);
  std::uniform_real_distribution<float> angle(-3.14159f, 3.14159f);
  for (int view = 0; view < 40; ++view) {
    SCOPED_TRACE(view);
    // Include the axes and the cube's corners and edges head-on.
    D3DXVECTOR3 eye;
    if (view < 8) {
      eye = {(view & 1) ? -1.f : 1.f, (view & 2) ? -1.f : 1.f, (view & 4) ? -1.f : 1.f};
    } else if (view < 14) {
      const int axis = (view - 8) / 2;
      const float sign = (view & 1) ? -1.f : 1.f;
      eye = {axis == 0 ? sign : 0.f, axis == 1 ? sign : 0.f, axis == 2 ? sign : 0.001f};
    } else {
      const float theta = angle(random), phi = angle(random) * 0.5f;
      eye = {std::cos(theta) * std::cos(phi), std::sin(theta) * std::cos(phi), std::sin(phi)};
    }
    const D3DXVECTOR3 at{0, 0, 0};
    const D3DXVECTOR3 up{0, 0.3f, 1};
    D3DXMATRIX m;
    D3DXMatrixLookAtLH(&m, &eye, &at, &up);
    m._41 = m._42 = m._43 = 0;
    f.Device()->SetTransform(D3DTRANSFORMSTATE_VIEW, &m);
    f.Context()->Clear(D3DCLEAR_TARGET);
    f.DrawCube();  // no texture: the untextured cube is white
    int holes = 0;
    for (int y = 0; y < f.Height(); ++y) {
      for (int x = 0; x < f.Width(); ++x) holes += f.Pixel(x, y) != 0xFFFFFF;
    }
    EXPECT_EQ(holes, 0);
  }
}

TEST(DeviceThreads, PictureIsTheSameForAnyThreadCount) {
  std::vector<uint32_t> reference;
  for (int threads : {1, 2, 3, 7}) {
    SCOPED_TRACE(threads);
    SetThreadCount(threads);
    EXPECT_EQ(ThreadCount(), threads);
    RenderFixture f(70, 50);
    IDirectDrawSurface7* cube =
        d3dtest::MakeCubeTexture(f.Device(), 16, 5, [](int face, int level, int x, int y) {
          return static_cast<uint32_t>((face * 40) << 16 | (level * 50) << 8 | ((x * 16 + y * 3) & 0xFF));
        });
    ShowTextureOnly(f.Device(), cube);
    f.Device()->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTFP_POINT);
    f.Device()->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    f.SetView({0.6f, 0.3f, 0.74f}, {0, 1, 0});
    f.DrawCube();
    std::vector<uint32_t> picture;
    for (int y = 0; y < f.Height(); ++y) {
      for (int x = 0; x < f.Width(); ++x) picture.push_back(f.Pixel(x, y));
    }
    if (reference.empty()) {
      reference = picture;
    } else {
      EXPECT_EQ(picture, reference);
    }
    cube->Release();
  }
  SetThreadCount(0);
}

}  // namespace

namespace {

TEST(TextureSampling, PointMipFilterPicksTheLevelOfTheFootprint) {
  RenderFixture f(32, 32);
  // 64-texel faces seen across 32 pixels: two texels per pixel, level 1.
  constexpr uint32_t kLevelColor[7] = {0x100000, 0x200000, 0x300000, 0x400000, 0x500000, 0x600000, 0x700000};
  IDirectDrawSurface7* cube = d3dtest::MakeCubeTexture(
      f.Device(), 64, 7, [&](int, int level, int, int) { return kLevelColor[level]; });
  ShowTextureOnly(f.Device(), cube);
  f.SetView({0, 0, 1}, {0, 1, 0});
  struct Case {
    DWORD mipFilter;
    uint32_t expected;
  };
  for (const Case& c : {Case{D3DTFP_POINT, kLevelColor[1]}, Case{D3DTFP_NONE, kLevelColor[0]}}) {
    SCOPED_TRACE(c.mipFilter);
    f.Device()->SetTextureStageState(0, D3DTSS_MIPFILTER, c.mipFilter);
    f.DrawCube();
    EXPECT_EQ(f.Pixel(16, 16), c.expected);
  }
  cube->Release();
}

TEST(TextureSampling, WrapRepeatsAndClampHoldsTheEdgeTexel) {
  RenderFixture f(16, 8);
  // A 2 × 1 texture: red on the left, blue on the right.
  d3dsoft::SoftSurface* texture = d3dsoft::SoftSurface::CreateTexture(2, 1, 1, false);
  texture->Texels()[0] = 0xFF0000;
  texture->Texels()[1] = 0x0000FF;
  ShowTextureOnly(f.Device(), texture);
  D3DMATRIX identity = d3dtest::Identity();
  f.Device()->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
  f.Device()->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
  struct V {
    float x, y, z, u, v;
  };
  // Across the screen u runs from 0 to 2.
  const V v[4] = {
      {-1, -1, 0.5f, 0, 0.5f}, {1, -1, 0.5f, 2, 0.5f}, {1, 1, 0.5f, 2, 0.5f}, {-1, 1, 0.5f, 0, 0.5f}};
  WORD indices[6] = {0, 1, 2, 0, 2, 3};
  auto draw = [&](DWORD address) {
    f.Device()->SetTextureStageState(0, D3DTSS_ADDRESSU, address);
    f.Device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_TEX1, const_cast<V*>(v), 4,
                                     indices, 6, 0);
  };
  draw(D3DTADDRESS_WRAP);
  const uint32_t wrapped[4] = {0xFF0000, 0x0000FF, 0xFF0000, 0x0000FF};  // quarters of the screen
  for (int q = 0; q < 4; ++q) EXPECT_EQ(f.Pixel(q * 4 + 1, 4), wrapped[q]) << q;
  draw(D3DTADDRESS_CLAMP);
  const uint32_t clamped[4] = {0xFF0000, 0x0000FF, 0x0000FF, 0x0000FF};
  for (int q = 0; q < 4; ++q) EXPECT_EQ(f.Pixel(q * 4 + 1, 4), clamped[q]) << q;
  texture->Release();
}

}  // namespace

namespace {

TEST(TriangleSetup, TextureCoordinatesArePerspectiveCorrect) {
  RenderFixture f(16, 64);
  // Four bands along u: red, green, blue, white.
  d3dsoft::SoftSurface* texture = d3dsoft::SoftSurface::CreateTexture(4, 1, 1, false);
  const uint32_t bands[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
  for (int i = 0; i < 4; ++i) texture->Texels()[i] = bands[i];
  ShowTextureOnly(f.Device(), texture);
  f.Device()->SetTextureStageState(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
  f.SetView({0, 0, 1}, {0, 1, 0});
  // A floor at y = -1 from depth 1 to 3, u = (z - 1) / 2.
  struct V {
    float x, y, z, u, v;
  };
  const V v[4] = {{-10, -1, 1, 0, 0.5f}, {10, -1, 1, 0, 0.5f}, {10, -1, 3, 1, 0.5f}, {-10, -1, 3, 1, 0.5f}};
  WORD indices[6] = {0, 1, 2, 0, 2, 3};
  f.Device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_TEX1, const_cast<V*>(v), 4,
                                   indices, 6, 0);
  // Row 52 sees depth 1 / (52.5 / 32 − 1) = 1.56, so u = 0.28: green. Affine
  // interpolation down the screen would give u = 0.54, blue.
  EXPECT_EQ(f.Pixel(8, 52), 0x00FF00u);
  // Row 60: depth 1.14, u = 0.07, red; row 44: depth 2.67, u = 0.83, white.
  EXPECT_EQ(f.Pixel(8, 60), 0xFF0000u);
  EXPECT_EQ(f.Pixel(8, 44), 0xFFFFFFu);
  texture->Release();
}

}  // namespace

namespace {

TEST(TriangleSetup, CullModesDropTrianglesByTheirScreenWinding) {
  RenderFixture f(8, 8);
  f.Device()->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  D3DMATRIX identity = d3dtest::Identity();
  f.Device()->SetTransform(D3DTRANSFORMSTATE_VIEW, &identity);
  f.Device()->SetTransform(D3DTRANSFORMSTATE_PROJECTION, &identity);
  struct V {
    float x, y, z;
    DWORD color;
  };
  // Top-left, top-right, bottom-left: clockwise as seen on the screen.
  const V v[3] = {{-1, 1, 0.5f, 0xFFFFFF}, {1, 1, 0.5f, 0xFFFFFF}, {-1, -1, 0.5f, 0xFFFFFF}};
  WORD clockwise[3] = {0, 1, 2};
  WORD counterClockwise[3] = {0, 2, 1};
  struct Case {
    DWORD cull;
    WORD* indices;
    bool drawn;
  };
  const Case cases[] = {{D3DCULL_NONE, clockwise, true}, {D3DCULL_NONE, counterClockwise, true},
                        {D3DCULL_CW, clockwise, false},  {D3DCULL_CW, counterClockwise, true},
                        {D3DCULL_CCW, clockwise, true},  {D3DCULL_CCW, counterClockwise, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "cull " << c.cull << (c.indices == clockwise ? " cw" : " ccw"));
    f.Context()->Clear(D3DCLEAR_TARGET);
    f.Device()->SetRenderState(D3DRENDERSTATE_CULLMODE, c.cull);
    f.Device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_DIFFUSE, const_cast<V*>(v), 3,
                                     c.indices, 3, 0);
    EXPECT_EQ(f.Pixel(1, 1) == 0xFFFFFFu, c.drawn);
  }
}

// BinTriangles: each band lists exactly the triangles whose rows reach it,
// in drawing order.
d3dsoft::SetupTriangle Rows(int minY, int maxY) {
  d3dsoft::SetupTriangle t{};
  t.minY = minY;
  t.maxY = maxY;
  return t;
}

TEST(TriangleBins, EachBandListsTheTrianglesReachingItInOrder) {
  static_assert(d3dsoft::kBandRows == 16, "the table below assumes 16-row bands");
  d3dsoft::TriangleChunk chunk;
  chunk.triangles = {Rows(10, 40),   // bands 0, 1, 2
                     Rows(17, 18),   // band 1 only
                     Rows(0, 16),    // band 0: row 16 is excluded
                     Rows(16, 17),   // band 1: its first row
                     Rows(44, 50)};  // band 2, cut at the target's 45 rows
  d3dsoft::BinTriangles(chunk, 45);
  const std::vector<std::vector<int>> expected = {{0, 2}, {0, 1, 3}, {0, 4}};
  ASSERT_EQ(chunk.bandFirst.size(), expected.size() + 1);
  for (size_t b = 0; b < expected.size(); ++b) {
    SCOPED_TRACE(b);
    const std::vector<int> got(chunk.bandTriangles.begin() + chunk.bandFirst[b],
                               chunk.bandTriangles.begin() + chunk.bandFirst[b + 1]);
    EXPECT_EQ(got, expected[b]);
  }
}

TEST(TriangleBins, RebinningAChunkDropsTheOldLists) {
  d3dsoft::TriangleChunk chunk;
  chunk.triangles = {Rows(0, 48)};
  d3dsoft::BinTriangles(chunk, 48);
  chunk.triangles = {Rows(20, 21)};
  d3dsoft::BinTriangles(chunk, 48);
  EXPECT_EQ(chunk.bandFirst, (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(chunk.bandTriangles, (std::vector<int>{0}));
}

}  // namespace
