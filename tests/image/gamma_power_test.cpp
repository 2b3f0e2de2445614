// The gamma power against std::pow, bit for bit.
#include "image/gamma_power.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "image/layer_quantize.h"

namespace {

// Each vector path the processor has, and none: they must agree bit for bit.
constexpr int kVectorWidths[] = {512, 256, 0};

// Keeps the gamma paths to vectors of at most `bits` bits while it lives.
class VectorWidthLimit {
 public:
  explicit VectorWidthLimit(int bits) { gamma_power_testing::LimitVectorWidth(bits); }
  ~VectorWidthLimit() { gamma_power_testing::LimitVectorWidth(512); }
  VectorWidthLimit(const VectorWidthLimit&) = delete;
  VectorWidthLimit& operator=(const VectorWidthLimit&) = delete;
};

// Counts the floats of bits first, first + stride, ... below `end` whose gamma
// power differs from std::pow, through the image pass (vector path where the
// processor has one) and through the single-value function.
uint64_t GammaMismatches(double e, uint32_t first, uint32_t end, uint32_t stride) {
  constexpr int kChunk = 1 << 18;
  FloatImage image;
  uint64_t mismatches = 0;
  uint64_t bits = first;
  while (bits < end) {
    image.Allocate(kChunk, 1);
    float* values = image.m_rows[0];
    std::vector<float> inputs;
    for (int i = 0; i < 3 * kChunk && bits < end; ++i, bits += stride)
      inputs.push_back(std::bit_cast<float>(static_cast<uint32_t>(bits)));
    std::copy(inputs.begin(), inputs.end(), values);
    std::fill(values + inputs.size(), values + 3 * kChunk, 0.0f);
    GammaPower(image, e);
    for (size_t i = 0; i < inputs.size(); ++i) {
      const uint32_t expected =
          std::bit_cast<uint32_t>(static_cast<float>(std::pow(static_cast<double>(inputs[i]), e)));
      const bool bad = std::bit_cast<uint32_t>(values[i]) != expected ||
                       std::bit_cast<uint32_t>(GammaPowerValue(inputs[i], e)) != expected;
      if (bad && mismatches < 5)
        ADD_FAILURE() << "x = " << inputs[i] << " (bits " << std::bit_cast<uint32_t>(inputs[i])
                      << "), e = " << e;
      mismatches += bad;
    }
  }
  return mismatches;
}

TEST(GammaPower, EqualsStdPowOnASampleOfFloats) {
  // Every 997th float of [0, 1), and every float of a stretch below 1 and
  // around 0.5, where the cells and the scale change.
  for (int bits : kVectorWidths)
    for (double e : {kGammaEncode, kGammaDecode}) {
      const VectorWidthLimit limit(bits);
      SCOPED_TRACE("vectors of " + std::to_string(bits) + " bits, e = " + std::to_string(e));
      EXPECT_EQ(GammaMismatches(e, 0, 0x3F800000u, 997), 0u);
      EXPECT_EQ(GammaMismatches(e, 0x3F7F0000u, 0x3F800000u, 1), 0u);
      EXPECT_EQ(GammaMismatches(e, 0x3EFF8000u, 0x3F008000u, 1), 0u);
      const std::vector<float> specials = {0.0f,
                                           -0.0f,
                                           1e-45f,
                                           1e-40f,
                                           1.1754944e-38f,
                                           1.0f,
                                           1.5f,
                                           1e30f,
                                           std::numeric_limits<float>::infinity(),
                                           -0.5f,
                                           LayerMaxValue,
                                           0.25f,
                                           std::numeric_limits<float>::quiet_NaN(),
                                           0.75f,
                                           0.0f};
      FloatImage image;
      image.Allocate(5, 1);  // 15 values: the vector path sees them in groups of four
      std::copy(specials.begin(), specials.end(), image.m_rows[0]);
      GammaPower(image, e);
      for (size_t i = 0; i < specials.size(); ++i) {
        const float x = specials[i];
        const float expected = static_cast<float>(std::pow(static_cast<double>(x), e));
        SCOPED_TRACE("x = " + std::to_string(x));
        if (std::isnan(expected)) {
          EXPECT_TRUE(std::isnan(image.m_rows[0][i]));
          EXPECT_TRUE(std::isnan(GammaPowerValue(x, e)));
        } else {
          EXPECT_EQ(std::bit_cast<uint32_t>(image.m_rows[0][i]), std::bit_cast<uint32_t>(expected));
          EXPECT_EQ(std::bit_cast<uint32_t>(GammaPowerValue(x, e)), std::bit_cast<uint32_t>(expected));
        }
      }
    }
  // Other exponents go to FloatImage::Power.
  FloatImage image;
  image.Allocate(2, 1);
  std::fill(image.m_rows[0], image.m_rows[0] + image.FloatCount(), 0.3f);
  GammaPower(image, 3.0);
  EXPECT_EQ(image.Pixel(0, 1)[2], static_cast<float>(std::pow(static_cast<double>(0.3f), 3.0)));
}

// About 2 x 10^9 comparisons (a minute on one core); run with
// --gtest_also_run_disabled_tests after touching the gamma tables.
TEST(GammaPower, DISABLED_EqualsStdPowOnEveryFloatBelowOne) {
  for (int bits : kVectorWidths) {
    const VectorWidthLimit limit(bits);
    for (double e : {kGammaEncode, kGammaDecode}) {
      EXPECT_EQ(GammaMismatches(e, 0, 0x3F800000u, 1), 0u)
          << "e = " << e << ", vectors of " << bits << " bits";
    }
  }
}

// Counts the floats of bits first, first + stride, ... below `end` for which
// GammaEncodeAndDecode's encoding or decoding differs from std::pow's chain.
uint64_t EncodeDecodeMismatches(uint32_t first, uint32_t end, uint32_t stride) {
  constexpr std::size_t kChunk = 1 << 20;
  std::vector<float> values, linear, inputs;
  uint64_t mismatches = 0;
  uint64_t bits = first;
  while (bits < end) {
    inputs.clear();
    for (std::size_t i = 0; i < kChunk && bits < end; ++i, bits += stride) {
      inputs.push_back(std::bit_cast<float>(static_cast<uint32_t>(bits)));
    }
    values = inputs;
    linear.assign(inputs.size(), -1.0f);
    GammaEncodeAndDecode(values.data(), linear.data(), values.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const float y = static_cast<float>(std::pow(static_cast<double>(inputs[i]), kGammaEncode));
      const float z = static_cast<float>(std::pow(static_cast<double>(y), kGammaDecode));
      const bool bad = std::bit_cast<uint32_t>(values[i]) != std::bit_cast<uint32_t>(y) ||
                       std::bit_cast<uint32_t>(linear[i]) != std::bit_cast<uint32_t>(z);
      if (bad && mismatches < 5)
        ADD_FAILURE() << "x = " << inputs[i] << " (bits " << std::bit_cast<uint32_t>(inputs[i]) << ")";
      mismatches += bad;
    }
  }
  return mismatches;
}

TEST(GammaPower, EncodeAndDecodeTogetherEqualTheStdPowChain) {
  // Every 997th float of [0, 1), every float just below 1 (where the
  // encoding rounds to 1), around 0.5 and among the smallest normals, and
  // values outside the fast range mixed into groups of four and eight.
  for (int bits : kVectorWidths) {
    const VectorWidthLimit limit(bits);
    SCOPED_TRACE("vectors of " + std::to_string(bits) + " bits");
    EXPECT_EQ(EncodeDecodeMismatches(0, 0x3F800000u, 997), 0u);
    EXPECT_EQ(EncodeDecodeMismatches(0x3F7F0000u, 0x3F800000u, 1), 0u);
    EXPECT_EQ(EncodeDecodeMismatches(0x3EFF8000u, 0x3F008000u, 1), 0u);
    EXPECT_EQ(EncodeDecodeMismatches(0x00800000u, 0x00810000u, 1), 0u);
    std::vector<float> values = {0.3f, 0.0f, 0.7f,          0.1f, 1e-40f, 0.2f,
                                 1.5f, 0.9f, LayerMaxValue, 0.5f, -0.25f};
    const std::vector<float> inputs = values;
    std::vector<float> linear(values.size());
    GammaEncodeAndDecode(values.data(), linear.data(), values.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      SCOPED_TRACE("x = " + std::to_string(inputs[i]));
      const float y = static_cast<float>(std::pow(static_cast<double>(inputs[i]), kGammaEncode));
      const float z = static_cast<float>(std::pow(static_cast<double>(y), kGammaDecode));
      if (std::isnan(y)) {
        EXPECT_TRUE(std::isnan(values[i]) && std::isnan(linear[i]));
        continue;
      }
      EXPECT_EQ(std::bit_cast<uint32_t>(values[i]), std::bit_cast<uint32_t>(y));
      EXPECT_EQ(std::bit_cast<uint32_t>(linear[i]), std::bit_cast<uint32_t>(z));
    }
  }
}

// About 10^9 floats (a few minutes on one core); run with
// --gtest_also_run_disabled_tests after touching the decoding estimate.
TEST(GammaPower, DISABLED_EncodeAndDecodeTogetherOnEveryFloatBelowOne) {
  for (int bits : kVectorWidths) {
    const VectorWidthLimit limit(bits);
    EXPECT_EQ(EncodeDecodeMismatches(0, 0x3F800000u, 1), 0u) << "vectors of " << bits << " bits";
  }
}

}  // namespace
