// Runs a body over a range of work items on a few std::threads.
//
// Conventions: items [0, count) are split into contiguous blocks, one per
// thread, in item order; a body writes only the outputs of its own items, so
// results never depend on the thread count. threads <= 0 means every hardware
// thread. Used by the environment tools; held by their determinism tests
// (tests/image/irradiance_test.cpp).
#pragma once

#include <algorithm>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

// More threads than this gain nothing for the tools and only risk running
// out of them.
constexpr int kMaxBlockThreads = 256;

inline int BlockThreadCount(int threads) {
  if (threads > 0) return std::min(threads, kMaxBlockThreads);
  const unsigned hw = std::thread::hardware_concurrency();
  return hw == 0 ? 1 : std::min(static_cast<int>(hw), kMaxBlockThreads);
}

// body(begin, end) handles items begin..end-1. A block whose thread cannot be
// started runs on the calling thread instead.
template <class Body>
void ParallelForBlocks(int count, int threads, const Body& body) {
  if (count <= 0) return;
  const int n = std::min(BlockThreadCount(threads), count);
  auto blockStart = [count, n](int t) { return static_cast<int>(static_cast<long long>(count) * t / n); };
  // The first exception of any block is rethrown here once all threads have
  // ended: none leaves a thread entry.
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto run = [&](int begin, int end) {
    try {
      body(begin, end);
    } catch (...) {
      std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
    }
  };
  std::vector<std::thread> pool;
  std::vector<int> inlineBlocks;
  inlineBlocks.reserve(static_cast<size_t>(n));
  inlineBlocks.push_back(0);
  try {
    pool.reserve(static_cast<size_t>(n - 1));
  } catch (const std::bad_alloc&) {
  }
  for (int t = 1; t < n; ++t) {
    const int begin = blockStart(t), end = blockStart(t + 1);
    try {
      pool.emplace_back([&run, begin, end] { run(begin, end); });
    } catch (const std::exception&) {
      inlineBlocks.push_back(t);  // out of threads (or memory for one): done here
    }
  }
  for (int t : inlineBlocks) run(blockStart(t), blockStart(t + 1));
  for (std::thread& th : pool) th.join();
  if (failure) std::rethrow_exception(failure);
}
