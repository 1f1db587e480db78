#include "benchmark/benchmark.h"

// The main() of every benchmark executable, as Google Benchmark's benchmark_main provides it.
BENCHMARK_MAIN();
