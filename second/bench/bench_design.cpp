#include <benchmark/benchmark.h>
#include "second/calculation.h"
static void BM_Placeholder(benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(second::calculate({}, second::Mode::None, second::Arrangement::Aligned, 726)); }
BENCHMARK(BM_Placeholder);
