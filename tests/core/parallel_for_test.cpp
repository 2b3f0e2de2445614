#include "core/parallel_for.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include <sched.h>

namespace {

// Linux lists one entry per live thread of the process in this directory, the calling thread
// included.
int TasksOfThisProcess() {
  const std::filesystem::directory_iterator tasks("/proc/self/task");
  return static_cast<int>(std::distance(begin(tasks), end(tasks)));
}

// Restores the default thread count and environment when a test ends.
class ThreadCountTest : public ::testing::Test {
 protected:
  // Runs after a failed assertion too, so later tests in the process do not inherit these
  // settings. The -1 lifts the limit on thread starts.
  void TearDown() override {
    SetThreadCount(0);
    ::unsetenv("SKYVUE_THREADS");
    parallel_for_testing::LimitThreadStarts(-1);
  }
};

TEST(ParallelFor, EveryItemExactlyOnceInContiguousBlocksForAnyThreadCount) {
  for (int threads : {1, 2, 3, 8, 64}) {
    for (int count : {0, 1, 5, 15, 16, 17, 97, 240, 961}) {
      SCOPED_TRACE(testing::Message() << threads << " threads, " << count << " items");
      std::vector<std::atomic<int>> seen(static_cast<size_t>(count));
      ParallelFor(count, threads, [&](int begin, int end) {
        // A failed ASSERT returns from this body only, which is enough to keep the loop below from
        // indexing outside seen. A count of 0 must not call the body at all, as begin < end could
        // not hold.
        ASSERT_LE(0, begin);
        ASSERT_LT(begin, end);
        ASSERT_LE(end, count);
        for (int i = begin; i < end; ++i) seen[static_cast<size_t>(i)]++;
      }, 4);
      for (int i = 0; i < count; ++i) EXPECT_EQ(seen[static_cast<size_t>(i)].load(), 1) << i;
    }
  }
}

TEST(ParallelFor, EachThreadKeepsItsWorkerIndexFromLoopToLoop) {
  // 0 on the caller's thread, below the thread count on every thread, one
  // number a thread and one thread a number, in loop after loop; a loop in a
  // body keeps its thread's number, and outside a loop it is 0.
  const int threads = 4;
  std::mutex mutex;
  std::map<std::thread::id, int> indexOf;
  std::map<int, std::thread::id> threadOf;
  const std::thread::id caller = std::this_thread::get_id();
  for (int loop = 0; loop < 5; ++loop) {
    ParallelFor(400, threads, [&](int, int) {
      const int index = ParallelWorkerIndex();
      int inner = -1;
      ParallelFor(8, threads, [&](int, int) { inner = ParallelWorkerIndex(); });
      // Long enough that every thread takes blocks.
      std::this_thread::sleep_for(std::chrono::microseconds(200));
      std::lock_guard<std::mutex> lock(mutex);
      EXPECT_EQ(inner, index);
      EXPECT_GE(index, 0);
      EXPECT_LT(index, threads);
      if (std::this_thread::get_id() == caller) {
        EXPECT_EQ(index, 0);
      }
      const auto [byThread, newThread] = indexOf.emplace(std::this_thread::get_id(), index);
      EXPECT_EQ(byThread->second, index);
      const auto [byIndex, newIndex] = threadOf.emplace(index, std::this_thread::get_id());
      EXPECT_EQ(byIndex->second, std::this_thread::get_id());
    });
  }
  EXPECT_EQ(ParallelWorkerIndex(), 0);
  EXPECT_GT(indexOf.size(), 1u);  // the pool took part
}

TEST(ParallelFor, SmallJobsAndLoopsInsideLoopsStayOnTheCallersThread) {
  int calls = 0;  // not atomic: one thread only
  ParallelFor(31, 8, [&](int begin, int end) {
    EXPECT_EQ(begin, 0);
    EXPECT_EQ(end, 31);
    ++calls;
  }, 16);
  EXPECT_EQ(calls, 1);
  // A loop in a body runs whole on the body's thread instead of waiting for
  // the pool that runs the body.
  std::atomic<int> inner{0};
  ParallelFor(8, 4, [&](int begin, int end) {
    for (int i = begin; i < end; ++i) {
      // A plain int will do because the inner loop stays on this thread. Its 100 items must arrive
      // as one block although 4 threads are asked for, and 8 outer items give 800 in total.
      int blocks = 0;
      ParallelFor(100, 4, [&](int b, int e) {
        ++blocks;
        inner += e - b;
      });
      EXPECT_EQ(blocks, 1);
    }
  });
  EXPECT_EQ(inner.load(), 800);
}

TEST(ParallelFor, AnExceptionOnAnyThreadReachesTheCallerAndThePoolGoesOn) {
  for (int threads : {1, 2, 8}) {
    SCOPED_TRACE(threads);
    // Out of memory in one block, on whichever thread takes it; no thread
    // may still be in the body when the caller gets the exception.
    std::atomic<int> inside{0};
    EXPECT_THROW(ParallelFor(400, threads,
                             [&](int begin, int end) {
                               ++inside;
                               if (begin <= 250 && 250 < end) {
                                 --inside;
                                 throw std::bad_alloc();
                               }
                               --inside;
                             }),
                 std::bad_alloc);
    EXPECT_EQ(inside.load(), 0);
    std::atomic<int> done{0};
    ParallelFor(400, threads, [&](int begin, int end) { done += end - begin; });
    EXPECT_EQ(done.load(), 400);
  }
}

TEST(ParseThreadCount, WholeNumbersFromOneTo256Only) {
  const struct {
    const char* text;
    bool ok;
    int count;
  } cases[] = {{"1", true, 1},    {"7", true, 7},  {"256", true, 256}, {"0", false, 0},  {"257", false, 0},
               {"-2", false, 0},  {"abc", false, 0}, {"4x", false, 0}, {" 4", false, 0}, {"", false, 0},
               {"+3", false, 0},  {"99999999999", false, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // A rejected text must leave the output as it was, so the -1 has to survive.
    int count = -1;
    EXPECT_EQ(ParseThreadCount(c.text, count), c.ok);
    EXPECT_EQ(count, c.ok ? c.count : -1);
  }
}

TEST_F(ThreadCountTest, CommandLineThenEnvironmentThenHardware) {
  ::unsetenv("SKYVUE_THREADS");
  const int hardware = ThreadCount();
  EXPECT_GE(hardware, 1);
  EXPECT_LE(hardware, kMaxThreads);
  ::setenv("SKYVUE_THREADS", "3", 1);
  EXPECT_EQ(ThreadCount(), 3);
  EXPECT_EQ(ResolveThreadCount(0), 3);
  EXPECT_EQ(ResolveThreadCount(5), 5);
  SetThreadCount(2);
  EXPECT_EQ(ThreadCount(), 2);
  // Zero withdraws the explicit setting, and the environment's 3 applies again.
  SetThreadCount(0);
  EXPECT_EQ(ThreadCount(), 3);
}

TEST_F(ThreadCountTest, TheDefaultIsTheProcessorsTheProcessMayRunOn) {
  // As under taskset or a container's cpuset: one or two of the machine's
  // processors allowed, so as many threads and no more.
  ::unsetenv("SKYVUE_THREADS");
  cpu_set_t original;
  ASSERT_EQ(sched_getaffinity(0, sizeof original, &original), 0);
  std::vector<int> allowed;
  for (int cpu = 0; cpu < CPU_SETSIZE && allowed.size() < 2; ++cpu)
    if (CPU_ISSET(cpu, &original)) allowed.push_back(cpu);
  for (std::size_t count = 1; count <= allowed.size(); ++count) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (std::size_t i = 0; i < count; ++i) CPU_SET(allowed[i], &some);
    ASSERT_EQ(sched_setaffinity(0, sizeof some, &some), 0);
    EXPECT_EQ(ThreadCount(), static_cast<int>(count));
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof original, &original), 0);
  EXPECT_EQ(ThreadCount(), std::min(CPU_COUNT(&original), kMaxThreads));
}

TEST_F(ThreadCountTest, AMalformedEnvironmentValueIsIgnoredWithOneLineOfWarning) {
  ::unsetenv("SKYVUE_THREADS");
  const int hardware = ThreadCount();
  for (const char* bad : {"0", "-2", "abc", "4x", "", "300"}) {
    SCOPED_TRACE(bad);
    ::setenv("SKYVUE_THREADS", bad, 1);
    testing::internal::CaptureStderr();
    // The first call for each bad value warns and the second is silent. The next value in the loop
    // must warn again, so one warning per process would not pass.
    EXPECT_EQ(ThreadCount(), hardware);
    EXPECT_EQ(ThreadCount(), hardware);  // asked again: no second warning
    const std::string warning = testing::internal::GetCapturedStderr();
    EXPECT_EQ(warning, "warning: SKYVUE_THREADS must be a whole number from 1 to 256, not '" + std::string(bad) +
                           "'; it is ignored\n");
  }
}

TEST_F(ThreadCountTest, OneThreadStartsNoThreadAtAll) {
  ::setenv("SKYVUE_THREADS", "1", 1);
  // Earlier tests may have left workers running, so the totals are compared before and after
  // instead of with zero.
  const int started = WorkerThreadsStarted();
  const int tasks = TasksOfThisProcess();
  std::atomic<int> done{0};
  // A thread argument of 0 defers to the configured count, which is 1 here.
  ParallelFor(100000, 0, [&](int begin, int end) { done += end - begin; });
  EXPECT_EQ(done.load(), 100000);
  EXPECT_EQ(WorkerThreadsStarted(), started);
  EXPECT_EQ(TasksOfThisProcess(), tasks);
}

TEST_F(ThreadCountTest, ThreadsThatCannotStartLeaveTheWorkToFewerWithTheSameResult) {
  auto run = [](int threads) {
    std::vector<int> out(5000);
    ParallelFor(static_cast<int>(out.size()), threads, [&](int begin, int end) {
      // Each value depends on its index alone and each block writes its own elements, so the
      // result needs no lock and cannot depend on the split.
      for (int i = begin; i < end; ++i) out[static_cast<size_t>(i)] = i * 7 + 1;
    });
    return out;
  };
  const std::vector<int> reference = run(1);
  // No further thread can start: the caller's thread does everything.
  parallel_for_testing::LimitThreadStarts(WorkerThreadsStarted());
  // The limit counts all starts in the process, so passing the current total forbids any further
  // one.
  const int before = WorkerThreadsStarted();
  EXPECT_EQ(run(64), reference);
  EXPECT_EQ(WorkerThreadsStarted(), before);
  // One more can start: it shares the work.
  parallel_for_testing::LimitThreadStarts(WorkerThreadsStarted() + 1);
  EXPECT_EQ(run(64), reference);
  // This is an upper bound, as the system may still refuse the one permitted start.
  EXPECT_LE(WorkerThreadsStarted(), before + 1);
}

}  // namespace
