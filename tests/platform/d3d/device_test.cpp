/*
 * Checks the device's state handling, its texture references, its refusal of bad draws and its
 * vertex lighting. A render fixture supplies the device and reads pixels back, so a test sets
 * states, draws and compares a colour, or reads a state straight back. State persists on a device
 * between draws, which is why each test builds its own fixture.
 */
#include "platform/d3d/device.h"

#include <gtest/gtest.h>

#include "tests/platform/d3d/render_fixture.h"

namespace {

using d3dtest::RenderFixture;

TEST(Device, BoundTexturesHoldAReferenceUntilRebindOrDestruction) {
  // Taken before the inner scope opens, so that the fixture and its device are gone when the total
  // is compared.
  const long before = LiveD3DObjectCount();
  {
    RenderFixture f(4, 4);
    IDirectDrawSurface7* a =
        d3dtest::MakeCubeTexture(f.Device(), 4, 1, [](int, int, int, int) { return 0u; });
    IDirectDrawSurface7* b =
        d3dtest::MakeCubeTexture(f.Device(), 4, 1, [](int, int, int, int) { return 0u; });
    ASSERT_EQ(f.Device()->SetTexture(0, a), D3D_OK);
    ASSERT_EQ(f.Device()->SetTexture(3, a), D3D_OK);
    EXPECT_EQ(a->AddRef(), 4u);  // the caller, two stages and this call
    a->Release();
    IDirectDrawSurface7* bound = nullptr;
    // The getter adds a reference of its own, which the Release below returns.
    ASSERT_EQ(f.Device()->GetTexture(3, &bound), D3D_OK);
    EXPECT_EQ(bound, a);
    bound->Release();
    f.Device()->SetTexture(0, b);  // rebinding releases a
    f.Device()->SetTexture(3, nullptr);
    EXPECT_EQ(a->Release(), 0u);
    EXPECT_EQ(b->Release(), 1u);  // still bound to stage 0
    // Stages run from 0 to 7. The caller has already given up its reference, so b is alive here
    // only through stage 0; a reference taken by this refused call would show up in the final
    // count.
    EXPECT_EQ(f.Device()->SetTexture(8, b), DDERR_INVALIDPARAMS);
  }  // the device releases b with itself
  EXPECT_EQ(LiveD3DObjectCount(), before);
}

TEST(Device, StatesReadBackAndStartAtTheDocumentedDefaults) {
  RenderFixture f(4, 4);
  IDirect3DDevice7* d = f.Device();
  DWORD value = 0;
  d->GetRenderState(D3DRENDERSTATE_ZFUNC, &value);
  EXPECT_EQ(value, D3DCMP_LESSEQUAL);
  d->GetRenderState(D3DRENDERSTATE_TEXTUREFACTOR, &value);
  EXPECT_EQ(value, 0xFFFFFFFFu);
  d->GetTextureStageState(1, D3DTSS_COLOROP, &value);
  EXPECT_EQ(value, D3DTOP_DISABLE);
  d->GetTextureStageState(5, D3DTSS_TEXCOORDINDEX, &value);
  // The default coordinate set of a stage is its own number, so stage 5 reads 5 and not 0.
  EXPECT_EQ(value, 5u);
  // D3DTSS_ADDRESS sets both directions.
  d->SetTextureStageState(2, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
  d->GetTextureStageState(2, D3DTSS_ADDRESSV, &value);
  EXPECT_EQ(value, D3DTADDRESS_CLAMP);
  EXPECT_EQ(d->SetTextureStageState(8, D3DTSS_COLOROP, 1), DDERR_INVALIDPARAMS);
  EXPECT_EQ(d->SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1), DDERR_INVALIDPARAMS);

  D3DMATRIX m = d3dtest::Identity();
  // One odd element makes the matrix differ from the identity, so reading back a default would be
  // noticed.
  m._42 = 7;
  ASSERT_EQ(d->SetTransform(D3DTRANSFORMSTATE_TEXTURE7, &m), D3D_OK);
  D3DMATRIX back{};
  d->GetTransform(D3DTRANSFORMSTATE_TEXTURE7, &back);
  EXPECT_EQ(back._42, 7.0f);
  EXPECT_EQ(d->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(4), &m), DDERR_INVALIDPARAMS);
  EXPECT_EQ(d->BeginScene(), D3D_OK);
  // Scenes do not nest: a second begin is refused, and the open scene can still be ended.
  EXPECT_EQ(d->BeginScene(), DDERR_INVALIDPARAMS);
  EXPECT_EQ(d->EndScene(), D3D_OK);
}

TEST(Device, DrawRefusesBadIndexListsWithoutDrawing) {
  RenderFixture f(4, 4);
  float vertices[9] = {-1, -1, 0.5f, 1, -1, 0.5f, 0, 1, 0.5f};
  // With three vertices the valid indices are 0 to 2, so 3 is one past the end.
  WORD outOfRange[3] = {0, 1, 3};
  EXPECT_EQ(f.Device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ, vertices, 3, outOfRange, 3, 0),
            DDERR_INVALIDPARAMS);
  // Four indices do not make whole triangles. The strip call below passes only the first three,
  // which are valid, so there the primitive type is the sole reason for refusal.
  WORD partial[4] = {0, 1, 2, 0};
  EXPECT_EQ(f.Device()->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ, vertices, 3, partial, 4, 0),
            DDERR_INVALIDPARAMS);
  EXPECT_EQ(f.Device()->DrawIndexedPrimitive(D3DPT_TRIANGLESTRIP, D3DFVF_XYZ, vertices, 3, partial, 3, 0),
            DDERR_INVALIDPARAMS);
  // Under identity transforms this pixel's centre lies at (0.25, -0.25), inside the triangle, so a
  // draw that went ahead could show here.
  EXPECT_EQ(f.Pixel(2, 2), 0u);
}

TEST(Lighting, DirectionalLightAndMaterialGiveTheVertexColour) {
  RenderFixture f(8, 8);
  IDirect3DDevice7* d = f.Device();
  d->SetRenderState(D3DRENDERSTATE_LIGHTING, TRUE);
  // The cases draw at the same depth without a clear between them, so each quad has to replace the
  // one before. The black third case must cover the 0xCC0000 of the second.
  d->SetRenderState(D3DRENDERSTATE_ZENABLE, FALSE);
  f.SetView({0, 0, 1}, {0, 1, 0});
  struct Case {
    D3DVECTOR direction;
    D3DCOLORVALUE ambientLight;
    DWORD globalAmbient;
    uint32_t expected;
  };
  // The quad faces the camera: normal (0, 0, -1).
  const Case cases[] = {
      {{0, 0, 1}, {0, 0, 0, 0}, 0, 0xFF0000},            // head-on: N·L = 1
      {{0, -0.6f, 0.8f}, {0, 0, 0, 0}, 0, 0xCC0000},     // N·L = 0.8
      {{0, 0, -1}, {0, 0, 0, 0}, 0, 0x000000},           // lit from behind
      {{0, 0, -1}, {0, 0, 0.5f, 0}, 0, 0x000080},        // light ambient × material ambient (0, 0, 1)
      {{0, 0, -1}, {0, 0, 0, 0}, 0x00004040, 0x000040},  // global ambient × material ambient
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    D3DLIGHT7 light{};
    light.dltType = D3DLIGHT_DIRECTIONAL;
    light.dcvDiffuse = {1, 1, 1, 1};
    light.dcvAmbient = c.ambientLight;
    light.dvDirection = c.direction;
    d->SetLight(0, &light);
    d->LightEnable(0, TRUE);
    d->SetRenderState(D3DRENDERSTATE_AMBIENT, c.globalAmbient);
    D3DMATERIAL7 material{};
    // Diffuse is pure red and ambient pure blue, so the channel that lights up tells which term
    // produced it. For N·L = 0.8 red is 0.8 × 255 = 204, or 0xCC; an ambient of 0.5 gives 127.5,
    // which rounds up to 0x80.
    material.diffuse = {1, 0, 0, 1};
    material.ambient = {0, 0, 1, 1};
    d->SetMaterial(&material);
    // The field order has to match the vertex format in the draw call: position first, then
    // normal.
    struct V {
      float x, y, z, nx, ny, nz;
    };
    V v[4] = {{-2, -2, 1, 0, 0, -1}, {2, -2, 1, 0, 0, -1}, {2, 2, 1, 0, 0, -1}, {-2, 2, 1, 0, 0, -1}};
    WORD indices[6] = {0, 1, 2, 0, 2, 3};
    d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, D3DFVF_XYZ | D3DFVF_NORMAL, v, 4, indices, 6, 0);
    EXPECT_EQ(f.Pixel(4, 4), c.expected);
  }
}

}  // namespace
