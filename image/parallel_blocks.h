// Runs a body over a range of work items on a few std::threads.
//
// Conventions: items [0, count) are split into contiguous blocks, one per
// thread, in item order; a body writes only the outputs of its own items, so
// results never depend on the thread count. threads <= 0 means every hardware
// thread. Used by the environment tools; held by their determinism tests
// (tests/image/irradiance_test.cpp).
#pragma once

#include <algorithm>
#include <thread>
#include <vector>

inline int BlockThreadCount(int threads) {
  if (threads > 0) return threads;
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : static_cast<int>(hw);
}

// body(begin, end) handles items begin..end-1.
template <class Body>
void ParallelForBlocks(int count, int threads, const Body& body) {
  if (count <= 0) return;
  const int n = std::min(BlockThreadCount(threads), count);
  if (n == 1) {
    body(0, count);
    return;
  }
  std::vector<std::thread> pool;
  pool.reserve(n - 1);
  for (int t = 1; t < n; ++t) {
    const int begin = static_cast<int>(static_cast<long long>(count) * t / n);
    const int end = static_cast<int>(static_cast<long long>(count) * (t + 1) / n);
    pool.emplace_back([&body, begin, end] { body(begin, end); });
  }
  body(0, static_cast<int>(static_cast<long long>(count) / n));
  for (std::thread& th : pool) th.join();
}
