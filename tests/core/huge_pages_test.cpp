// Huge-page hints: small buffers are left alone, large ones advised on
// whole 2 MB pages inside them, and the memory stays ordinary memory.
#include "core/huge_pages.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>

namespace {

constexpr std::size_t kMb = std::size_t{1} << 20;

bool KernelHasHugePages() { return std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good(); }

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};

TEST(HugePages, SmallOrMissingBuffersAreNotAdvised) {
  std::unique_ptr<char[], FreeDeleter> small(static_cast<char*>(std::calloc(kHugePageHintBytes - 1, 1)));
  ASSERT_TRUE(small);
  EXPECT_EQ(AdviseHugePages(small.get(), kHugePageHintBytes - 1), 0u);
  EXPECT_EQ(AdviseHugePages(nullptr, 64 * kMb), 0u);
}

TEST(HugePages, LargeBufferIsAdvisedOnWholePagesInsideItAndStaysZeroed) {
  for (std::size_t bytes : {kHugePageHintBytes, 37 * kMb + 123}) {
    SCOPED_TRACE(bytes);
    std::unique_ptr<char[], FreeDeleter> buffer(static_cast<char*>(std::calloc(bytes, 1)));
    ASSERT_TRUE(buffer);
    const std::size_t advised = AdviseHugePages(buffer.get(), bytes);
    if (!KernelHasHugePages()) {
      EXPECT_EQ(advised, 0u);
      continue;
    }
    EXPECT_EQ(advised % (2 * kMb), 0u);
    EXPECT_LE(advised, bytes);
    EXPECT_GE(advised + 4 * kMb, bytes);  // at most a part page lost at each end
    // Still the zeroed memory calloc gave, and writable to its last byte.
    EXPECT_EQ(buffer[bytes / 2], 0);
    EXPECT_EQ(buffer[bytes - 1], 0);
    std::memset(buffer.get(), 0x5A, bytes);
    EXPECT_EQ(buffer[bytes - 1], 0x5A);
  }
}

}  // namespace
