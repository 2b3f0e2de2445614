// Freeing a large block: the kernel's work of taking back each page (its
// accounting, its place on the page lists) is what freeing hundreds of
// megabytes spends its time on, one page after another on one thread. Several
// threads hand back parts of the block's pages side by side first, and the
// block is then freed with nothing left in it. Held by
// tests/core/page_release_test.cpp.
#pragma once

#include <cstddef>

// Blocks below this are freed as they are.
inline constexpr std::size_t kParallelReleaseBytes = std::size_t{64} << 20;

// Frees `block`, of `bytes` bytes, from malloc or calloc (null does nothing).
// A large block's whole pages are first handed back by up to `threads`
// threads (0: ThreadCount(), at most 4); only the pages that hold nothing but
// the block's bytes, so the allocator's own bookkeeping beside it stays.
void FreeLargeBlock(void* block, std::size_t bytes, int threads = 0);

// Hands back the whole pages inside [p, p + bytes) with `threads` threads (at
// most 4), as FreeLargeBlock does before freeing; their bytes read as zero
// afterwards. Returns the bytes handed back.
std::size_t ReleaseWholePages(void* p, std::size_t bytes, int threads);
