/*
 * Exercises an offscreen D3DX context from creation to its last release, along with the surfaces,
 * device and vertex buffers reached through it. Tests that need a working context get one from a
 * shared helper and release it at the end. The getters add a reference for the caller, so the
 * checks lean on the counts that Release returns and on a live-object total taken before and
 * after. Start-up also reads an environment variable, which is process-wide state and has to be
 * left unset for the tests that follow.
 */
#include "platform/d3d/context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "platform/d3d/d3dx.h"
#include "platform/d3d/surface.h"

namespace {

// Returns a context whose one reference belongs to the caller. The checks are EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value; after a failed creation
// the result may therefore be null.
ID3DXContext* CreateContext(DWORD width, DWORD height, DWORD depthBits = D3DX_DEFAULT) {
  EXPECT_EQ(D3DXInitialize(), S_OK);
  ID3DXContext* context = nullptr;
  EXPECT_EQ(D3DXCreateContextEx(D3DX_DEFAULT, D3DX_CONTEXT_OFFSCREEN, nullptr, nullptr, 32, 0, depthBits, 0,
                                0, width, height, D3DX_DEFAULT, &context),
            S_OK);
  return context;
}

TEST(D3DXInitialize, NoDeviceVariableRefusesStartUpUnlessEmptyOrZero) {
  struct Case {
    const char* value;
    bool succeeds;
  };
  // A null value stands for the variable being unset, which differs from setting it to an empty
  // string.
  const Case cases[] = {{nullptr, true}, {"", true}, {"0", true}, {"1", false}, {"yes", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value ? c.value : "(unset)");
    if (c.value) {
      setenv("SKYVUE_NO_DEVICE", c.value, 1);
    } else {
      unsetenv("SKYVUE_NO_DEVICE");
    }
    EXPECT_EQ(SUCCEEDED(D3DXInitialize()), c.succeeds);
  }
  // The last case leaves "yes" behind, which would make D3DXInitialize fail in later tests of the
  // same process.
  unsetenv("SKYVUE_NO_DEVICE");
}

TEST(Context, OffscreenTargetHasTheAskedSizeAndGettersAddReferences) {
  const long before = LiveD3DObjectCount();
  ID3DXContext* context = CreateContext(64, 48);
  ASSERT_NE(context, nullptr);
  IDirectDrawSurface7* primary = context->GetPrimary();
  DDSURFACEDESC2 desc{};
  // The structure states its own size before the call, as DirectDraw expects of its descriptors.
  desc.dwSize = kDdSurfaceDesc2Size;
  ASSERT_EQ(primary->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.dwWidth, 64u);
  EXPECT_EQ(desc.dwHeight, 48u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, 0xFF0000u);
  // The context and its device hold one reference each; the getter gave the
  // caller a third.
  EXPECT_EQ(primary->Release(), 2u);
  IDirect3DDevice7* device = context->GetD3DDevice();
  EXPECT_EQ(device->Release(), 1u);
  IDirectDraw7* dd = context->GetDD();
  EXPECT_EQ(dd->Release(), 1u);
  IDirect3D7* d3d = context->GetD3D();
  EXPECT_EQ(d3d->Release(), 1u);
  IDirectDrawSurface7* depth = context->GetZBuffer();
  ASSERT_NE(depth, nullptr);
  // Two references remain after the caller's is returned, as with the primary surface.
  EXPECT_EQ(depth->Release(), 2u);
  // Interfaces the caller still holds outlive the context.
  device = context->GetD3DDevice();
  EXPECT_EQ(context->Release(), 0u);
  // This was the last reference to the device, so the objects it kept alive go too and the total
  // returns to its starting value.
  EXPECT_EQ(device->Release(), 0u);
  EXPECT_EQ(LiveD3DObjectCount(), before);
}

TEST(Context, ClearUsesTheStoredColourAndDepthForTheFlagsGiven) {
  ID3DXContext* context = CreateContext(8, 4);
  // The reference added by the getter stays with the cast pointer and is given back by the Release
  // near the end.
  auto* primary = d3dsoft::AsSoftSurface(context->GetPrimary());
  auto* depth = d3dsoft::AsSoftSurface(context->GetZBuffer());
  context->SetClearColor(0x00336699);
  context->SetClearDepth(0.25f);
  context->Clear(D3DCLEAR_TARGET);
  // Index 31 is the last of the 8 × 4 = 32 texels. The mask leaves the top byte out of the
  // comparison.
  EXPECT_EQ(primary->Texels()[31] & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(depth->Depths()[31], 1.0f);  // the depth clear of creation
  context->Clear(D3DCLEAR_ZBUFFER);
  EXPECT_EQ(depth->Depths()[0], 0.25f);
  // The stored colour is now black but only depth is cleared, so the target must still show the
  // earlier colour.
  context->SetClearColor(0);
  context->Clear(D3DCLEAR_ZBUFFER);
  EXPECT_EQ(primary->Texels()[0] & 0xFFFFFF, 0x336699u);
  EXPECT_EQ(context->UpdateFrame(0), S_OK);
  primary->Release();
  depth->Release();
  context->Release();
}

TEST(Context, RefusesWindowedModeAndBadArguments) {
  ASSERT_EQ(D3DXInitialize(), S_OK);
  // Starts as a non-null dummy that is never dereferenced, so the null check below proves that the
  // refused call wrote to it.
  ID3DXContext* context = reinterpret_cast<ID3DXContext*>(1);
  EXPECT_LT(D3DXCreateContextEx(D3DX_DEFAULT, 0, nullptr, nullptr, 32, 0, D3DX_DEFAULT, 0, 0, 64, 48,
                                D3DX_DEFAULT, &context),
            0);
  EXPECT_EQ(context, nullptr);
  EXPECT_LT(D3DXCreateContextEx(D3DX_DEFAULT, D3DX_CONTEXT_OFFSCREEN, nullptr, nullptr, 32, 0, D3DX_DEFAULT,
                                0, 0, 0, 48, D3DX_DEFAULT, &context),
            0);
  EXPECT_LT(D3DXCreateContextEx(D3DX_DEFAULT, D3DX_CONTEXT_OFFSCREEN, nullptr, nullptr, 7, 0, D3DX_DEFAULT, 0,
                                0, 64, 48, D3DX_DEFAULT, &context),
            0);
  EXPECT_LT(D3DXCreateContextEx(D3DX_DEFAULT, D3DX_CONTEXT_OFFSCREEN, nullptr, nullptr, 32, 0, D3DX_DEFAULT,
                                0, 0, 64, 48, D3DX_DEFAULT, nullptr),
            0);
}

TEST(VertexBuffer, LockHandsOutTheWholeArrayOfTheFormatsSize) {
  ID3DXContext* context = CreateContext(8, 8);
  IDirect3D7* d3d = context->GetD3D();
  D3DVERTEXBUFFERDESC desc{sizeof(D3DVERTEXBUFFERDESC), D3DVBCAPS_WRITEONLY,
                           D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1 | D3DFVF_TEXCOORDSIZE3(0), 8};
  IDirect3DVertexBuffer7* buffer = nullptr;
  ASSERT_EQ(d3d->CreateVertexBuffer(&desc, &buffer, 0), D3D_OK);
  void* data = nullptr;
  DWORD size = 0;
  ASSERT_EQ(buffer->Lock(DDLOCK_WAIT | DDLOCK_WRITEONLY | DDLOCK_DISCARDCONTENTS, &data, &size), D3D_OK);
  // Position, normal and a three-float texture coordinate take 12 bytes each, 36 per vertex and
  // 288 in all. With the usual two-float coordinate a vertex would be 32 bytes.
  EXPECT_EQ(size, 8u * 36u);
  std::memset(data, 0, size);
  EXPECT_EQ(buffer->Lock(DDLOCK_WAIT, &data, &size), DDERR_SURFACEBUSY);
  EXPECT_EQ(buffer->Unlock(), D3D_OK);
  EXPECT_EQ(buffer->Unlock(), DDERR_NOTLOCKED);
  D3DVERTEXBUFFERDESC back{};
  ASSERT_EQ(buffer->GetVertexBufferDesc(&back), D3D_OK);
  EXPECT_EQ(back.dwFVF, desc.dwFVF);
  EXPECT_EQ(back.dwNumVertices, 8u);
  buffer->Release();

  // Transformed positions, zero vertices and a wrong record size are refused.
  D3DVERTEXBUFFERDESC bad = desc;
  bad.dwFVF = 0x004;  // D3DFVF_XYZRHW
  EXPECT_LT(d3d->CreateVertexBuffer(&bad, &buffer, 0), 0);
  bad = desc;
  bad.dwNumVertices = 0;
  EXPECT_LT(d3d->CreateVertexBuffer(&bad, &buffer, 0), 0);
  bad = desc;
  bad.dwSize = 12;
  EXPECT_LT(d3d->CreateVertexBuffer(&bad, &buffer, 0), 0);
  // The variable still held the released buffer's address before the refused calls, so null here
  // shows that a failed creation clears the output.
  EXPECT_EQ(buffer, nullptr);
  d3d->Release();
  context->Release();
}

}  // namespace
