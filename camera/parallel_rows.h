// Splitting image rows over threads.
//
// Conventions: rows are handed out in contiguous blocks; every row is done by
// exactly one thread, so a body that computes each row from its own inputs
// gives the same bytes for any thread count. Held by
// tests/camera/parallel_rows_test.cpp.
#pragma once

#include <functional>

// The thread count to use: `requested` when it is positive, otherwise the
// environment variable SKYVUE_THREADS when it is a positive integer,
// otherwise the hardware's thread count (at least 1).
int ResolveThreadCount(int requested = 0);

// Calls body(begin, end) for blocks of rows that together cover 0 .. rows - 1
// once, on at most `threads` threads (the caller's thread among them), and
// returns when all are done. No thread gets fewer than `minRowsPerThread`
// rows, so small images stay on one thread.
void ParallelForRows(int rows, int threads, const std::function<void(int, int)>& body,
                     int minRowsPerThread = 16);
