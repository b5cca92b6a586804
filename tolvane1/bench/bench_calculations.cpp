// Both pipe calculations on an everyday case and on the worst case of the march, the
// cooling-pipe calculation once in each march variant this processor runs, and a CSV
// sweep on one thread and on every core.
//
// Counters per calculation: marches, passes and layer steps (inner + outer), and the
// layer steps per second of CPU time, which shows where the time of a case goes. After
// the runs a summary gives each march variant's speed as a ratio to the plain march
// (its time divided by the variant's, from the median when repetitions are asked for).
#include <unistd.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "batch.h"
#include "common/parallel.h"
#include "tolvane1/calculation.h"
#include "tolvane1/heat_loss.h"
#include "tolvane1/request.h"
#include "tolvane1/sizing.h"

namespace {

using namespace tolvane1;

// 300 °C air at 10 m/s through 100 m of 0.2 m pipe (5 mm steel), 50 mm silicate under
// 30 mm asbestos (580), 20 °C and 3 m/s wind outside: 200 segments.
FieldTexts everydayCase()
{
    return {"300", "20", "10", "3", "100", "0.2", "0.005", "0.05", "0.03", "保温材料硅酸铝", "保温材料石棉(580)"};
}

// The same pipe, 20 m long, in 1000 °C surroundings: the air is colder than its
// surroundings, so every segment's march runs all 88889 passes (40 segments), with
// a single layer step in each while the budgets last.
FieldTexts warmAmbientCase()
{
    FieldTexts in = everydayCase();
    in.txtTw = "1000";
    in.txtL1 = "20";
    return in;
}

template <typename Run>
void runCase(benchmark::State& state, const FieldTexts& in, Run run)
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

Outcome equal(const FieldTexts& in, MarchStatistics* stats)
{
    return runFields(CalculationKind::EqualTemperature, in, RequestOptions{{}, {}, stats, nullptr});
}
Outcome cooling(const FieldTexts& in, MarchStatistics* stats)
{
    return runFields(CalculationKind::CoolingPipe, in, RequestOptions{{}, {}, stats, nullptr});
}

void BM_EqualTemperature_Everyday(benchmark::State& s) { runCase(s, everydayCase(), equal); }
void BM_EqualTemperature_WarmAmbient(benchmark::State& s) { runCase(s, warmAmbientCase(), equal); }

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
    request.inputs = everydayCase();
    request.inputs.txtb1 = "0.02";
    const unsigned jobs = state.range(0) == 0 ? common::defaultJobs() : static_cast<unsigned>(state.range(0));
    std::size_t points = 0;
    for (auto _ : state) {
        const auto result = runSizing(request, SizingControl{jobs, nullptr, {}});
        const SizingResult* done = result ? &*result : nullptr;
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

// The everyday limit sizing as a user starts it: the default grid (1 mm steps up to
// 0.5 m, 501 points) of the outer layer over 20 mm of silicate, inlet surface at or
// below 40 °C, on every core; the whole grid (0) and stopping at the answer (1).
void BM_LimitSizing_Everyday(benchmark::State& state)
{
    SizingRequest request;
    request.calculation = CalculationKind::CoolingPipe;
    request.layer = "txtb2";
    request.criterion = "txtt03";
    request.limit = 40;
    request.inputs = everydayCase();
    request.inputs.txtb1 = "0.02";
    std::size_t points = 0;
    SizingControl control{0, nullptr, {}};
    control.thinAfterAnswer = state.range(0) == 1;
    for (auto _ : state) {
        const auto result = runSizing(request, control);
        if (!result || !result->answer) {
            state.SkipWithError("no answer");
            break;
        }
        points = result->points.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["grid_points"] = static_cast<double>(points);
}

// The economic thickness on the same grid (no limit): every point's annual cost is
// needed, so the whole grid runs.
void BM_EconomicSizing_Everyday(benchmark::State& state)
{
    SizingRequest request;
    request.calculation = CalculationKind::CoolingPipe;
    request.layer = "txtb2";
    request.criterion.clear();
    request.inputs = everydayCase();
    request.inputs.txtb1 = "0.02";
    request.economic = CostTexts{"40", "8000", "900", "600", "", "0.2", "", ""};
    std::size_t points = 0;
    for (auto _ : state) {
        const auto result = runSizing(request, SizingControl{0, nullptr, {}});
        if (!result || !result->answer) {
            state.SkipWithError("no answer");
            break;
        }
        points = result->points.size();
        benchmark::DoNotOptimize(result);
    }
    state.counters["grid_points"] = static_cast<double>(points);
}

BENCHMARK(BM_CoolingSizing_Realistic)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LimitSizing_Everyday)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EconomicSizing_Everyday)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EqualTemperature_Everyday)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EqualTemperature_WarmAmbient)->Unit(benchmark::kMillisecond);

// The cooling-pipe calculation with the march in one variant.
void coolingInVariant(benchmark::State& state, MarchVariant variant, const FieldTexts& in)
{
    const MarchVariant before = marchVariantInUse();
    useMarchVariant(variant);
    runCase(state, in, cooling);
    useMarchVariant(before);
}

// 2000 everyday cases as an engineer's sweep would hold them: both calculations, inlet
// temperatures 150 to 600 °C, lengths 5 to 30 m, layers of 20 to 80 mm and 0 to 40 mm,
// the three outer grades, calm to windy.
std::string everydaySweep()
{
    std::ostringstream csv;
    csv << "mode,Txttin,txtTw,txtu,txtw,txtL1,txtd1,txtb1,txtb2,Combo2\n";
    const char* grades[] = {"保温材料石棉(700)", "保温材料石棉(580)", "保温材料石棉(470)"};
    for (int i = 0; i < 2000; ++i) {
        csv << (i % 4 == 0 ? "equal" : "cooling") << ',' << 150 + (i * 37) % 451 << ',' << (i % 7) * 5 << ','
            << 5 + i % 11 << ',' << (i % 5) * 1.5 << ',' << 5 + (i * 13) % 26 << ',' << 0.1 + 0.05 * (i % 5) << ','
            << 0.02 + 0.01 * (i % 7) << ',' << 0.01 * (i % 5) << ',' << grades[i % 3] << '\n';
    }
    return csv.str();
}

void BM_CsvSweep2000Everyday(benchmark::State& state)
{
    const std::string input = everydaySweep();
    const std::vector<FieldSetting> fixed = {{"txtb", "0.005"}, {"Combo1", "保温材料硅酸铝"}};
    const unsigned jobs = static_cast<unsigned>(state.range(0));
    for (auto _ : state) {
        std::istringstream in(input);
        std::ostringstream out, err;
        const int status = cli::runSweep(in, out, err, fixed, jobs);
        if (status != 0)
            state.SkipWithError(("sweep exit status " + std::to_string(status) + ": " + err.str()).c_str());
        benchmark::DoNotOptimize(out);
    }
    state.counters["cases"] = 2000;
    state.counters["cases_per_s"] = benchmark::Counter(2000, benchmark::Counter::kIsIterationInvariantRate);
}

BENCHMARK(BM_CsvSweep2000Everyday)
    ->ArgName("jobs")
    ->Arg(1)
    ->Arg(static_cast<int>(common::defaultJobs()))
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Collects the real time of each march benchmark (its median when repeated) and prints
// the ratios to the plain march after the console's own table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal, as the library's own console output.
    RatioReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_ColorTabular : OO_Tabular) {}

    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred)
                continue;
            const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
            // One thread: CPU time, which other work on the machine disturbs least. The
            // sweeps on several threads: wall-clock time.
            const bool threads = r.run_name.str().rfind("BM_CsvSweep", 0) == 0;
            const double t = threads ? r.GetAdjustedRealTime() : r.GetAdjustedCPUTime();
            if (r.run_type == Run::RT_Iteration && !seenAggregate_.count(r.run_name.str()))
                times_[r.run_name.str()] = t;
            if (median) {
                seenAggregate_[r.run_name.str()] = true;
                times_[r.run_name.str()] = t;
            }
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nMarch variants against the plain march (plain CPU time / variant CPU time):\n");
        for (const char* pipe : {"Everyday100m", "WarmAmbient20m"}) {
            const auto plain = times_.find(std::string("BM_CoolingPipe_Plain_") + pipe);
            if (plain == times_.end())
                continue;
            for (MarchVariant v : availableMarchVariants()) {
                const auto it = times_.find(std::string("BM_CoolingPipe_") + marchVariantName(v) + "_" + pipe);
                if (it != times_.end())
                    std::printf("  %-16s %-10s %6.2fx\n", pipe, marchVariantName(v), plain->second / it->second);
            }
        }
        const auto one = times_.find("BM_CsvSweep2000Everyday/jobs:1/real_time");
        if (one != times_.end()) {
            for (const auto& [name, t] : times_)
                if (name.rfind("BM_CsvSweep2000Everyday/", 0) == 0 && name != one->first)
                    std::printf("  %-40s %6.2fx the one-thread sweep (wall-clock)\n", name.c_str(), one->second / t);
        }
    }

private:
    std::map<std::string, double> times_;
    std::map<std::string, bool> seenAggregate_;
};

}  // namespace

int main(int argc, char** argv)
{
    for (const char* pipe : {"Everyday100m", "WarmAmbient20m"}) {
        const FieldTexts in = std::string(pipe) == "Everyday100m" ? everydayCase() : warmAmbientCase();
        for (MarchVariant v : availableMarchVariants()) {
            const std::string name = std::string("BM_CoolingPipe_") + marchVariantName(v) + "_" + pipe;
            benchmark::RegisterBenchmark(name.c_str(), coolingInVariant, v, in)->Unit(benchmark::kMillisecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
