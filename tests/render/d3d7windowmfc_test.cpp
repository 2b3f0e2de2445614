/*
 * Checks the render window in three situations: created with the device switched off, as it stands
 * after start-up, and when copying its picture to a device context. The first test builds its own
 * window, while the other two work on the shared g_renderWindow. The state test expects start-up
 * values there, so a test that runs earlier in the same process must put back what it changes.
 */
#include "render/d3d7windowmfc.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "platform/d3d/surface.h"
#include "platform/gdi/device_context.h"

namespace {

TEST(D3D7Window, StartsNotReadyWithoutADevice) {
  // Must be set before the window is constructed. The inner block makes the window's destructor
  // run before the variable is removed again, so the whole life of the window is covered.
  setenv("SKYVUE_NO_DEVICE", "1", 1);
  {
    D3D7Window window(64, 48, 32);
    EXPECT_EQ(window.m_ready, FALSE);
    // The size stays 0 rather than the requested 64 by 48.
    EXPECT_EQ(window.m_width, 0);
    EXPECT_EQ(window.m_height, 0);
    EXPECT_EQ(window.m_context, nullptr);
    EXPECT_EQ(window.m_device, nullptr);
    EXPECT_EQ(window.m_directDraw, nullptr);
    EXPECT_EQ(window.m_primary, nullptr);
    std::vector<BYTE> pixels(16 * 16 * 4, 0xEE);
    // The pitch is in bytes: 16 pixels of 4 bytes make 64. The 0xEE filling shows up any write to
    // the first byte.
    HDC dc = CreatePixelTargetDC(PixelTarget{pixels.data(), 16, 16, 64});
    window.BitBltTo(dc, 0, 0);  // nothing to copy, nothing drawn
    DeletePixelTargetDC(dc);
    EXPECT_EQ(pixels[0], 0xEE);
  }  // destroying a window that never became ready releases nothing
  unsetenv("SKYVUE_NO_DEVICE");
}

TEST(D3D7Window, GlobalTargetIsReadyWithTheStartUpStates) {
  ASSERT_TRUE(g_renderWindow.m_ready);
  EXPECT_EQ(g_renderWindow.m_width, 640);
  EXPECT_EQ(g_renderWindow.m_height, 480);
  IDirect3DDevice7* device = g_renderWindow.m_device;
  ASSERT_NE(device, nullptr);
  struct State {
    D3DRENDERSTATETYPE state;
    DWORD value;
  };
  const State states[] = {
      {D3DRENDERSTATE_CULLMODE, D3DCULL_NONE},      {D3DRENDERSTATE_LIGHTING, FALSE},
      {D3DRENDERSTATE_SPECULARENABLE, FALSE},       {D3DRENDERSTATE_DITHERENABLE, FALSE},
      {D3DRENDERSTATE_TEXTUREPERSPECTIVE, TRUE},    {D3DRENDERSTATE_WRAP0, 0},
      {D3DRENDERSTATE_ZWRITEENABLE, TRUE},          {D3DRENDERSTATE_ZENABLE, D3DZB_TRUE},
      {D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA}, {D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA},
      {D3DRENDERSTATE_ALPHABLENDENABLE, TRUE}};
  for (const State& s : states) {
    SCOPED_TRACE(static_cast<int>(s.state));
    // No expected value equals 0xDEAD, so a getter that reports success without writing its output
    // fails the comparison.
    DWORD value = 0xDEAD;
    ASSERT_EQ(device->GetRenderState(s.state, &value), D3D_OK);
    EXPECT_EQ(value, s.value);
  }
  struct StageState {
    D3DTEXTURESTAGESTATETYPE state;
    DWORD value;
  };
  const StageState stage[] = {{D3DTSS_MINFILTER, D3DTFN_LINEAR},
                              {D3DTSS_MAGFILTER, D3DTFG_LINEAR},
                              {D3DTSS_MIPFILTER, D3DTFP_NONE},
                              {D3DTSS_COLOROP, D3DTOP_MODULATE},
                              {D3DTSS_ALPHAOP, D3DTOP_SELECTARG1}};
  for (const StageState& s : stage) {
    SCOPED_TRACE(static_cast<int>(s.state));
    DWORD value = 0xDEAD;
    ASSERT_EQ(device->GetTextureStageState(0, s.state, &value), D3D_OK);
    EXPECT_EQ(value, s.value);
  }
  DDSURFACEDESC2 desc{};
  // DirectDraw callers state the structure's size before the call.
  desc.dwSize = kDdSurfaceDesc2Size;
  ASSERT_EQ(g_renderWindow.m_primary->GetSurfaceDesc(&desc), DD_OK);
  EXPECT_EQ(desc.dwWidth, 640u);
  EXPECT_EQ(desc.dwHeight, 480u);
}

TEST(D3D7Window, BitBltCopiesTheWholeTargetToTheGivenCorner) {
  // The global target: its context lives as long as the process, so a
  // second window would keep one more.
  D3D7Window& window = g_renderWindow;
  ASSERT_TRUE(window.m_ready);
  auto* primary = d3dsoft::AsSoftSurface(window.m_primary);
  window.m_context->Clear(D3DCLEAR_TARGET);  // the start-up clear colour: black
  EXPECT_EQ(primary->Texels()[0] & 0xFFFFFF, 0u);
  // The first and last texels are marked to pin both ends of the copy. Index 480 * 640 - 1 is
  // texel (639, 479), which a copy to (16, 16) puts at (655, 495).
  primary->Texels()[0] = 0x00112233;
  primary->Texels()[480 * 640 - 1] = 0x00445566;
  // Larger than the copy's end at 656 by 496, which leaves 44 columns on the right and 24 rows
  // below to reveal an overrun.
  constexpr int kW = 700, kH = 520;
  std::vector<BYTE> pixels(kW * kH * 4, 0xEE);
  HDC dc = CreatePixelTargetDC(PixelTarget{pixels.data(), kW, kH, kW * 4});
  window.BitBltTo(dc, 16, 16);
  DeletePixelTargetDC(dc);
  // Gives the first of a pixel's four bytes, which run blue, green, red: 0x00112233 therefore
  // shows 0x33 at [0] and 0x11 at [2].
  auto at = [&](int x, int y) { return &pixels[(y * kW + x) * 4]; };
  EXPECT_EQ(at(16, 16)[0], 0x33);
  EXPECT_EQ(at(16, 16)[2], 0x11);
  EXPECT_EQ(at(655, 495)[0], 0x66);
  EXPECT_EQ(at(655, 495)[2], 0x44);
  EXPECT_EQ(at(17, 16)[0], 0x00);    // black target pixel
  EXPECT_EQ(at(15, 16)[0], 0xEE);    // left of the copy
  EXPECT_EQ(at(656, 495)[0], 0xEE);  // right of the copy
  EXPECT_EQ(at(655, 496)[0], 0xEE);  // below the copy
  // The surface's device context was given back: it can be taken again.
  HDC again = nullptr;
  ASSERT_EQ(window.m_primary->GetDC(&again), DD_OK);
  window.m_primary->ReleaseDC(again);
  // Wipes the two marked texels, since the target is shared with other tests.
  window.m_context->Clear(D3DCLEAR_TARGET);
}

}  // namespace
