/*
 * Checks that a picture above a settable ceiling is refused with a readable size and leaves the
 * image without rows, and that a smaller one then succeeds. The ceiling is set through a free
 * function and outlives the image, so the test puts it back with 0 at its end.
 */
#include "image/picture_allocation.h"

#include <gtest/gtest.h>

#include <string>

#include "image/float_image.h"

namespace {

TEST(PictureAllocation, APictureAboveTheCeilingIsRefusedWithItsSize) {
  SetPictureAllocationLimit(std::size_t{10} << 20);
  FloatImage image;
  image.Allocate(2, 2);
  std::string error;
  EXPECT_FALSE(AllocatePicture(image, 1024, 1024, error));  // 12 MB
  EXPECT_EQ(error, "the picture needs 12 MB, more than can be allocated");
  EXPECT_EQ(image.m_rows, nullptr);
  EXPECT_TRUE(AllocatePicture(image, 1024, 512, error));  // 6 MB
  EXPECT_EQ(image.m_width, 1024);
  SetPictureAllocationLimit(0);
  EXPECT_GT(PictureAllocationLimit(), std::size_t{10} << 20);
}

TEST(PictureAllocation, OutOfMemoryReasonGivesWholeMegabytesRoundedUp) {
  // 6144 x 8192 pixels of 12 bytes are exactly 576 x 2^20 bytes, so rounding up adds nothing in
  // the last case.
  const struct {
    std::size_t bytes;
    const char* text;
  } cases[] = {
      {1, "the picture needs 1 MB, more than can be allocated"},
      {std::size_t{1} << 20, "the picture needs 1 MB, more than can be allocated"},
      {(std::size_t{1} << 20) + 1, "the picture needs 2 MB, more than can be allocated"},
      {std::size_t{6144} * 8192 * 12, "the picture needs 576 MB, more than can be allocated"},
  };
  for (const auto& c : cases) EXPECT_EQ(OutOfMemoryReason(c.bytes), c.text) << c.bytes;
}

}  // namespace
