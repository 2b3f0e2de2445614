// The worker pool behind ParallelFor (see parallel_for.h).
#include "core/parallel_for.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

std::atomic<int> g_commandLineCount{0};
std::atomic<int> g_started{0};
std::atomic<int> g_startLimit{-1};

// The processors this process may run on (taskset, a container's cpuset),
// not all the machine has: more threads than those only take turns.
int HardwareThreadCount() {
#if defined(__linux__)
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return std::min(count, kMaxThreads);
  }
#endif
  const unsigned hardware = std::thread::hardware_concurrency();
  return hardware == 0 ? 1 : static_cast<int>(std::min<unsigned>(hardware, kMaxThreads));
}

int EnvironmentThreadCount() {
  const char* text = std::getenv("SKYVUE_THREADS");
  if (text == nullptr) return 0;
  int count = 0;
  if (ParseThreadCount(text, count)) return count;
  // Once per value: the count is asked for at every draw.
  // Never destroyed: the count may be asked for by destructors of globals
  // at exit (a large picture's release), after such statics are gone.
  static std::mutex& warnedMutex = *new std::mutex;
  static std::string& warned = *new std::string;
  std::lock_guard<std::mutex> lock(warnedMutex);
  if (warned != text) {
    warned = text;
    std::fprintf(stderr, "warning: SKYVUE_THREADS must be a whole number from 1 to %d, not '%s'; it is ignored\n",
                 kMaxThreads, text);
  }
  return 0;
}

// How long an idle worker keeps polling for the next job before it sleeps: a
// frame issues its draws back to back, and waking a sleeping thread costs
// more than a small draw.
constexpr auto kSpinTime = std::chrono::microseconds(300);

// Set on every thread while it runs a body, so that a loop inside a loop
// stays on its thread instead of waiting for the pool it is part of.
thread_local bool t_inLoop = false;
// The thread's place in the loop it runs: 0 the caller, 1 + id a worker.
thread_local int t_workerIndex = 0;

// Workers wait between jobs; a job is published as a new generation and every
// thread, the caller included, takes blocks from a shared counter.
class WorkerPool {
 public:
  ~WorkerPool() { Stop(); }

  // False when the pool is busy with another caller's job.
  bool TryRun(int helpers, int blocks, const std::function<void(int)>& block) {
    std::unique_lock<std::mutex> runLock(m_runMutex, std::try_to_lock);
    if (!runLock.owns_lock()) return false;
    helpers = std::min(helpers, Grow(helpers));
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_job = &block;
      m_blocks = blocks;
      m_next = 0;
      m_helpers = helpers;
      m_busy = helpers;
      m_generation.fetch_add(1, std::memory_order_release);
    }
    if (helpers > 0) m_wake.notify_all();
    Work(block, blocks, 0);
    // Only the helpers of this job take part; other workers stay idle.
    while (m_busy.load(std::memory_order_acquire) != 0) std::this_thread::yield();
    m_job = nullptr;
    // A block's exception comes out here, on the caller's thread, once no
    // thread is still inside the job.
    std::exception_ptr failure;
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      std::swap(failure, m_failure);
    }
    if (failure) std::rethrow_exception(failure);
    return true;
  }

 private:
  // The first exception of any thread is kept for TryRun and the blocks not
  // yet taken are dropped; none leaves a thread entry.
  void Work(const std::function<void(int)>& block, int blocks, int index) {
    t_inLoop = true;
    t_workerIndex = index;
    try {
      for (int i = m_next.fetch_add(1); i < blocks; i = m_next.fetch_add(1)) block(i);
    } catch (...) {
      m_next = blocks;
      std::lock_guard<std::mutex> lock(m_mutex);
      if (!m_failure) m_failure = std::current_exception();
    }
    t_inLoop = false;
    t_workerIndex = 0;
  }

  // Starts workers up to `wanted`; returns how many there are. A thread that
  // cannot be started leaves fewer, which share the same blocks.
  int Grow(int wanted) {
    while (static_cast<int>(m_workers.size()) < wanted) {
      const int limit = g_startLimit.load();
      if (limit >= 0 && g_started.load() >= limit) break;
      const unsigned seen = m_generation.load();
      const int id = static_cast<int>(m_workers.size());
      try {
        m_workers.emplace_back([this, seen, id] { Loop(seen, id); });
      } catch (const std::exception&) {  // std::system_error: out of threads; or no memory to list one
        break;
      }
      ++g_started;
    }
    return static_cast<int>(m_workers.size());
  }

  void Stop() {
    {
      std::lock_guard<std::mutex> lock(m_mutex);
      m_stop = true;
      m_generation.fetch_add(1);
    }
    m_wake.notify_all();
    for (std::thread& t : m_workers) t.join();
    m_workers.clear();
  }

  void Loop(unsigned seen, int id) {
    for (;;) {
      // Poll first, then sleep until the generation changes.
      const auto until = std::chrono::steady_clock::now() + kSpinTime;
      while (m_generation.load(std::memory_order_acquire) == seen && std::chrono::steady_clock::now() < until) {
        std::this_thread::yield();
      }
      const std::function<void(int)>* job;
      int blocks;
      bool join;
      {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [&] { return m_stop || m_generation.load() != seen; });
        if (m_stop) return;
        seen = m_generation.load();
        job = m_job;
        blocks = m_blocks;
        join = id < m_helpers;
      }
      if (join) {
        Work(*job, blocks, id + 1);
        m_busy.fetch_sub(1, std::memory_order_acq_rel);
      }
    }
  }

  std::mutex m_runMutex;
  std::mutex m_mutex;
  std::condition_variable m_wake;
  std::vector<std::thread> m_workers;
  const std::function<void(int)>* m_job = nullptr;
  int m_blocks = 0;
  int m_helpers = 0;
  std::atomic<int> m_next{0};
  std::atomic<int> m_busy{0};
  std::atomic<unsigned> m_generation{0};
  bool m_stop = false;
  std::exception_ptr m_failure;
};

WorkerPool& Pool() {
  static WorkerPool pool;
  return pool;
}

}  // namespace

bool ParseThreadCount(std::string_view text, int& count) {
  int value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (error != std::errc() || stop != end || value < 1 || value > kMaxThreads) return false;
  count = value;
  return true;
}

int ThreadCount() {
  if (const int set = g_commandLineCount.load(); set > 0) return set;
  if (const int environment = EnvironmentThreadCount(); environment > 0) return environment;
  return HardwareThreadCount();
}

void SetThreadCount(int count) { g_commandLineCount = std::clamp(count, 0, kMaxThreads); }

int ResolveThreadCount(int requested) { return requested > 0 ? std::min(requested, kMaxThreads) : ThreadCount(); }

void ParallelFor(int count, int threads, const std::function<void(int, int)>& body, int minPerThread) {
  if (count <= 0) return;
  const int perThread = std::max(1, minPerThread);
  const int workers = std::clamp(std::min(ResolveThreadCount(threads), count / perThread), 1, count);
  if (workers == 1 || t_inLoop) {
    body(0, count);
    return;
  }
  // Blocks far smaller than one share per thread balance items of unequal
  // cost (the device's bands of rows differ a lot); a block costs one atomic
  // increment.
  const int size = std::max(1, count / (workers * 16));
  const int blocks = (count + size - 1) / size;
  const std::function<void(int)> block = [&](int i) {
    const long long begin = static_cast<long long>(i) * size;
    body(static_cast<int>(begin), static_cast<int>(std::min<long long>(count, begin + size)));
  };
  if (!Pool().TryRun(workers - 1, blocks, block)) body(0, count);
}

int ParallelWorkerIndex() { return t_workerIndex; }

int WorkerThreadsStarted() { return g_started.load(); }

namespace parallel_for_testing {
void LimitThreadStarts(int threads) { g_startLimit = threads; }
}  // namespace parallel_for_testing
