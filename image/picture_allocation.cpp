/*
 * Checks a picture's byte size against a ceiling before its memory is requested, and words the
 * refusal. The ceiling is one atomic value for the whole process, where 0 stands for half of
 * physical memory, worked out afresh at each query. An oversized picture and a failed allocation
 * end in the same message.
 */
#include "image/picture_allocation.h"

#include <unistd.h>

#include <atomic>
#include <cstdint>

#include "image/float_image.h"

namespace {

std::atomic<std::size_t> g_limit{0};

std::size_t DefaultLimit() {
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return SIZE_MAX;
  // Half of it: the rest is for the cross, the textures and everything else
  // the process and the machine hold.
  const unsigned long long bytes = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / 2;
  return bytes > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(bytes);
}

}  // namespace

void SetPictureAllocationLimit(std::size_t bytes) { g_limit = bytes; }

std::size_t PictureAllocationLimit() {
  // Loaded once, so the value tested is the value returned even if another thread changes the
  // limit meanwhile.
  const std::size_t limit = g_limit;
  return limit != 0 ? limit : DefaultLimit();
}

bool AllocatePicture(FloatImage& image, int width, int height, std::string& error) {
  const unsigned long long bytes =
      3ull * sizeof(float) * static_cast<unsigned long long>(width > 0 ? width : 0) *
      static_cast<unsigned long long>(height > 0 ? height : 0);
  if (bytes <= PictureAllocationLimit()) {
    image.Allocate(width, height);
    if (image.m_rows) return true;
  } else {
    image.Free();
  }
  error = OutOfMemoryReason(bytes > SIZE_MAX ? SIZE_MAX : static_cast<std::size_t>(bytes));
  return false;
}

std::string OutOfMemoryReason(std::size_t bytes) {
  // Adding one byte less than a megabyte before the shift rounds up: 1048576 bytes give 1, 1048577
  // give 2.
  const unsigned long long mb = (static_cast<unsigned long long>(bytes) + (1u << 20) - 1) >> 20;
  return "the picture needs " + std::to_string(mb) + " MB, more than can be allocated";
}
