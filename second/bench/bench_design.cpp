// The design search with every formula at every point against the search
// that forms what depends on di, do or tw alone once per value; and one
// rating calculation. All on the same engineer's case.
#include <chrono>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "batch.h"
#include "common/parallel.h"
#include "second/calculation.h"
#include "second/exchanger.h"
#include "second/fields.h"
#include "second/request.h"

namespace {

// Water 80 -> 50 °C in the tubes, 20000 kg/h of water 20 -> 40 °C in the
// shell, 100 tubes of 3 m, 5 baffles, steel wall.
const second::FieldTexts kDesignCase = {
    {second::field::hotInlet, "80"},   {second::field::hotOutlet, "50"},  {second::field::coldFlow, "20000"},
    {second::field::coldInlet, "20"},  {second::field::coldOutlet, "40"}, {second::field::tubeLength, "3000"},
    {second::field::tubeCount, "100"}, {second::field::baffleCount, "5"}, {second::field::wallConductivity, "45"},
};

// The same exchanger rated with 25 mm / 32 mm tubes and 13333 kg/h of hot water.
const second::FieldTexts kRatingCase = {
    {second::field::hotFlow, "13333"},       {second::field::hotInlet, "80"},      {second::field::coldFlow, "20000"},
    {second::field::coldInlet, "20"},        {second::field::innerDiameter, "25"}, {second::field::outerDiameter, "32"},
    {second::field::tubeLength, "3000"},     {second::field::tubeCount, "100"},    {second::field::baffleCount, "5"},
    {second::field::wallConductivity, "45"},
};

void BM_DesignLiteral(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(second::calculateWith(kDesignCase, second::Mode::Design, second::Arrangement::Aligned,
                                                       726, second::DesignSearch::Literal));
}
BENCHMARK(BM_DesignLiteral)->Unit(benchmark::kMillisecond);

void BM_DesignFast(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(second::calculateWith(kDesignCase, second::Mode::Design, second::Arrangement::Aligned,
                                                       726, second::DesignSearch::Fast));
}
BENCHMARK(BM_DesignFast)->Unit(benchmark::kMillisecond);

// The same with a progress hook that reads the clock once per grid row, as
// second-calc --max-seconds does: the hook's cost against BM_DesignFast.
void BM_DesignFastWithBudget(benchmark::State& state)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::hours(1);
    const second::SearchProgress budget = [end](int, int) { return std::chrono::steady_clock::now() < end; };
    for (auto _ : state)
        benchmark::DoNotOptimize(second::calculateWith(kDesignCase, second::Mode::Design, second::Arrangement::Aligned,
                                                       726, second::DesignSearch::Fast, budget));
}
BENCHMARK(BM_DesignFastWithBudget)->Unit(benchmark::kMillisecond);

// The click as the dialog and the batch tool run it: the fast search with the
// ten runners-up, the search counts and the best point's details collected.
void BM_DesignClick(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            second::runFields(kDesignCase, second::Mode::Design, second::Arrangement::Aligned, 726, {.collect = true}));
}
BENCHMARK(BM_DesignClick)->Unit(benchmark::kMillisecond);

void BM_Rating(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(
            second::runFields(kRatingCase, second::Mode::Rating, second::Arrangement::Aligned, 726));
}
BENCHMARK(BM_Rating)->Unit(benchmark::kMillisecond);

// A sweep of 1000 design cases through second-calc --csv: the cold flow from
// 5000 to 24980 kg/h, the rest fixed; on one thread and on every core.
void BM_Sweep1000(benchmark::State& state)
{
    std::string input = "1003\n";
    for (int k = 0; k < 1000; ++k)
        input += std::to_string(5000 + 20 * k) + "\n";
    second::cli::Command command;
    command.csv = true;
    command.jobs = state.range(0) == 0 ? common::defaultJobs() : static_cast<unsigned>(state.range(0));
    for (const auto& [id, text] : kDesignCase)
        if (id != second::field::coldFlow)
            command.settings.emplace_back(std::to_string(id), text), command.fields[id] = text;
    for (auto _ : state) {
        std::istringstream in(input);
        std::ostringstream out, err;
        second::cli::runSweep(in, out, err, command);
        benchmark::DoNotOptimize(out.str());
    }
    state.SetLabel(std::to_string(command.jobs) + " thread(s)");
}
BENCHMARK(BM_Sweep1000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace
