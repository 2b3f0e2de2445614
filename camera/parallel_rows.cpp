// Row-parallel loops on short-lived std::threads.
#include "camera/parallel_rows.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

int ResolveThreadCount(int requested) {
  if (requested > 0) return requested;
  if (const char* text = std::getenv("SKYVUE_THREADS")) {
    char* end = nullptr;
    errno = 0;
    const long value = std::strtol(text, &end, 10);
    if (errno == 0 && end != text && *end == '\0' && value > 0 && value <= 1024) {
      return static_cast<int>(value);
    }
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware > 0 ? static_cast<int>(hardware) : 1;
}

void ParallelForRows(int rows, int threads, const std::function<void(int, int)>& body,
                     int minRowsPerThread) {
  if (rows <= 0) return;
  const int perThread = std::max(1, minRowsPerThread);
  const int workers = std::clamp(std::min(threads, rows / perThread), 1, rows);
  if (workers == 1) {
    body(0, rows);
    return;
  }
  // Blocks smaller than one share per thread balance rows of unequal cost.
  const int block = std::max(1, rows / (workers * 4));
  std::atomic<int> next{0};
  // The first exception of any thread is rethrown here once all have ended:
  // none leaves a thread entry.
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto work = [&]() {
    try {
      for (;;) {
        const int begin = next.fetch_add(block);
        if (begin >= rows) return;
        body(begin, std::min(rows, begin + block));
      }
    } catch (...) {
      next = rows;  // the others stop at their next block
      std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  try {
    pool.reserve(static_cast<size_t>(workers - 1));
    for (int i = 1; i < workers; ++i) pool.emplace_back(work);
  } catch (const std::exception&) {
    // Out of threads: the blocks are handed out on demand, so fewer threads
    // still cover every row.
  }
  work();
  for (std::thread& t : pool) t.join();
  if (failure) std::rethrow_exception(failure);
}
