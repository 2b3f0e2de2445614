// Fuzzes the Radiance reader through its in-memory seam: FloatImage::LoadHdr
// and LoadHdrFromMemory share ReadHdr and every unit below it. Besides the
// sanitizers, the result must be 0 with an empty image or 1/2 with a full one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "image/float_image.h"
#include "image/picture_allocation.h"

// A few bytes of stacked repeat markers validly code pictures of gigabytes; the
// reader's allocation ceiling keeps them below the fuzzer's memory limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetPictureAllocationLimit(std::size_t{256} << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FloatImage image;
  const int result = image.LoadHdrFromMemory(data, size);
  if (result == 0) {
    if (image.m_rows || image.m_width || image.m_height) std::abort();
    return 0;
  }
  if (result != 1 && result != 2) std::abort();
  if (!image.m_rows || image.m_width <= 0 || image.m_height <= 0) std::abort();
  // Touch the last pixel: every row must be fully written and inside the block.
  volatile float last = image.Pixel(image.m_height - 1, image.m_width - 1)[2];
  (void)last;
  return 0;
}
