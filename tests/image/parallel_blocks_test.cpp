/*
 * Checks ParallelForBlocks and BlockThreadCount from the caller's side: the half-open ranges given
 * to the callback cover every item exactly once, an exception thrown in a block comes out of the
 * call, and requested thread counts are bounded. Callbacks may run at the same time, so they
 * report through atomics, which the tests read once the call has returned.
 */
#include "image/parallel_blocks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

namespace {

TEST(ParallelBlocks, EveryItemIsVisitedOnceInContiguousBlocks) {
  for (int count : {0, 1, 5, 97}) {
    for (int threads : {1, 2, 3, 8, 200}) {
      SCOPED_TRACE(testing::Message() << count << " items on " << threads << " threads");
      std::vector<std::atomic<int>> visits(count);
      std::atomic<int> blocks{0};
      ParallelForBlocks(count, threads, [&](int begin, int end) {
        EXPECT_LE(begin, end);
        ++blocks;
        for (int i = begin; i < end; ++i) ++visits[i];
      });
      for (int i = 0; i < count; ++i) EXPECT_EQ(visits[i].load(), 1) << "item " << i;
      // Never more blocks than items or threads.
      EXPECT_LE(blocks.load(), std::max(1, std::min(count, threads)));
      if (count == 0) {
        EXPECT_EQ(blocks.load(), 0);
      }
    }
  }
}

TEST(ParallelBlocks, AnExceptionInAnyBlockReachesTheCallerAfterAllEnded) {
  for (int threads : {1, 3, 8}) {
    SCOPED_TRACE(threads);
    std::atomic<int> running{0}, finished{0};
    EXPECT_THROW(ParallelForBlocks(80, threads,
                                   [&](int begin, int end) {
                                     ++running;
                                     // Only the block that holds item 0 throws, at every thread
                                     // count, and it leaves before its decrement of running.
                                     if (begin == 0) throw std::bad_alloc();
                                     finished += end - begin;
                                     --running;
                                   }),
                 std::bad_alloc);
    EXPECT_EQ(running.load(), 1);  // only the block that threw is unfinished, none still runs
  }
}

TEST(ParallelBlocks, ThreadCountIsCappedAndDefaultsToTheHardware) {
  EXPECT_EQ(BlockThreadCount(3), 3);
  EXPECT_EQ(BlockThreadCount(100000), kMaxBlockThreads);
  EXPECT_GE(BlockThreadCount(0), 1);
  EXPECT_EQ(BlockThreadCount(0), BlockThreadCount(-4));
}

}  // namespace
