/*
 * Exercises cube-map textures and their surfaces through the DirectDraw 7 style interface:
 * description, mip chains, face lookup, reference counts, locking, GDI drawing and refused
 * arguments. The tests share one lazily built off-screen device and mostly obtain their texture
 * from a common creation helper, which hands back the +X face as the root surface. From there a
 * lookup with a face flag reaches a face, and a lookup without one steps to the next smaller
 * level. Each surface handed out carries a reference that the test must release, and the
 * object-count test relies on that balance.
 */
#include "platform/d3d/surface.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/d3d/d3dx.h"
#include "platform/gdi/device_context.h"

namespace {

// One selector bit per face, indexed 0 to 5. A lookup takes exactly one of them; two combined are
// refused.
constexpr DWORD kFaceFlags[6] = {DDSCAPS2_CUBEMAP_POSITIVEX, DDSCAPS2_CUBEMAP_NEGATIVEX,
                                 DDSCAPS2_CUBEMAP_POSITIVEY, DDSCAPS2_CUBEMAP_NEGATIVEY,
                                 DDSCAPS2_CUBEMAP_POSITIVEZ, DDSCAPS2_CUBEMAP_NEGATIVEZ};

// A device is only passed through; any non-null device will do for creation.
IDirect3DDevice7* Device() {
  // Owns the context and device for the whole run. Being a function-local static, it is built on
  // the first call and destroyed at program exit, so its objects stay in the live count between
  // tests.
  struct Holder {
    Holder() {
      D3DXInitialize();
      D3DXCreateContextEx(D3DX_DEFAULT, D3DX_CONTEXT_OFFSCREEN, nullptr, nullptr, 32, 0, D3DX_DEFAULT, 0, 0,
                          8, 8, D3DX_DEFAULT, &context);
      device = context->GetD3DDevice();
    }
    ~Holder() {
      // Gives back the reference from GetD3DDevice before the context it came from.
      device->Release();
      context->Release();
    }
    ID3DXContext* context = nullptr;
    IDirect3DDevice7* device = nullptr;
  };
  static Holder holder;
  return holder.device;
}

// w, h and levels are in-out: the caller passes its wishes and reads back what was granted. The
// caller owns the one reference on the result, and must check for null itself, since EXPECT_EQ
// records a failure without stopping.
IDirectDrawSurface7* CreateCube(DWORD& w, DWORD& h, DWORD& levels) {
  DWORD flags = 0;
  D3DX_SURFACEFORMAT format = D3DX_SF_R8G8B8;
  IDirectDrawSurface7* texture = nullptr;
  EXPECT_EQ(D3DXCreateCubeMapTexture(Device(), &flags, DDSCAPS2_CUBEMAP_ALLFACES, 0, &w, &h, &format, nullptr,
                                     &texture, &levels),
            S_OK);
  // A 24-bit format is requested but the 32-bit one is reported back, which is why the pitches in
  // these tests are four bytes per texel.
  EXPECT_EQ(format, D3DX_SF_X8R8G8B8);
  return texture;
}

DDSURFACEDESC2 Describe(IDirectDrawSurface7* surface) {
  DDSURFACEDESC2 desc{};
  // The size has to be filled in before the call; a description with a wrong size is refused.
  desc.dwSize = kDdSurfaceDesc2Size;
  EXPECT_EQ(surface->GetSurfaceDesc(&desc), DD_OK);
  return desc;
}

TEST(CubeTexture, DescriptionGivesSizePitchFormatCapsAndLevels) {
  DWORD w = 256, h = 256, levels = 9;
  IDirectDrawSurface7* cube = CreateCube(w, h, levels);
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(levels, 9u);
  const DDSURFACEDESC2 desc = Describe(cube);
  EXPECT_EQ(desc.dwSize, 124u);
  EXPECT_EQ(desc.dwWidth, 256u);
  EXPECT_EQ(desc.dwHeight, 256u);
  // 256 texels of 4 bytes each, in bytes rather than texels.
  EXPECT_EQ(desc.lPitch, 1024);
  EXPECT_EQ(desc.dwMipMapCount, 9u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwFlags, DDPF_RGB);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRGBBitCount, 32u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwRBitMask, 0xFF0000u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwGBitMask, 0xFF00u);
  EXPECT_EQ(desc.ddpfPixelFormat.dwBBitMask, 0xFFu);
  EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_TEXTURE);
  EXPECT_TRUE(desc.ddsCaps.dwCaps & DDSCAPS_MIPMAP);
  EXPECT_TRUE(desc.ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP);
  // The root itself is the +X face, so its own description carries that flag.
  EXPECT_TRUE(desc.ddsCaps.dwCaps2 & DDSCAPS2_CUBEMAP_POSITIVEX);
  DDSURFACEDESC2 wrongSize{};
  wrongSize.dwSize = 100;
  EXPECT_LT(cube->GetSurfaceDesc(&wrongSize), 0);
  cube->Release();
}

TEST(CubeTexture, LevelCountIsLimitedByTheFaceSizeAndFacesKeepTheirShape) {
  struct Case {
    DWORD w, h, asked, levels;
  };
  // The longer side sets the limit: 48x32 goes 48, 24, 12, 6, 3, 1, so six levels although nine
  // were asked. 300x100 could go further, but stops at the three requested.
  const Case cases[] = {{256, 256, 9, 9}, {16, 16, 9, 5}, {48, 32, 9, 6}, {1, 1, 9, 1}, {300, 100, 3, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " asked " << c.asked);
    DWORD w = c.w, h = c.h, levels = c.asked;
    IDirectDrawSurface7* cube = CreateCube(w, h, levels);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(w, c.w);
    EXPECT_EQ(h, c.h);
    EXPECT_EQ(levels, c.levels);
    // Walk every face's chain: sizes halve (never below 1) and the chain ends
    // with DDERR_NOTFOUND after the last level.
    for (int face = 0; face < 6; ++face) {
      DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, kFaceFlags[face], 0, 0};
      IDirectDrawSurface7* level = nullptr;
      ASSERT_EQ(cube->GetAttachedSurface(&caps, &level), DD_OK);
      DWORD ew = c.w, eh = c.h;
      for (DWORD i = 0; i < c.levels; ++i) {
        const DDSURFACEDESC2 desc = Describe(level);
        EXPECT_EQ(desc.dwWidth, ew);
        EXPECT_EQ(desc.dwHeight, eh);
        EXPECT_EQ(desc.lPitch, static_cast<LONG>(4 * ew));
        EXPECT_TRUE(desc.ddsCaps.dwCaps2 & kFaceFlags[face]);
        // With no face flag the lookup moves down the mip chain of the same face.
        DDSCAPS2 next{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
        IDirectDrawSurface7* below = nullptr;
        const HRESULT hr = level->GetAttachedSurface(&next, &below);
        if (i + 1 < c.levels) {
          // Must stop the test on failure, because the next pass describes and releases this
          // pointer.
          ASSERT_EQ(hr, DD_OK);
        } else {
          EXPECT_EQ(hr, DDERR_NOTFOUND);
          EXPECT_EQ(below, nullptr);
        }
        // The lookup below took its own reference, so the upper level can go now. After the last
        // level this leaves null, which the loop bound keeps from being used.
        level->Release();
        level = below;
        ew = ew > 1 ? ew / 2 : 1;
        eh = eh > 1 ? eh / 2 : 1;
      }
    }
    cube->Release();
  }
}

TEST(CubeTexture, PositiveXLookupIsTheRootWithItsOwnReference) {
  DWORD w = 8, h = 8, levels = 4;
  IDirectDrawSurface7* cube = CreateCube(w, h, levels);
  DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, DDSCAPS2_CUBEMAP_POSITIVEX, 0, 0};
  IDirectDrawSurface7* face = nullptr;
  ASSERT_EQ(cube->GetAttachedSurface(&caps, &face), DD_OK);
  EXPECT_EQ(face, cube);
  // One reference remains, the one from creation, so the lookup had added exactly one.
  EXPECT_EQ(face->Release(), 1u);
  // Faces hang off the root only, and an unknown face combination is refused.
  DDSCAPS2 negativeX{DDSCAPS_TEXTURE, DDSCAPS2_CUBEMAP_NEGATIVEX, 0, 0};
  ASSERT_EQ(cube->GetAttachedSurface(&negativeX, &face), DD_OK);
  IDirectDrawSurface7* nested = nullptr;
  EXPECT_EQ(face->GetAttachedSurface(&caps, &nested), DDERR_NOTFOUND);
  DDSCAPS2 twoFaces{DDSCAPS_TEXTURE, DDSCAPS2_CUBEMAP_NEGATIVEX | DDSCAPS2_CUBEMAP_POSITIVEY, 0, 0};
  EXPECT_EQ(cube->GetAttachedSurface(&twoFaces, &nested), DDERR_NOTFOUND);
  face->Release();
  cube->Release();
}

TEST(CubeTexture, ReleasingInAnyOrderFreesEverythingOnce) {
  // Builds the shared device before the baseline is read; otherwise its objects would look like a
  // leak when this test runs first.
  Device();
  const long before = LiveD3DObjectCount();
  for (int cycle = 0; cycle < 3; ++cycle) {
    SCOPED_TRACE(cycle);
    DWORD w = 16, h = 16, levels = 9;
    IDirectDrawSurface7* cube = CreateCube(w, h, levels);
    EXPECT_GT(LiveD3DObjectCount(), before);
    DDSCAPS2 caps{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, DDSCAPS2_CUBEMAP_NEGATIVEZ, 0, 0};
    IDirectDrawSurface7* face = nullptr;
    ASSERT_EQ(cube->GetAttachedSurface(&caps, &face), DD_OK);
    DDSCAPS2 next{DDSCAPS_TEXTURE | DDSCAPS_MIPMAP, 0, 0, 0};
    IDirectDrawSurface7* level1 = nullptr;
    ASSERT_EQ(face->GetAttachedSurface(&next, &level1), DD_OK);
    // Counts are per surface: the references held on the face and its level do not show in the
    // root's 2.
    EXPECT_EQ(cube->AddRef(), 2u);
    EXPECT_EQ(cube->Release(), 1u);
    // The root goes first; the held level keeps the texture alive and usable.
    EXPECT_EQ(cube->Release(), 0u);
    EXPECT_EQ(Describe(level1).dwWidth, 8u);
    face->Release();
    EXPECT_GT(LiveD3DObjectCount(), before);
    level1->Release();
    // Only the release of the last held surface brings the count back to the baseline.
    EXPECT_EQ(LiveD3DObjectCount(), before);
  }
}

TEST(Surface, LockShowsTexelsWithPitchAndRefusesNestedLocks) {
  DWORD w = 4, h = 2, levels = 1;
  IDirectDrawSurface7* cube = CreateCube(w, h, levels);
  DDSURFACEDESC2 desc{};
  desc.dwSize = kDdSurfaceDesc2Size;
  ASSERT_EQ(cube->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr), DD_OK);
  ASSERT_NE(desc.lpSurface, nullptr);
  EXPECT_EQ(desc.lPitch, 16);
  // lPitch is in bytes, so the step to row 1 is made on a byte pointer. Texel 3 of that row then
  // lies at byte 16 + 3 * 4 = 28.
  auto* row1 = reinterpret_cast<uint32_t*>(static_cast<BYTE*>(desc.lpSurface) + desc.lPitch);
  row1[3] = 0x00123456;
  DDSURFACEDESC2 again{};
  again.dwSize = kDdSurfaceDesc2Size;
  EXPECT_EQ(cube->Lock(nullptr, &again, DDLOCK_WAIT, nullptr), DDERR_SURFACEBUSY);
  HDC dc = nullptr;
  EXPECT_EQ(cube->GetDC(&dc), DDERR_SURFACEBUSY);
  EXPECT_EQ(cube->Unlock(nullptr), DD_OK);
  // One Unlock was enough, so the refused second Lock left nothing to undo.
  EXPECT_EQ(cube->Unlock(nullptr), DDERR_NOTLOCKED);
  ASSERT_EQ(cube->Lock(nullptr, &again, DDLOCK_WAIT | DDLOCK_READONLY, nullptr), DD_OK);
  const BYTE* bytes = static_cast<const BYTE*>(again.lpSurface) + again.lPitch + 12;
  // In memory: blue, green, red, unused.
  EXPECT_EQ(bytes[0], 0x56);
  EXPECT_EQ(bytes[1], 0x34);
  EXPECT_EQ(bytes[2], 0x12);
  cube->Unlock(nullptr);
  cube->Release();
}

TEST(Surface, DeviceContextDrawsABottomUpDibWithRowZeroAtTheBottom) {
  DWORD w = 2, h = 2, levels = 1;
  IDirectDrawSurface7* cube = CreateCube(w, h, levels);
  HDC dc = nullptr;
  ASSERT_EQ(cube->GetDC(&dc), DD_OK);
  HDC second = nullptr;
  EXPECT_EQ(cube->GetDC(&second), DDERR_DCALREADYCREATED);
  BITMAPINFO info{};
  // A positive height means bottom-up rows. Each row has 2 * 3 = 6 bytes of colour, in blue,
  // green, red order, padded to 8.
  info.bmiHeader = BITMAPINFOHEADER{40, 2, 2, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  // Row 0 (bottom): red, green. Row 1 (top): blue, white. Rows padded to 8 bytes.
  const BYTE bits[16] = {0, 0, 255, 0, 255, 0, 0, 0, 255, 0, 0, 255, 255, 255, 0, 0};
  // The return value is the number of scan lines copied.
  EXPECT_EQ(StretchDIBits(dc, 0, 0, 2, 2, 0, 0, 2, 2, bits, &info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(cube->ReleaseDC(dc), DD_OK);
  EXPECT_EQ(cube->ReleaseDC(dc), DDERR_NODC);
  DDSURFACEDESC2 desc{};
  desc.dwSize = kDdSurfaceDesc2Size;
  ASSERT_EQ(cube->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  const auto* texels = static_cast<const uint32_t*>(desc.lpSurface);
  // The mask drops the unused top byte. Index 2 is the start of the second row because the pitch
  // here is 2 texels.
  EXPECT_EQ(texels[0] & 0xFFFFFF, 0x0000FFu);  // top-left blue
  EXPECT_EQ(texels[1] & 0xFFFFFF, 0xFFFFFFu);  // top-right white
  EXPECT_EQ(texels[2] & 0xFFFFFF, 0xFF0000u);  // bottom-left red
  EXPECT_EQ(texels[3] & 0xFFFFFF, 0x00FF00u);  // bottom-right green
  cube->Unlock(nullptr);
  cube->Release();
}

TEST(CubeTexture, BadArgumentsFailCleanly) {
  DWORD w = 20000, h = 4, levels = 1;
  D3DX_SURFACEFORMAT format = D3DX_SF_R8G8B8;
  // A non-null dummy, so that the null check below proves the failed call cleared the output.
  IDirectDrawSurface7* texture = reinterpret_cast<IDirectDrawSurface7*>(1);
  EXPECT_LT(D3DXCreateCubeMapTexture(Device(), nullptr, 0, 0, &w, &h, &format, nullptr, &texture, &levels),
            0);
  EXPECT_EQ(texture, nullptr);
  // Back to an acceptable width, leaving the null device, and then the null output pointer, as the
  // reason for refusal.
  w = 4;
  EXPECT_LT(D3DXCreateCubeMapTexture(nullptr, nullptr, 0, 0, &w, &h, &format, nullptr, &texture, &levels), 0);
  EXPECT_LT(D3DXCreateCubeMapTexture(Device(), nullptr, 0, 0, &w, &h, &format, nullptr, nullptr, &levels), 0);
}

}  // namespace
