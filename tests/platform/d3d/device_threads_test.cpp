// The device's worker pool: every task once for any thread count, and a
// task's exception reaches the caller instead of ending the process.
#include "platform/d3d/device_threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <vector>

namespace {

TEST(DeviceThreads, EveryTaskRunsOnceForAnyThreadCount) {
  for (int threads : {1, 2, 5, 16}) {
    SCOPED_TRACE(threads);
    SetDeviceThreadCount(threads);
    EXPECT_EQ(DeviceThreadCount(), threads);
    std::vector<std::atomic<int>> runs(97);
    RunDeviceTasks(97, [&](int i) { runs[i].fetch_add(1); });
    for (int i = 0; i < 97; ++i) EXPECT_EQ(runs[i].load(), 1) << i;
  }
  SetDeviceThreadCount(0);
}

TEST(DeviceThreads, ATaskThatThrowsFailsTheCallAndThePoolGoesOn) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(threads);
    SetDeviceThreadCount(threads);
    // Out of memory in some band, on whichever thread draws it.
    EXPECT_THROW(RunDeviceTasks(64, [](int i) {
                   if (i % 7 == 3) throw std::bad_alloc();
                 }),
                 std::bad_alloc);
    std::atomic<int> done{0};
    RunDeviceTasks(64, [&](int) { done.fetch_add(1); });
    EXPECT_EQ(done.load(), 64);
  }
  SetDeviceThreadCount(0);
}

}  // namespace
