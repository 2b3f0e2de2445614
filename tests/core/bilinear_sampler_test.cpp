#include "core/bilinear_sampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace {

using bilinear_sampler::BYTE;

// A picture owning its pixels: rows of 3 bytes a pixel padded to 4.
struct Picture {
  Picture(int w, int h) : width(w), height(h), stride((3 * w + 3) & ~3), bytes(static_cast<size_t>(stride) * h) {}
  BYTE* Row(int y) { return bytes.data() + static_cast<size_t>(y) * stride; }
  BgrPixels Pixels() const { return BgrPixels{bytes.data(), width, height, stride}; }
  int width, height, stride;
  std::vector<BYTE> bytes;
};

// The two samplers written plainly, with a modulo for every wrap and one
// channel at a time: what the fast paths must give byte for byte. (The
// coordinate split is the sampler's own.)
using bilinear_sampler::Split;

int WrapPlainly(int i, int size) {
  const int m = i % size;
  return m < 0 ? m + size : m;
}

void BlendPlainly(const Picture& image, int i0, int i1, int j0, int j1, float fx, float fy, BYTE out[3]) {
  const float p = fx * fy;
  const float w00 = 1.0f - fx - fy + p, w10 = fx - p, w01 = fy - p, w11 = p;
  const BYTE* r0 = image.bytes.data() + static_cast<size_t>(j0) * image.stride;
  const BYTE* r1 = image.bytes.data() + static_cast<size_t>(j1) * image.stride;
  for (int c = 0; c < 3; ++c) {
    const float v = w00 * r0[3 * i0 + c] + w10 * r0[3 * i1 + c] + w01 * r1[3 * i0 + c] + w11 * r1[3 * i1 + c];
    out[c] = static_cast<BYTE>(static_cast<int>(v));
  }
}

void CenteredPlainly(const Picture& image, float x, float y, BYTE out[3]) {
  out[0] = out[1] = out[2] = 0;
  int i0, j0;
  float fx, fy;
  if (!Split((static_cast<float>(image.width) - 0.5f) + x, image.width, i0, fx) ||
      !Split((static_cast<float>(image.height) - 0.5f) + y, image.height, j0, fy)) {
    return;
  }
  const int i1 = WrapPlainly(i0 + 1, image.width);
  i0 = WrapPlainly(i0, image.width);
  j0 = WrapPlainly(j0, image.height);
  int j1 = j0 + 1;
  if (j1 == image.height) {
    if (fy < 0.5f) {
      j1 = j0;
    } else {
      j0 = j1 = 0;
    }
  }
  BlendPlainly(image, i0, i1, j0, j1, fx, fy, out);
}

void WrappedPlainly(const Picture& image, float x, float y, BYTE out[3]) {
  out[0] = out[1] = out[2] = 0;
  int i0, j0;
  float fx, fy;
  if (!Split(x, image.width, i0, fx) || !Split(y, image.height, j0, fy)) return;
  BlendPlainly(image, WrapPlainly(i0, image.width), WrapPlainly(i0 + 1, image.width), WrapPlainly(j0, image.height),
               WrapPlainly(j0 + 1, image.height), fx, fy, out);
}

// Random contents.
Picture RandomPicture(int width, int height, unsigned seed) {
  Picture image(width, height);
  std::mt19937 rng(seed);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < 3 * width; ++x) image.Row(y)[x] = static_cast<BYTE>(rng());
  }
  return image;
}

void ExpectSame(const BYTE* a, const BYTE* b) {
  EXPECT_EQ(a[0], b[0]);
  EXPECT_EQ(a[1], b[1]);
  EXPECT_EQ(a[2], b[2]);
}

TEST(BilinearSampler, MatchesThePlainBlendEverywhere) {
  const Picture image = RandomPicture(5, 3, 1);  // rows of 15 bytes padded to 16
  std::mt19937 rng(2);
  std::uniform_real_distribution<float> wide(-40.0f, 40.0f);
  const float inf = std::numeric_limits<float>::infinity();
  const float special[] = {0.0f, -0.0f, 0.5f, 2.5f, 2.9999998f, 3.0f, 4.5f, 5.0f, -0.25f,
                           1e9f, -1e9f, 3e38f, inf, -inf, std::nanf("")};
  auto check = [&](float x, float y) {
    SCOPED_TRACE(testing::Message() << x << ", " << y);
    BYTE expected[3], got[3];
    CenteredPlainly(image, x, y, expected);
    bilinear_sampler::SampleCentered(image.Pixels(), x, y, got);
    ExpectSame(got, expected);
    WrappedPlainly(image, x, y, expected);
    bilinear_sampler::SampleWrapped(image.Pixels(), x, y, got);
    ExpectSame(got, expected);
  };
  for (float x : special) {
    for (float y : special) check(x, y);
  }
  for (int i = 0; i < 20000; ++i) check(wide(rng), wide(rng));
}

TEST(BilinearSampler, PreparedSamplesMatchTheFullSamplers) {
  const Picture image = RandomPicture(7, 4, 3);
  const bilinear_sampler::SampleGeometry g(image.Pixels());
  const BYTE* end = bilinear_sampler::BlockEnd(image.Pixels());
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
      const BYTE* b = image.bytes.data();
      if (path == bilinear_sampler::kTwoPairs) {
        ++pairs;
        bilinear_sampler::BlendPairs(b + o00, b + o01, fx, fy, got);
      } else {
        bilinear_sampler::Blend(b + o00, b + o10, b + o01, b + o11, fx, fy, end, got);
      }
    };
    if (const int path = bilinear_sampler::SetupCentered(g, x, y, {o00, o10, o01, o11, fx, fy})) {
      ++centredFast;
      blendPrepared(path);
      CenteredPlainly(image, x, y, expected);
      ExpectSame(got, expected);
    }
    if (const int path = bilinear_sampler::SetupWrapped(g, x, y, {o00, o10, o01, o11, fx, fy})) {
      ++wrappedFast;
      blendPrepared(path);
      WrappedPlainly(image, x, y, expected);
      ExpectSame(got, expected);
    }
  }
  // Both paths are taken (inside 0 <= c < 2 * size - 1 after the centring).
  EXPECT_GT(centredFast, 2000);
  EXPECT_GT(wrappedFast, 2000);
  EXPECT_GT(pairs, 2000);
  EXPECT_LT(pairs, centredFast + wrappedFast);  // the wrapping column takes four pixels
}

// A 4 × 2 picture whose first byte of each pixel is 10 × column + 100 × row.
Picture Ramp() {
  Picture image(4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x)
      for (int c = 0; c < 3; ++c) image.Row(y)[3 * x + c] = static_cast<BYTE>(10 * x + 100 * y + c);
  return image;
}

TEST(BilinearSampler, CenteredBlendsAcrossTheLeftEdge) {
  const Picture image = Ramp();
  BYTE out[3];
  // x' = 3.5 + 0.25 = 3.75: column 3 weighs 0.25, column 0 (wrapped) 0.75.
  // y' = 1.5 + 0.5 = 2.0: row 2 wraps to row 0 with fy = 0, so row 0 alone.
  bilinear_sampler::SampleCentered(image.Pixels(), 0.25f, 0.5f, out);
  EXPECT_EQ(out[0], static_cast<BYTE>(0.25f * 30 + 0.75f * 0));
  EXPECT_EQ(out[1], static_cast<BYTE>(0.25f * 31 + 0.75f * 1));
}

TEST(BilinearSampler, CenteredReadsTheTopRowAloneNearTheTopEdge) {
  const Picture image = Ramp();
  BYTE out[3];
  // y = 1.7: y' = 3.2, j0 = 1 (the top row), j1 = 2 = H and fy < 0.5 -> top row alone.
  bilinear_sampler::SampleCentered(image.Pixels(), 0.5f, 1.7f, out);
  EXPECT_EQ(out[0], 100);
  // y = 0.2: y' = 1.7, j0 = 1, fy = 0.7 >= 0.5 -> the bottom row alone.
  bilinear_sampler::SampleCentered(image.Pixels(), 0.5f, 0.2f, out);
  EXPECT_EQ(out[0], 0);
  // y = 1.4: y' = 2.9 wraps to j0 = 0 with fy = 0.9; j1 = 1 blends rows 0 and 1.
  bilinear_sampler::SampleCentered(image.Pixels(), 0.5f, 1.4f, out);
  EXPECT_EQ(out[0], 90);
}

TEST(BilinearSampler, WrappedBlendsTheLastColumnWithTheFirst) {
  const Picture image = Ramp();
  BYTE out[3];
  bilinear_sampler::SampleWrapped(image.Pixels(), 3.5f, 0.0f, out);
  EXPECT_EQ(out[0], 15);  // (30 + 0) / 2
  bilinear_sampler::SampleWrapped(image.Pixels(), 0.0f, 1.5f, out);
  EXPECT_EQ(out[0], 50);  // rows 1 and 0 (wrapped) equally
  bilinear_sampler::SampleWrapped(image.Pixels(), -0.5f, 0.0f, out);  // wraps to x = 3.5
  EXPECT_EQ(out[0], 15);
}

TEST(BilinearSampler, AnEmptyPictureGivesBlack) {
  BYTE out[3] = {1, 2, 3};
  bilinear_sampler::SampleCentered(BgrPixels{}, 0.5f, 0.5f, out);
  EXPECT_EQ(out[0] | out[1] | out[2], 0);
  out[0] = 7;
  bilinear_sampler::SampleWrapped(BgrPixels{}, 0.5f, 0.5f, out);
  EXPECT_EQ(out[0] | out[1] | out[2], 0);
}

TEST(BilinearSampler, FourByteReadsStopAtTheEndOfTheBlock) {
  // Width 4 has no row padding, so the last pixel ends the block; the
  // sanitizer build would catch a read past it.
  const Picture image = RandomPicture(4, 2, 5);
  BYTE got[3], expected[3];
  bilinear_sampler::SampleWrapped(image.Pixels(), 3.0f, 1.0f, got);
  WrappedPlainly(image, 3.0f, 1.0f, expected);
  ExpectSame(got, expected);
}

}  // namespace
