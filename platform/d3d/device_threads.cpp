// Device worker pool (see device_threads.h).
#include "platform/d3d/device_threads.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace {

int DefaultThreadCount() {
  if (const char* text = std::getenv("SKYVUE_THREADS")) {
    const int n = std::atoi(text);
    if (n > 0) return n > 256 ? 256 : n;
  }
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware == 0 ? 1 : static_cast<int>(hardware > 256 ? 256 : hardware);
}

// How long an idle worker keeps polling for the next job before it sleeps:
// a frame issues its draws back to back, and waking a sleeping thread costs
// more than a small draw.
constexpr auto kSpinTime = std::chrono::microseconds(300);

// Workers wait between draws; a draw publishes a job (a new generation) and
// every thread, the caller included, takes task numbers from a shared counter.
class WorkerPool {
 public:
  ~WorkerPool() { Resize(0); }

  void Run(int threads, int count, const std::function<void(int)>& task) {
    std::lock_guard<std::mutex> runLock(m_runMutex);
    if (threads > count) threads = count;
    if (threads <= 1) {
      for (int i = 0; i < count; ++i) task(i);
      return;
    }
    if (static_cast<int>(m_workers.size()) < threads - 1) Resize(threads - 1);
    // Fewer workers than asked when the system had no more threads to give.
    const int helpers = std::min(threads - 1, static_cast<int>(m_workers.size()));
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_task = &task;
      m_count = count;
      m_next = 0;
      m_helpers = helpers;
      m_busy = helpers;
      m_generation.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_all();
    Work(task, count);
    // Only the helpers of this draw take part; the other workers stay idle.
    while (m_busy.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    m_task = nullptr;
  }

 private:
  void Work(const std::function<void(int)>& task, int count) {
    for (int i = m_next.fetch_add(1); i < count; i = m_next.fetch_add(1)) task(i);
  }

  void Resize(int workers) {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
      m_generation.fetch_add(1);
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
    m_workers.clear();
    m_stop = false;
    // Workers start from the current generation, so a job published right
    // after this cannot be missed.
    const unsigned start = m_generation.load();
    try {
      for (int i = 0; i < workers; ++i) m_workers.emplace_back([this, start, i] { Loop(start, i); });
    } catch (const std::system_error&) {
      // Out of threads (an address-space limit, say): the ones started share
      // the tasks, which are handed out from a counter.
    }
  }

  void Loop(unsigned seen, int id) {
    for (;;) {
      // Poll first, then sleep until the generation changes.
      const auto until = std::chrono::steady_clock::now() + kSpinTime;
      while (m_generation.load(std::memory_order_acquire) == seen &&
             std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
      }
      const std::function<void(int)>* task;
      int count;
      bool join;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stop || m_generation.load() != seen; });
        if (m_stop) return;
        seen = m_generation.load();
        task = m_task;
        count = m_count;
        join = id < m_helpers;
      }
      if (join) {
        Work(*task, count);
        m_busy.fetch_sub(1, std::memory_order_acq_rel);
      }
    }
  }

  std::mutex m_runMutex;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<std::thread> m_workers;
  const std::function<void(int)>* m_task = nullptr;
  int m_count = 0;
  int m_helpers = 0;
  std::atomic<int> m_next{0};
  std::atomic<int> m_busy{0};
  std::atomic<unsigned> m_generation{0};
  bool m_stop = false;
};

std::atomic<int> g_threadCount{0};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

int DeviceThreadCount() {
  int n = g_threadCount.load();
  if (n <= 0) {
    n = DefaultThreadCount();
    g_threadCount = n;
  }
  return n;
}

void SetDeviceThreadCount(int count) { g_threadCount = count > 0 ? (count > 256 ? 256 : count) : 0; }

void RunDeviceTasks(int count, const std::function<void(int)>& task) {
  if (count <= 0) return;
  Pool().Run(DeviceThreadCount(), count, task);
}
