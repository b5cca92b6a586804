// The fast design search against the literal one, which evaluates every formula at
// every grid point: the same best record to the bit, the same counts and the same
// state left for the rest of the calculation.
//
// Input lines: the nine design inputs as field texts (1001 … 1005, 1022, 1023, 1026,
// 1028), the arrangement (0 neither, 1 顺流, 2 叉流), then the state the search starts
// from in C library number spellings: shell coefficient C and exponent m, wall
// viscosity and Prandtl number (a click starts from zeros; the searches must agree
// from any state).
//
// The literal search always walks all 1.27 million points, so this target runs only
// a few executions per second under the sanitizers: give it longer runs than the
// others when the search changes.
#include <cstring>
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "second/exchanger.h"

namespace {

using namespace second;

struct Result {
    std::optional<DesignRecord> best;
    SearchStats stats;
    CalculationState state;
};

Result search(const CaseConstants& c, const CalculationState& start, DesignSearch kind)
{
    Result r{std::nullopt, {}, start};
    r.best = designSearch(c, r.state, kind, &r.stats);
    return r;
}

std::string describe(const Result& r)
{
    char buf[512];
    if (r.best)
        std::snprintf(buf, sizeof buf, "di %g do %g tw %g Ureq %a Ucal %a Nus %a", r.best->di, r.best->do_, r.best->tw,
                      r.best->Ureq, r.best->Ucal, r.best->Nus);
    else
        std::snprintf(buf, sizeof buf, "no record");
    return std::string(buf) + "; points " + std::to_string(r.stats.points) + " passing " +
           std::to_string(r.stats.passingPoints) + " updates " + std::to_string(r.stats.bestUpdates);
}

bool same(const Result& a, const Result& b)
{
    if (a.best.has_value() != b.best.has_value())
        return false;
    if (a.best && std::memcmp(&*a.best, &*b.best, sizeof(DesignRecord)) != 0)
        return false;
    using fuzz::sameBits;
    return a.stats.sweeps == b.stats.sweeps && a.stats.points == b.stats.points &&
           a.stats.passingPoints == b.stats.passingPoints && a.stats.bestUpdates == b.stats.bestUpdates &&
           sameBits(a.state.wall.mu, b.state.wall.mu) && sameBits(a.state.wall.pr, b.state.wall.pr) &&
           sameBits(a.state.coef.Ccoef, b.state.coef.Ccoef) && sameBits(a.state.coef.mexp, b.state.coef.mexp);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Lines lines(data, size);
    constexpr int kInputs[] = {1001, 1002, 1003, 1004, 1005, 1022, 1023, 1026, 1028};
    FieldTexts fields;
    for (std::size_t i = 0; i < std::size(kInputs); ++i)
        fields[kInputs[i]] = lines.text(i);
    const auto arrangement = static_cast<Arrangement>(static_cast<unsigned long>(lines.whole(9)) % 3);
    const CaseConstants c = designCase(fields, arrangement);

    CalculationState start;
    start.coef = {lines.number(10), lines.number(11)};
    start.wall = {lines.number(12), lines.number(13)};

    const Result fast = search(c, start, DesignSearch::Fast);
    const Result literal = search(c, start, DesignSearch::Literal);
    if (!same(fast, literal))
        fuzz::fail("fast design search", "\n  literal " + describe(literal) + "\n  fast    " + describe(fast));
    return 0;
}
