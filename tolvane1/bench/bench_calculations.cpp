#include <benchmark/benchmark.h>
#include "tolvane1/calculation.h"
static void BM_Placeholder(benchmark::State& s) { for (auto _ : s) benchmark::DoNotOptimize(tolvane1::runEqualTemperature({})); }
BENCHMARK(BM_Placeholder);
