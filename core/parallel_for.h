// The program's one parallel loop and its one thread count.
//
// Conventions: items are handed out in contiguous blocks; every item is done
// by exactly one thread, so a body that computes each item from its own
// inputs gives the same bytes for any thread count. The threads are a pool
// started on first need and kept for the process; with one thread (for
// instance SKYVUE_THREADS=1) no thread is ever started. Held by
// tests/core/parallel_for_test.cpp.
#pragma once

#include <functional>
#include <string_view>

// More threads than this gain nothing and only risk running out of them.
constexpr int kMaxThreads = 256;

// The one parser of a thread count: a whole number from 1 to kMaxThreads,
// nothing around it.
bool ParseThreadCount(std::string_view text, int& count);

// The program's thread count: the one set by SetThreadCount (a --threads
// option) when there is one, else SKYVUE_THREADS, else the number of
// processors the process may run on (at most kMaxThreads). A malformed
// SKYVUE_THREADS is ignored with a one-line warning on stderr.
int ThreadCount();
// Sets the count from the command line; 0 returns to the environment's.
void SetThreadCount(int count);
// `requested` (at most kMaxThreads) when it is positive, else ThreadCount().
int ResolveThreadCount(int requested);

// Calls body(begin, end) for blocks of items that together cover 0 .. count - 1
// once, on at most `threads` threads (0: ThreadCount()), the caller's thread
// among them, and returns when all are done. No thread gets fewer than
// `minPerThread` items, so small jobs stay on the caller's thread. A loop
// started from inside a loop's body, or while another thread runs one, runs
// on its caller's thread alone. An exception thrown by the body on any thread
// ends the loop (blocks not yet begun are skipped) and is rethrown here once
// every thread has left the body.
void ParallelFor(int count, int threads, const std::function<void(int, int)>& body, int minPerThread = 1);

// Inside a body, which of the loop's threads runs it: 0 for the caller's
// thread, 1 to threads - 1 for the pool's, each pool thread always with the
// same number; a loop inside a body keeps the number of the body's thread.
// A body that takes its share of the data by this number keeps the data on
// the same thread (and in its cache) from one loop to the next. Outside a
// loop 0.
int ParallelWorkerIndex();

// Threads the pool has started since the process began.
int WorkerThreadsStarted();

namespace parallel_for_testing {
// Makes every start of a thread after the first `threads` fail as it does
// when the system runs out of them; a negative limit lifts it.
void LimitThreadStarts(int threads);
}  // namespace parallel_for_testing
