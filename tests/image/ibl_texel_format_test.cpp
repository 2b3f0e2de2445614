/*
 * Encodes one-texel faces in three texel formats and compares the bytes, then pins each format's
 * texel size and numeric container codes.
 */
#include "image/ibl_texel_format.h"

#include <gtest/gtest.h>

#include <cstring>

#include "image/ibl_specular.h"

namespace {

TEST(IblTexelFormat, EncodesLittleEndianWithAlphaOne) {
  IblImage image;
  image.size = 1;
  image.faces = 2;
  image.channels = 3;
  image.data = {1.0f, 2.0f, -0.5f, 65504.0f, 1e9f, 0.0f};
  std::vector<std::uint8_t> bytes;
  // Face 1 starts at float 3 of the data, so its triple is 65504, 1e9, 0. The 1e9 exceeds the
  // largest finite half, 0x7BFF, and must come out as that value, not infinity.
  IblEncodeFace(IblTexelFormat::Rgba16Float, image, 1, bytes);
  // 65504, 65504 (kept finite), 0, 1.0 as halves.
  const std::vector<std::uint8_t> half = {0xFF, 0x7B, 0xFF, 0x7B, 0x00, 0x00, 0x00, 0x3C};
  EXPECT_EQ(bytes, half);
  IblEncodeFace(IblTexelFormat::Rgba32Float, image, 0, bytes);
  ASSERT_EQ(bytes.size(), 16u);
  float f[4];
  std::memcpy(f, bytes.data(), 16);
  EXPECT_EQ(f[0], 1.0f);
  EXPECT_EQ(f[1], 2.0f);
  EXPECT_EQ(f[2], -0.5f);
  EXPECT_EQ(f[3], 1.0f);
  // The two-channel format takes the first two floats of face 0 and appends no alpha: 1.0 is
  // 0x3C00 and 2.0 is 0x4000, low byte first.
  IblEncodeFace(IblTexelFormat::Rg16Float, image, 0, bytes);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{0x00, 0x3C, 0x00, 0x40}));
}

TEST(IblTexelFormat, CodesOfBothContainers) {
  EXPECT_EQ(IblVulkanFormat(IblTexelFormat::Rgba16Float), 97u);
  EXPECT_EQ(IblVulkanFormat(IblTexelFormat::Rgba32Float), 109u);
  EXPECT_EQ(IblVulkanFormat(IblTexelFormat::Rg16Float), 83u);
  EXPECT_EQ(IblDxgiFormat(IblTexelFormat::Rgba16Float), 10u);
  EXPECT_EQ(IblDxgiFormat(IblTexelFormat::Rgba32Float), 2u);
  EXPECT_EQ(IblTexelBytes(IblTexelFormat::Rgba16Float), 8);
  EXPECT_EQ(IblTexelBytes(IblTexelFormat::Rgba32Float), 16);
  EXPECT_EQ(IblTexelBytes(IblTexelFormat::Rg16Float), 4);
}

}  // namespace
