// Device worker pool (see device_threads.h).
#include "platform/d3d/device_threads.h"

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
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

// Workers sleep between draws; a draw publishes a job and every thread,
// the caller included, takes task numbers from a shared counter.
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
    Resize(threads - 1);
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_task = &task;
      m_count = count;
      m_next = 0;
      m_busy = static_cast<int>(m_workers.size());
      ++m_generation;
    }
    m_wake.notify_all();
    Work(task, count);
    std::unique_lock<std::mutex> lock(m_mutex);
    m_done.wait(lock, [&] { return m_busy == 0; });
    m_task = nullptr;
  }

 private:
  void Work(const std::function<void(int)>& task, int count) {
    for (int i = m_next.fetch_add(1); i < count; i = m_next.fetch_add(1)) task(i);
  }

  void Resize(int workers) {
    if (static_cast<int>(m_workers.size()) == workers) return;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
      ++m_generation;
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
    m_workers.clear();
    m_stop = false;
    // Workers start from the current generation, so a job published right
    // after this cannot be missed.
    const unsigned start = m_generation;
    for (int i = 0; i < workers; ++i) m_workers.emplace_back([this, start] { Loop(start); });
  }

  void Loop(unsigned seen) {
    for (;;) {
      const std::function<void(int)>* task;
      int count;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
        if (m_stop) return;
        seen = m_generation;
        task = m_task;
        count = m_count;
      }
      Work(*task, count);
      {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (--m_busy == 0) m_done.notify_one();
      }
    }
  }

  std::mutex m_runMutex;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::condition_variable m_done;
  std::vector<std::thread> m_workers;
  const std::function<void(int)>* m_task = nullptr;
  int m_count = 0;
  std::atomic<int> m_next{0};
  int m_busy = 0;
  unsigned m_generation = 0;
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
