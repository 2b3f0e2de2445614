// Texture addressing: every address mode on a 4 × 1 level, point and linear,
// with the texel each coordinate must read written out by hand.
#include "platform/d3d/texture_sampling.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using d3dsoft::LevelChoice;
using d3dsoft::TextureUnit;

// Red 10, 20, 30, 40 from left to right.
const uint32_t kRow[4] = {10u << 16, 20u << 16, 30u << 16, 40u << 16};

TextureUnit Row(DWORD address, bool linear) {
  TextureUnit unit;
  unit.levelCount = 1;
  unit.level[0][0] = {kRow, 4, 1, 4};
  unit.addressU = unit.addressV = address;
  unit.magFilter = linear ? D3DTFG_LINEAR : D3DTFG_POINT;
  return unit;
}

float Red(const TextureUnit& unit, float s) {
  LevelChoice magnify;
  magnify.magnify = true;
  float out[4];
  d3dsoft::Sample2D(unit, magnify, s, 0.5f, out);
  EXPECT_EQ(out[3], 255.0f);  // X8R8G8B8 texels are opaque
  return out[0];
}

TEST(TextureSampling, EveryAddressModeReadsTheTexelItNames) {
  struct Case {
    DWORD mode;
    const char* name;
    float red[14];  // texel columns -5 .. 8
  };
  const Case cases[] = {
      {D3DTADDRESS_WRAP, "WRAP", {40, 10, 20, 30, 40, 10, 20, 30, 40, 10, 20, 30, 40, 10}},
      {D3DTADDRESS_MIRROR, "MIRROR", {40, 40, 30, 20, 10, 10, 20, 30, 40, 40, 30, 20, 10, 10}},
      {D3DTADDRESS_CLAMP, "CLAMP", {10, 10, 10, 10, 10, 10, 20, 30, 40, 40, 40, 40, 40, 40}},
      // No border colour: border addressing reads the edge texel.
      {D3DTADDRESS_BORDER, "BORDER", {10, 10, 10, 10, 10, 10, 20, 30, 40, 40, 40, 40, 40, 40}},
  };
  for (const Case& c : cases) {
    const TextureUnit unit = Row(c.mode, false);
    for (int i = -5; i <= 8; ++i) {
      SCOPED_TRACE(testing::Message() << c.name << " column " << i);
      EXPECT_EQ(Red(unit, (static_cast<float>(i) + 0.5f) / 4.0f), c.red[i + 5]);
    }
  }
}

// Linear filtering halfway between the columns -1 and 0, and 3 and 4.
TEST(TextureSampling, LinearFilteringAcrossTheEdgeFollowsTheAddressMode) {
  struct Case {
    DWORD mode;
    const char* name;
    float left, right;
  };
  const Case cases[] = {
      {D3DTADDRESS_WRAP, "WRAP", 25.0f, 25.0f},   // 40 and 10
      {D3DTADDRESS_MIRROR, "MIRROR", 10.0f, 40.0f},
      {D3DTADDRESS_CLAMP, "CLAMP", 10.0f, 40.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextureUnit unit = Row(c.mode, true);
    EXPECT_FLOAT_EQ(Red(unit, 0.0f), c.left);
    EXPECT_FLOAT_EQ(Red(unit, 1.0f), c.right);
    EXPECT_FLOAT_EQ(Red(unit, 0.25f), 15.0f);  // between columns 0 and 1
  }
}

}  // namespace
