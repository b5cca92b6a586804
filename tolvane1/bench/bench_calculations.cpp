// Both pipe calculations on an everyday case and on the worst case of the march.
// Counters per calculation: marches, passes and layer steps (inner + outer), and the
// layer steps per second of CPU time, which shows where the time of a case goes.
#include <benchmark/benchmark.h>

#include "tolvane1/calculation.h"
#include "tolvane1/heat_loss.h"
#include "tolvane1/sizing.h"

#include "common/parallel.h"

namespace {

using namespace tolvane1;

// 300 °C air at 10 m/s through 100 m of 0.2 m pipe (5 mm steel), 50 mm silicate under
// 30 mm asbestos (580), 20 °C and 3 m/s wind outside: 200 segments.
InputTexts realisticCase()
{
    return {"300", "20", "10", "3", "100", "0.2", "0.005", "0.05", "0.03", "保温材料硅酸铝", "保温材料石棉(580)"};
}

// The same pipe, 20 m long, in 1000 °C surroundings: the air is colder than its
// surroundings, so every segment's march runs all 88889 passes (40 segments).
InputTexts worstCase()
{
    InputTexts in = realisticCase();
    in.txtTw = "1000";
    in.txtL1 = "20";
    return in;
}

template <typename Run>
void runCase(benchmark::State& state, const InputTexts& in, Run run)
{
    MarchStatistics stats;
    for (auto _ : state) {
        stats = {};
        Outcome o = run(in, &stats);
        if (o.fault)
            state.SkipWithError(o.fault->message.c_str());
        benchmark::DoNotOptimize(o);
    }
    state.counters["marches"] = static_cast<double>(stats.marches);
    state.counters["passes"] = static_cast<double>(stats.passes);
    state.counters["layer_steps"] = static_cast<double>(stats.innerSteps + stats.outerSteps);
    state.counters["layer_steps_per_s"] = benchmark::Counter(static_cast<double>(stats.innerSteps + stats.outerSteps),
                                                             benchmark::Counter::kIsIterationInvariantRate);
}

Outcome equal(const InputTexts& in, MarchStatistics* stats) { return runEqualTemperature(in, stats); }
Outcome cooling(const InputTexts& in, MarchStatistics* stats) { return runCoolingPipe(in, {}, stats); }

void BM_EqualTemperature_Realistic(benchmark::State& s) { runCase(s, realisticCase(), equal); }
void BM_CoolingPipe_Realistic100m(benchmark::State& s) { runCase(s, realisticCase(), cooling); }
void BM_EqualTemperature_WarmAmbient(benchmark::State& s) { runCase(s, worstCase(), equal); }
void BM_CoolingPipe_WarmAmbient20m(benchmark::State& s) { runCase(s, worstCase(), cooling); }

// Sizing the asbestos over 20 mm of silicate on the everyday 100 m pipe so that the
// inlet surface stays at or below 40 °C: the default 1 mm grid up to 200 mm, 201
// cooling-pipe calculations, on one thread and on every core.
void BM_CoolingSizing_Realistic(benchmark::State& state)
{
    SizingRequest request;
    request.calculation = CalculationKind::CoolingPipe;
    request.layer = "txtb2";
    request.criterion = "txtt03";
    request.limit = 40;
    request.step = "0.001";
    request.max = "0.2";
    request.inputs = realisticCase();
    request.inputs.txtb1 = "0.02";
    const unsigned jobs = state.range(0) == 0 ? common::defaultJobs() : static_cast<unsigned>(state.range(0));
    std::size_t points = 0;
    for (auto _ : state) {
        const auto result = runSizing(request, SizingControl{jobs, nullptr, {}});
        const auto* done = std::get_if<SizingResult>(&result);
        if (!done || !done->answer) {
            state.SkipWithError("no answer");
            break;
        }
        points = done->points.size();
        benchmark::DoNotOptimize(done);
    }
    state.counters["threads"] = jobs;
    state.counters["grid_points"] = static_cast<double>(points);
}

BENCHMARK(BM_CoolingSizing_Realistic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EqualTemperature_Realistic)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CoolingPipe_Realistic100m)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EqualTemperature_WarmAmbient)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CoolingPipe_WarmAmbient20m)->Unit(benchmark::kMillisecond);

}  // namespace
