// Worker threads of the software device. A draw splits the render target
// into bands of rows; each band is drawn whole by one thread, triangles in
// order, so the picture is the same for any thread count.
// The count comes from SKYVUE_THREADS (default: the hardware's thread count)
// or from SetDeviceThreadCount. Held by tests/platform/d3d/rasterizer_test.cpp.
#pragma once

#include <functional>

// Threads used by a draw, at least 1.
int DeviceThreadCount();
// Sets the thread count; 0 or less returns to the default.
void SetDeviceThreadCount(int count);

// Calls task(i) for i = 0 .. count-1 on the device threads and waits.
void RunDeviceTasks(int count, const std::function<void(int)>& task);
