// Large blocks freed with their pages handed back in parallel; see
// page_release.h.
#include "core/page_release.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#include <unistd.h>
#endif

#include "core/parallel_for.h"

namespace {

constexpr int kMaxReleaseThreads = 4;

}  // namespace

std::size_t ReleaseWholePages(void* p, std::size_t bytes, int threads) {
#if defined(__linux__)
  const long pageSize = sysconf(_SC_PAGESIZE);
  if (!p || pageSize <= 0) return 0;
  const std::uintptr_t page = static_cast<std::uintptr_t>(pageSize);
  const std::uintptr_t begin = (reinterpret_cast<std::uintptr_t>(p) + page - 1) / page * page;
  const std::uintptr_t end = (reinterpret_cast<std::uintptr_t>(p) + bytes) / page * page;
  if (end <= begin) return 0;
  const std::uintptr_t pages = (end - begin) / page;
  const int parts = static_cast<int>(
      std::clamp<std::uintptr_t>(static_cast<std::uintptr_t>(std::clamp(threads, 1, kMaxReleaseThreads)), 1, pages));
  auto release = [&](int part) {
    const std::uintptr_t from = begin + pages * static_cast<std::uintptr_t>(part) / parts * page;
    const std::uintptr_t to = begin + pages * static_cast<std::uintptr_t>(part + 1) / parts * page;
    madvise(reinterpret_cast<void*>(from), to - from, MADV_DONTNEED);
  };
  // Threads of its own, not the loop's pool: blocks are freed at exit too,
  // when the pool may be gone. A thread that cannot start leaves its part to
  // this one; nothing here allocates, so a free never throws.
  std::thread helpers[kMaxReleaseThreads];
  for (int part = 1; part < parts; ++part) {
    try {
      helpers[part] = std::thread(release, part);
    } catch (const std::exception&) {
      release(part);
    }
  }
  release(0);
  for (std::thread& t : helpers) {
    if (t.joinable()) t.join();
  }
  return end - begin;
#else
  (void)p;
  (void)bytes;
  (void)threads;
  return 0;
#endif
}

void FreeLargeBlock(void* block, std::size_t bytes, int threads) {
  if (!block) return;
  if (bytes >= kParallelReleaseBytes) {
    const int count = std::min(threads > 0 ? threads : ThreadCount(), kMaxReleaseThreads);
    if (count > 1) ReleaseWholePages(block, bytes, count);
  }
  std::free(block);
}
