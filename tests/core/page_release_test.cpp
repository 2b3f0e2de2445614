// Releasing the pages of a large block before it is freed: only whole pages
// inside the block are handed back (the bytes around them stay as they
// were), the pages handed back read as zero, and freeing large and small
// blocks alike leaves the allocator sound.
#include "core/page_release.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kMb = std::size_t{1} << 20;

TEST(PageRelease, OnlyWholePagesInsideTheRangeAreHandedBack) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  const std::size_t size = 24 * page;
  auto* block = static_cast<unsigned char*>(std::aligned_alloc(page, size));
  ASSERT_NE(block, nullptr);
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    std::memset(block, 0xAB, size);
    // From a byte inside the second page to one inside the second last.
    unsigned char* from = block + page + 100;
    unsigned char* to = block + size - page - 100;
    EXPECT_EQ(ReleaseWholePages(from, static_cast<std::size_t>(to - from), threads), size - 4 * page);
    for (std::size_t i = 0; i < size; ++i) {
      const bool inside = i >= 2 * page && i < size - 2 * page;
      ASSERT_EQ(block[i], inside ? 0 : 0xAB) << "byte " << i;
    }
  }
  // Nothing whole inside: nothing handed back.
  std::memset(block, 0xCD, size);
  EXPECT_EQ(ReleaseWholePages(block + 10, page, 2), 0u);
  EXPECT_EQ(block[page + 5], 0xCD);
  EXPECT_EQ(ReleaseWholePages(nullptr, size, 2), 0u);
  std::free(block);
}

TEST(PageRelease, BlocksOfEitherAllocatorKeepTheirEndsAndAreFreed) {
  // A block from malloc or calloc starts and ends inside pages that hold the
  // allocator's bookkeeping or other blocks: those bytes stay, the whole pages
  // between read as zero, and the block is then freed (under the sanitizers
  // and valgrind a write into the bookkeeping would show there).
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (int round = 0; round < 3; ++round) {
    for (std::size_t bytes : {kParallelReleaseBytes + 12345, std::size_t{3} * kMb + 7}) {
      SCOPED_TRACE(testing::Message() << "round " << round << ", " << bytes << " bytes");
      auto* block = static_cast<unsigned char*>(round == 1 ? std::calloc(bytes, 1) : std::malloc(bytes));
      ASSERT_NE(block, nullptr);
      block[0] = 1;
      block[bytes / 2] = 2;
      block[bytes - 1] = 3;
      const std::size_t released = ReleaseWholePages(block, bytes, round + 1);
      EXPECT_GT(released, bytes - 2 * page);
      EXPECT_LE(released, bytes);
      // A byte reads as zero exactly when its whole page lies in the block.
      const auto start = reinterpret_cast<std::uintptr_t>(block);
      auto inWholePage = [&](std::size_t i) {
        const std::uintptr_t pageStart = (start + i) / page * page;
        return pageStart >= start && pageStart + page <= start + bytes;
      };
      EXPECT_EQ(block[0], inWholePage(0) ? 0 : 1);
      EXPECT_EQ(block[bytes / 2], 0);
      EXPECT_EQ(block[bytes - 1], inWholePage(bytes - 1) ? 0 : 3);
      FreeLargeBlock(block, bytes, round + 1);
    }
  }
  FreeLargeBlock(nullptr, kParallelReleaseBytes, 2);
}

}  // namespace
