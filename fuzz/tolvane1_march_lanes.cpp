// The surface-temperature march: every fast variant against the plain pass-by-pass
// march on the same inputs, infinities, NaNs and subnormals included. Each must
// leave the same bits in every state value, the same step counts and the same fault.
//
// Input lines (C library number spellings): tf, ta, alpha1, alpha2, d1, b, b1, b2,
// outer material code, then the state the march starts from: t2, t2p, t3, t3p, t1c
// (a value the march does not assign keeps what it held).
#include <optional>
#include <string>

#include "fuzz_input.h"
#include "tolvane1/checked_math.h"
#include "tolvane1/heat_loss.h"

namespace {

using namespace tolvane1;
using MarchFn = void (*)(const MarchInputs&, MarchState&, MarchStatistics*);

struct Variant {
    const char* name;
    MarchFn run;
    MarchVariant variant;
};

template <MarchVariant V>
void runVariant(const MarchInputs& in, MarchState& state, MarchStatistics* stats)
{
    runMarchVariant(V, in, state, stats);
}

// Every variant that must agree with runMarchStepByStep: one line each. A variant
// this processor does not run is passed over.
const Variant kVariants[] = {
    {"FourLanes", &runVariant<MarchVariant::FourLanes>, MarchVariant::FourLanes},
    {"Avx2", &runVariant<MarchVariant::Avx2>, MarchVariant::Avx2},
    {"runMarch", &runMarch, MarchVariant::Plain},
};

struct Result {
    MarchState state;
    MarchStatistics stats;
    std::optional<FaultKind> fault;
};

Result run(MarchFn march, const MarchInputs& in, const MarchState& start)
{
    Result r{start, {}, std::nullopt};
    try {
        march(in, r.state, &r.stats);
    } catch (const ArithmeticFault& f) {
        r.fault = f.kind;
    }
    return r;
}

std::string describe(const Result& r)
{
    char buf[512];
    std::snprintf(buf, sizeof buf,
                  "t1 %a t2 %a t2p %a t3 %a t3p %a t1c %a; passes %lld inner %lld outer %lld marches %lld; "
                  "fault %s",
                  r.state.t1, r.state.t2, r.state.t2p, r.state.t3, r.state.t3p, r.state.t1c, r.stats.passes,
                  r.stats.innerSteps, r.stats.outerSteps, r.stats.marches, r.fault ? faultKindName(*r.fault) : "none");
    return buf;
}

bool same(const Result& a, const Result& b)
{
    using fuzz::sameBits;
    return sameBits(a.state.t1, b.state.t1) && sameBits(a.state.t2, b.state.t2) && sameBits(a.state.t2p, b.state.t2p) &&
           sameBits(a.state.t3, b.state.t3) && sameBits(a.state.t3p, b.state.t3p) &&
           sameBits(a.state.t1c, b.state.t1c) && a.stats.marches == b.stats.marches &&
           a.stats.passes == b.stats.passes && a.stats.innerSteps == b.stats.innerSteps &&
           a.stats.outerSteps == b.stats.outerSteps && a.fault == b.fault;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const fuzz::Lines lines(data, size);
    MarchInputs in;
    in.tf = lines.single(0);
    in.ta = lines.single(1);
    in.alpha1 = lines.single(2);
    in.alpha2 = lines.single(3);
    in.pipe = PipeGeometry{lines.single(4), lines.single(5), lines.single(6), lines.single(7)};
    in.outerCode = static_cast<int>(lines.whole(8));
    MarchState start;
    start.t2 = lines.single(9);
    start.t2p = lines.single(10);
    start.t3 = lines.single(11);
    start.t3p = lines.single(12);
    start.t1c = lines.single(13);

    const Result plain = run(&runMarchStepByStep, in, start);
    for (const Variant& v : kVariants) {
        if (!marchVariantAvailable(v.variant))
            continue;
        const Result fast = run(v.run, in, start);
        if (!same(plain, fast))
            fuzz::fail(v.name, "\n  plain " + describe(plain) + "\n  fast  " + describe(fast));
    }
    return 0;
}
