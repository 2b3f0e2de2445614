// The benchmark binary's entry point (every bench/*.cpp registers its own).
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
