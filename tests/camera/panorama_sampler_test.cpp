#include "camera/panorama_sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

namespace {

// 5 x 3 pixels: rows of 15 bytes padded to 16, random contents.
void FillRandom(ByteImage& image, int width, int height, unsigned seed) {
  image.Allocate(width, height);
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 3 * width; ++x) image.m_rows[y][x] = static_cast<BYTE>(rng());
  }
}

void ExpectSame(const BYTE* a, const BYTE* b) {
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]);
  EXPECT_EQ(a[2], b[2]);
}

TEST(PanoramaSampler, MatchesByteImageEverywhere) {
  ByteImage image;
  FillRandom(image, 5, 3, 1);
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> wide(-40.0f, 40.0f);
  const float inf = std::numeric_limits<float>::infinity();
  const float special[] = {0.0f, -0.0f, 0.5f, 2.5f, 2.9999998f, 3.0f, 4.5f, 5.0f, -0.25f,
                           1e9f, -1e9f, 3e38f, inf, -inf, std::nanf("")};
  auto check = [&](float x, float y) {
    SCOPED_TRACE(testing::Message() << x << ", " << y);
    BYTE expected[3], got[3];
    image.SampleCentered(x, y, expected);
    panorama_sampler::SampleCentered(image, x, y, got);
    ExpectSame(got, expected);
    image.SampleWrapped(x, y, expected);
    panorama_sampler::SampleWrapped(image, x, y, got);
    ExpectSame(got, expected);
  };
  for (float x : special) {
    for (float y : special) check(x, y);
  }
  for (int i = 0; i < 20000; ++i) check(wide(rng), wide(rng));
}

TEST(PanoramaSampler, PreparedSamplesMatchTheFullSamplers) {
  ByteImage image;
  FillRandom(image, 7, 4, 3);
  const panorama_sampler::SampleGeometry g(image);
  const BYTE* end = panorama_sampler::BlockEnd(image);
  std::mt19937 rng(4);
  std::uniform_real_distribution<float> coordinate(-2.0f, 16.0f);
  int centredFast = 0, wrappedFast = 0, pairs = 0;
  for (int i = 0; i < 20000; ++i) {
    const float x = coordinate(rng), y = coordinate(rng);
    SCOPED_TRACE(testing::Message() << x << ", " << y);
    int o00, o10, o01, o11;
    float fx, fy;
    BYTE expected[3], got[3];
    // Each prepared path must give the full sampler's bytes.
    auto blendPrepared = [&](int path) {
      const BYTE* b = image.Bits();
      if (path == panorama_sampler::kTwoPairs) {
        ++pairs;
        panorama_sampler::BlendPairs(b + o00, b + o01, fx, fy, got);
      } else {
        panorama_sampler::Blend(b + o00, b + o10, b + o01, b + o11, fx, fy, end, got);
      }
    };
    if (const int path = panorama_sampler::SetupCentered(g, x, y, {o00, o10, o01, o11, fx, fy})) {
      ++centredFast;
      blendPrepared(path);
      image.SampleCentered(x, y, expected);
      ExpectSame(got, expected);
    }
    if (const int path = panorama_sampler::SetupWrapped(g, x, y, {o00, o10, o01, o11, fx, fy})) {
      ++wrappedFast;
      blendPrepared(path);
      image.SampleWrapped(x, y, expected);
      ExpectSame(got, expected);
    }
  }
  // Both paths are taken (inside 0 <= c < 2 * size - 1 after the centring).
  EXPECT_GT(centredFast, 2000);
  EXPECT_GT(wrappedFast, 2000);
  EXPECT_GT(pairs, 2000);
  EXPECT_LT(pairs, centredFast + wrappedFast);  // the wrapping column takes four pixels
}

TEST(PanoramaSampler, WrapsAcrossTheLeftAndRightEdges) {
  // A 4 x 2 image whose columns differ: blue = 40 * column.
  ByteImage image;
  image.Allocate(4, 2);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 4; ++x) {
      image.m_rows[y][3 * x + 0] = static_cast<BYTE>(40 * x);
      image.m_rows[y][3 * x + 1] = 0;
      image.m_rows[y][3 * x + 2] = 200;
    }
  }
  BYTE px[3];
  // Centred at x 0.25: column 3 weighs 0.25 and column 0 0.75.
  panorama_sampler::SampleCentered(image, 0.25f, 1.0f, px);
  EXPECT_EQ(px[0], 30);  // 0.25 * 120 + 0.75 * 0
  EXPECT_EQ(px[2], 200);
  // Wrapped at x 3.5: columns 3 and 0 equally.
  panorama_sampler::SampleWrapped(image, 3.5f, 0.0f, px);
  EXPECT_EQ(px[0], 60);
}

TEST(PanoramaSampler, FourByteReadsStopAtTheEndOfTheBlock) {
  // Width 4 has no row padding, so the last pixel ends the block; the
  // sanitizer build would catch a read past it.
  ByteImage image;
  FillRandom(image, 4, 2, 5);
  BYTE got[3], expected[3];
  panorama_sampler::SampleWrapped(image, 3.0f, 1.0f, got);
  image.SampleWrapped(3.0f, 1.0f, expected);
  ExpectSame(got, expected);
}

}  // namespace
