/*
 * Checks that ParallelForRows covers every row once in non-empty blocks, keeps a small job in one
 * call and passes a body's exception to the caller. Where blocks may run at the same time, the
 * bodies count through atomics. The last test drives ResolveThreadCount through the process-wide
 * SKYVUE_THREADS variable and unsets it at the end.
 */
#include "camera/parallel_rows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

namespace {

TEST(ParallelForRows, EveryRowExactlyOnceForAnyThreadCount) {
  for (int threads : {1, 2, 3, 8}) {
    for (int rows : {0, 1, 15, 16, 17, 240, 961}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << rows << " rows");
      std::vector<std::atomic<int>> seen(static_cast<size_t>(rows));
      ParallelForRows(rows, threads, [&](int begin, int end) {
        ASSERT_LE(0, begin);
        ASSERT_LT(begin, end);
        ASSERT_LE(end, rows);
        for (int i = begin; i < end; ++i) seen[static_cast<size_t>(i)]++;
      }, 4);
      for (int i = 0; i < rows; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)].load(), 1) << i;
    }
  }
}

TEST(ParallelForRows, SmallJobsStayOnTheCallersThread) {
  int calls = 0;  // not atomic: one thread only
  // 31 is one row short of two blocks of 16, so the range must stay whole.
  ParallelForRows(31, 8, [&](int begin, int end) {
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 31);
    ++calls;
  }, 16);
  EXPECT_EQ(calls, 1);
}

TEST(ParallelForRows, AnExceptionInAnyThreadReachesTheCaller) {
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    std::atomic<int> rowsDone{0};
    EXPECT_THROW(ParallelForRows(
                     400, threads,
                     [&](int begin, int end) {
                       // The block holding row 250 throws before it adds its rows, so the sum
                       // stays below 400 even if all the other blocks finish.
                       if (begin <= 250 && 250 < end) throw std::bad_alloc();
                       rowsDone += end - begin;
                     },
                     1),
                 std::bad_alloc);
    EXPECT_LT(rowsDone.load(), 400);
  }
}

TEST(ResolveThreadCount, OverrideThenEnvironmentThenHardware) {
  ::setenv("SKYVUE_THREADS", "3", 1);
  EXPECT_EQ(ResolveThreadCount(5), 5);
  EXPECT_EQ(ResolveThreadCount(0), 3);
  for (const char* bad : {"0", "-2", "abc", "4x", ""}) {
    SCOPED_TRACE(bad);
    ::setenv("SKYVUE_THREADS", bad, 1);
    EXPECT_GE(ResolveThreadCount(0), 1);
    ::unsetenv("SKYVUE_THREADS");
    // With the variable unset this is the fallback count, which a malformed value must give too.
    const int hardware = ResolveThreadCount(0);
    ::setenv("SKYVUE_THREADS", bad, 1);
    EXPECT_EQ(ResolveThreadCount(0), hardware);
  }
  ::unsetenv("SKYVUE_THREADS");
}

}  // namespace
