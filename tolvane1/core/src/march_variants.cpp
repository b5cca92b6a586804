// Which march variant runs: the widest this processor offers, chosen once, unless a
// test or the benchmark picks another.
#include <atomic>

#include "march_internal.h"

namespace tolvane1 {

namespace {

// Relies on the four-lane march needing no special processor support, so it is the fallback that
// can be run anywhere.
MarchVariant widestAvailable() { return march::avx2Supported() ? MarchVariant::Avx2 : MarchVariant::FourLanes; }

std::atomic<MarchVariant>& variantInUse()
{
    // Initialised on the first call, which the language makes thread-safe, so the processor is
    // queried once for the default; later calls return the same atomic.
    static std::atomic<MarchVariant> variant{widestAvailable()};
    return variant;
}

}  // namespace

const char* marchVariantName(MarchVariant variant)
{
    switch (variant) {
    case MarchVariant::Plain: return "Plain";
    case MarchVariant::FourLanes: return "FourLanes";
    case MarchVariant::Avx2: return "Avx2";
    }
    return "";
}

bool marchVariantAvailable(MarchVariant variant)
{
    switch (variant) {
    case MarchVariant::Plain:
    case MarchVariant::FourLanes: return true;
    case MarchVariant::Avx2: return march::avx2Supported();
    }
    return false;
}

std::vector<MarchVariant> availableMarchVariants()
{
    std::vector<MarchVariant> variants;
    for (MarchVariant v : {MarchVariant::Plain, MarchVariant::FourLanes, MarchVariant::Avx2})
        if (marchVariantAvailable(v))
            variants.push_back(v);
    return variants;
}

void runMarchVariant(MarchVariant variant, const MarchInputs& in, MarchState& state, MarchStatistics* stats)
{
    switch (variant) {
    case MarchVariant::Plain: runMarchStepByStep(in, state, stats); return;
    case MarchVariant::FourLanes: march::runMarchFourLanes(in, state, stats); return;
    case MarchVariant::Avx2:
        if (march::avx2Supported()) {
            march::runMarchAvx2(in, state, stats);
            return;
        }
        // Reached when Avx2 is requested on a processor without it. Like a value outside the enum,
        // it ends in the four-lane call below.
        break;
    }
    march::runMarchFourLanes(in, state, stats);
}

bool useMarchVariant(MarchVariant variant)
{
    // Refusing before the store leaves the previous choice in force when the result is false.
    if (!marchVariantAvailable(variant))
        return false;
    // Relaxed order suffices because the value publishes no other data. runMarch loads it once per
    // call, so a switch affects only marches started later.
    variantInUse().store(variant, std::memory_order_relaxed);
    return true;
}

MarchVariant marchVariantInUse() { return variantInUse().load(std::memory_order_relaxed); }

void runMarch(const MarchInputs& in, MarchState& state, MarchStatistics* stats)
{
    runMarchVariant(marchVariantInUse(), in, state, stats);
}

}  // namespace tolvane1
