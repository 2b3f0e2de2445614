/*
 * Checks how a float picture is cut into three 8-bit layers: a value is multiplied by 256 and by a
 * layer scale of 1, 16 or 256, truncated, and then saturated at 255 or wrapped to its low byte.
 * Encode runs the single-layer quantizers on one pixel for the tests that work with known numbers.
 * The last test holds QuantizeLayerRow, which fills the three layers in one call, to the bytes of
 * those single-layer functions.
 */
#include "image/layer_quantize.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "image/byte_image.h"
#include "image/float_image.h"

namespace {

// fine comes from the wrapped scale 256, middle from scale 16 with its low four bits masked off,
// coarse from scale 1.
struct Layers {
  int fine, middle, coarse;
};

// Quantizes one pixel (v, v, v) into the three layers, checking that all
// channels agree.
Layers Encode(float v) {
  FloatImage src;
  src.Allocate(1, 1);
  float* p = src.Pixel(0, 0);
  p[0] = p[1] = p[2] = v;
  ByteImage bytes;
  Layers out{};
  // Each call overwrites bytes, so a layer must be read out before the next one is made. For v =
  // 0.03 the calls see 1966.08, 122.88 and 7.68, which give 1966 & 0xFF = 174, 122 & 0xF0 = 112
  // and 7.
  QuantizeLayerWrapped(src, bytes, 256.0f, 0xFF);
  out.fine = bytes.m_rows[0][0];
  EXPECT_EQ(bytes.m_rows[0][1], out.fine);
  QuantizeLayer(src, bytes, 16.0f, 0xF0);
  out.middle = bytes.m_rows[0][0];
  EXPECT_EQ(bytes.m_rows[0][2], out.middle);
  QuantizeLayer(src, bytes, 1.0f, 0xFF);
  out.coarse = bytes.m_rows[0][0];
  return out;
}

TEST(LayerQuantize, LayerMaxValueBits) {
  // Floats just below 1 are 2^-24 apart, so 17 steps below 0x3F800000 is 0x3F7FFFEF. Times 65536
  // this is about 65535.93, which still truncates to 0xFFFF.
  EXPECT_EQ(std::bit_cast<std::uint32_t>(LayerMaxValue), 0x3F7FFFEFu);
  EXPECT_EQ(LayerMaxValue, 1.0f - 17.0f * std::ldexp(1.0f, -24));
}

TEST(LayerQuantize, KnownValues) {
  struct Case {
    float v;
    Layers expected;
  };
  const Case cases[] = {
      {0.03f, {174, 112, 7}},  // 65536 v truncates to 1966 = 7 x 256 + 174
      {0.5f, {0, 255, 128}},
      {LayerMaxValue, {255, 255, 255}},
      {static_cast<float>(std::pow(static_cast<double>(LayerMaxValue), 1.0 / 2.2)), {255, 255, 255}},
      {0.0f, {0, 0, 0}},
      {1.0f / 16.0f, {0, 255, 16}},  // middle saturates exactly from 1/16 on
      {1.0f / 16.0f - std::ldexp(1.0f, -20), {255, 240, 15}},  // 4095.94, 255.99, 15.99
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "v = " << c.v);
    Layers got = Encode(c.v);
    EXPECT_EQ(got.fine, c.expected.fine);
    EXPECT_EQ(got.middle, c.expected.middle);
    EXPECT_EQ(got.coarse, c.expected.coarse);
  }
}

TEST(LayerQuantize, CoarseAndFineAreTheHighAndLowByte) {
  for (int i = 0; i < 65536; i += 37) {
    // The quarter keeps the product off the whole numbers, and i + 0.25 fits a float exactly, so
    // truncation must give back i. For i = 1961 the coarse byte is 7, the fine byte 169 and the
    // middle one 122 & 0xF0 = 112 = 16 x 7.
    const float v = (static_cast<float>(i) + 0.25f) / 65536.0f;
    SCOPED_TRACE(v);
    Layers got = Encode(v);
    EXPECT_EQ(256 * got.coarse + got.fine, i);
    EXPECT_EQ(got.middle, std::min(255, 16 * got.coarse));
  }
}

TEST(LayerQuantize, ChannelsGoToBytesTwoOneZero) {
  FloatImage src;
  src.Allocate(2, 1);
  const float values[6] = {0.5f, 0.25f, 0.125f, 0.0f, 0.75f, 0.01f};
  for (int i = 0; i < 6; ++i) src.m_rows[0][i] = values[i];
  ByteImage bytes;
  QuantizeLayer(src, bytes, 1.0f, 0xFF);
  ASSERT_EQ(bytes.m_width, 2);
  ASSERT_EQ(bytes.m_height, 1);
  const BYTE* p = bytes.m_rows[0];
  EXPECT_EQ(p[2], 128);  // red
  EXPECT_EQ(p[1], 64);   // green
  EXPECT_EQ(p[0], 32);   // blue
  EXPECT_EQ(p[5], 0);
  EXPECT_EQ(p[4], 192);
  EXPECT_EQ(p[3], 2);
}

TEST(LayerQuantize, OutOfRangeValuesAreDefined) {
  // Not produced after the clamp, but defined: saturation above, the low
  // bits of the truncation below zero, and NaN or values beyond the int range
  // like the x86 conversion (the most negative int: 0 after the mask).
  struct Case {
    float v;
    int saturated, wrapped;
  };
  const Case cases[] = {{2.0f, 255, 0},
                        {-0.01f, 254, 113},  // trunc(-2.56) = -2 = 0x..FE, trunc(-655.36) = -655 = 0x..71
                        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
                        {1e30f, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v);
    FloatImage src;
    src.Allocate(1, 1);
    float* p = src.Pixel(0, 0);
    p[0] = p[1] = p[2] = c.v;
    ByteImage bytes;
    QuantizeLayer(src, bytes, 1.0f, 0xFF);
    EXPECT_EQ(bytes.m_rows[0][0], c.saturated);
    QuantizeLayerWrapped(src, bytes, 256.0f, 0xFF);
    EXPECT_EQ(bytes.m_rows[0][0], c.wrapped);
  }
}

TEST(LayerQuantize, KeepsTheBufferWhenTheSizeIsUnchanged) {
  FloatImage src;
  src.Allocate(3, 2);
  // Walks 3 x 3 x 2 = 18 floats from the first row on, which relies on the rows lying back to back
  // in one block.
  for (float* p = src.m_rows[0]; p < src.m_rows[0] + 18; ++p) *p = 0.2f;
  ByteImage bytes;
  QuantizeLayer(src, bytes, 1.0f, 0xFF);
  BYTE* block = bytes.Bits();
  QuantizeLayerWrapped(src, bytes, 256.0f, 0xFF);
  EXPECT_EQ(bytes.Bits(), block);
  // The last byte of the second row: 13107 = 51 x 256 + 51, so 51.
  EXPECT_EQ(bytes.m_rows[1][8], static_cast<int>(65536 * 0.2f) & 0xFF);
}

TEST(LayerQuantize, AnEmptySourceGivesAnEmptyLayer) {
  FloatImage src;
  ByteImage bytes;
  bytes.Allocate(2, 2);
  QuantizeLayer(src, bytes, 1.0f, 0xFF);
  EXPECT_EQ(bytes.m_rows, nullptr);
}


TEST(LayerQuantize, RowOfThreeLayersMatchesTheSingleLayersByteForByte) {
  // Every kind of value in every channel position, over widths that end both
  // on and off the eight-pixel blocks: the 32-bit pixels carry the bytes the
  // single-layer quantizers give, blue first, and a zero fourth byte.
  const float specials[] = {0.0f, -0.0f, 0.5f, LayerMaxValue, 1.0f, 1.5f, 255.0f / 256.0f, 4095.0f / 65536.0f,
                            -0.3f, 1e-40f, 3e9f, -3e9f, std::numeric_limits<float>::quiet_NaN(),
                            std::numeric_limits<float>::infinity(), 0.015625f, 0.99f, 0.123456f};
  for (int width : {1, 7, 8, 9, 23, 64}) {
    SCOPED_TRACE("width " + std::to_string(width));
    FloatImage src;
    src.Allocate(width, 1);
    // There are 17 values and 7 shares no factor with 17, so 17 floats in a row meet each value
    // once. After 51 floats each value has also stood in each channel, which widths 23 and 64
    // reach.
    for (int i = 0; i < 3 * width; ++i) src.m_rows[0][i] = specials[(i * 7 + width) % std::size(specials)];
    std::vector<std::uint32_t> layers[3];
    // A pixel left unwritten, or a fourth byte left as it was, would show this pattern.
    for (auto& layer : layers) layer.assign(static_cast<std::size_t>(width), 0xDEADBEEFu);
    QuantizeLayerRow(src.m_rows[0], width, layers[0].data(), layers[1].data(), layers[2].data());
    ByteImage expected[3];
    QuantizeLayerWrapped(src, expected[0], 256.0f, 0xFF);
    QuantizeLayer(src, expected[1], 16.0f, 0xF0);
    QuantizeLayer(src, expected[2], 1.0f, 0xFF);
    for (int l = 0; l < 3; ++l) {
      for (int x = 0; x < width; ++x) {
        const BYTE* e = expected[l].m_rows[0] + 3 * x;
        const std::uint32_t want = e[0] | e[1] << 8 | e[2] << 16;
        ASSERT_EQ(layers[l][static_cast<std::size_t>(x)], want) << "layer " << l << " pixel " << x;
      }
    }
  }
}

}  // namespace
