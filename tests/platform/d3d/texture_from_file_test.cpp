/*
 * Builds a small BMP byte by byte, loads it through D3DXCreateTextureFromFile and compares size,
 * mip levels and texels with values worked out by hand. The returned interface is turned into a
 * SoftSurface, which gives the tests direct access to the texels. The failure cases check both the
 * negative result and the null written to the output pointer. A last test follows a teapot from
 * creation to release by means of the live object count.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/d3d/d3dx.h"
#include "platform/d3d/surface.h"
#include "tests/platform/d3d/render_fixture.h"

namespace {

// Low byte first, as BMP fields are stored: 0x4D42 becomes 0x42, 0x4D, which reads "BM" in the
// file.
void Put16(std::vector<BYTE>& b, unsigned v) {
  b.push_back(v & 0xFF);
  b.push_back((v >> 8) & 0xFF);
}
void Put32(std::vector<BYTE>& b, unsigned v) {
  Put16(b, v & 0xFFFF);
  Put16(b, v >> 16);
}

// A 4 × 2 24-bit BMP: bottom row red, green, blue, white; top row black,
// grey 0x80, yellow, cyan. Rows of 12 bytes need no padding.
std::string WriteBmp(const char* name) {
  std::vector<BYTE> b;
  Put16(b, 0x4D42);                                    // bfType "BM"
  Put32(b, 54 + 24);                                   // bfSize
  Put32(b, 0);                                         // bfReserved1, bfReserved2
  Put32(b, 54);                                        // bfOffBits
  // The info header must come to 40 bytes, so that with the 14 bytes before it the pixels start at
  // the 54 given in bfOffBits.
  Put32(b, 40);                                        // biSize
  Put32(b, 4);                                         // biWidth
  Put32(b, 2);                                         // biHeight (bottom-up)
  Put16(b, 1);                                         // biPlanes
  Put16(b, 24);                                        // biBitCount
  Put32(b, 0);                                         // biCompression BI_RGB
  Put32(b, 24);                                        // biSizeImage
  Put32(b, 0), Put32(b, 0), Put32(b, 0), Put32(b, 0);  // resolution, colours
  const BYTE pixels[24] = {0, 0, 255, 0,   255, 0,   255, 0,   0,   255, 255, 255,  // bottom row (B, G, R)
                           0, 0, 0,   128, 128, 128, 0,   255, 255, 255, 255, 0};   // top row
  b.insert(b.end(), pixels, pixels + 24);
  const std::string path = testing::TempDir() + name;
  FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(b.data(), 1, b.size(), file);
  std::fclose(file);
  return path;
}

TEST(TextureFromFile, LoadsTheBmpTopRowFirstWithAFullMipChain) {
  d3dtest::RenderFixture f(4, 4);
  const std::string path = WriteBmp("texture_from_file.bmp");
  IDirectDrawSurface7* texture = nullptr;
  ASSERT_EQ(D3DXCreateTextureFromFile(f.Device(), nullptr, nullptr, nullptr, nullptr, nullptr, &texture,
                                      nullptr, path.c_str(), D3DX_FT_DEFAULT),
            S_OK);
  auto* root = d3dsoft::AsSoftSurface(texture);
  EXPECT_EQ(root->Width(), 4);
  EXPECT_EQ(root->Height(), 2);
  EXPECT_EQ(root->LevelCount(), 3);  // 4×2, 2×1, 1×1
  // Texels run row by row from the top, so t[4] starts the bottom row, which the file stores
  // first. The mask leaves the top byte out of the comparison.
  const uint32_t* t = root->Texels();
  EXPECT_EQ(t[0] & 0xFFFFFF, 0x000000u);
  EXPECT_EQ(t[1] & 0xFFFFFF, 0x808080u);
  EXPECT_EQ(t[2] & 0xFFFFFF, 0xFFFF00u);
  EXPECT_EQ(t[3] & 0xFFFFFF, 0x00FFFFu);
  EXPECT_EQ(t[4] & 0xFFFFFF, 0xFF0000u);
  EXPECT_EQ(t[7] & 0xFFFFFF, 0xFFFFFFu);
  // Level 1 averages 2 × 2 blocks: black, grey, red, green -> (0x60, 0x60, 0x20).
  const d3dsoft::SoftSurface* level1 = root->NextLevel();
  ASSERT_NE(level1, nullptr);
  EXPECT_EQ(level1->Width(), 2);
  EXPECT_EQ(level1->Height(), 1);
  // Red is (0 + 128 + 255 + 0) / 4 = 95.75, which must round to 96 = 0x60; cutting it off would
  // give 0x5F. Blue is 128 / 4 = 32 = 0x20.
  EXPECT_EQ(level1->Texels()[0] & 0xFFFFFF, 0x606020u);
  texture->Release();
  std::remove(path.c_str());
}

TEST(TextureFromFile, MissingOrDamagedFilesFail) {
  d3dtest::RenderFixture f(4, 4);
  // A non-null start value shows that the failing call itself writes null. It points at nothing
  // and must not be used.
  IDirectDrawSurface7* texture = reinterpret_cast<IDirectDrawSurface7*>(1);
  EXPECT_LT(D3DXCreateTextureFromFile(f.Device(), nullptr, nullptr, nullptr, nullptr, nullptr, &texture,
                                      nullptr, "/nonexistent/panorama.bmp", D3DX_FT_DEFAULT),
            0);
  EXPECT_EQ(texture, nullptr);
  const std::string path = testing::TempDir() + "damaged.bmp";
  FILE* file = std::fopen(path.c_str(), "wb");
  // The signature is right, but the 15 bytes end long before the 54 bytes of headers do.
  std::fputs("BM not a bitmap", file);
  std::fclose(file);
  EXPECT_LT(D3DXCreateTextureFromFile(f.Device(), nullptr, nullptr, nullptr, nullptr, nullptr, &texture,
                                      nullptr, path.c_str(), D3DX_FT_DEFAULT),
            0);
  EXPECT_EQ(texture, nullptr);
  std::remove(path.c_str());
}

TEST(SimpleShape, TeapotDrawsAndIsFreedAtItsLastRelease) {
  d3dtest::RenderFixture f(4, 4);
  // Counted after the fixture is built, so the fixture's own objects are part of the base and only
  // the teapot's can change the difference.
  const long before = LiveD3DObjectCount();
  ID3DXSimpleShape* teapot = nullptr;
  ASSERT_EQ(D3DXCreateTeapot(f.Device(), 0, &teapot), S_OK);
  EXPECT_GT(LiveD3DObjectCount(), before);
  EXPECT_EQ(teapot->Draw(), D3D_OK);
  EXPECT_EQ(teapot->Release(), 0u);
  EXPECT_EQ(LiveD3DObjectCount(), before);
  ID3DXSimpleShape* textured = reinterpret_cast<ID3DXSimpleShape*>(1);
  EXPECT_LT(D3DXCreateTeapot(f.Device(), 1, &textured), 0);
  EXPECT_EQ(textured, nullptr);
}

}  // namespace
