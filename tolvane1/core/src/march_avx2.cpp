// The march with sixteen consecutive passes side by side in the AVX2 vector unit, each
// quantity of the lanes held in four vectors of four doubles; chosen at run time where
// the processor has AVX2. Sixteen rather than eight lanes, because a layer step is one
// long chain of dependent operations (a division among them): four independent vectors
// keep the vector unit busy where two leave it waiting; more lanes spill registers.
//
// Each lane does the very arithmetic of the plain march: the vector additions,
// multiplications, divisions and roundings to single precision round exactly as their
// scalar forms (no fused multiply-add, no approximate reciprocal; halving by 0.5 is the
// exact division by 2). Lanes whose iteration has settled are held by masks while the
// others go on; a lane that meets a fault or would overrun its share of a budget is
// marked bad and the driver redoes that pass step by step, as in the four-lane march.
#include <algorithm>

#include "march_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#define TOLVANE1_MARCH_AVX2 1
#include <immintrin.h>
#endif

namespace tolvane1::march {

#if TOLVANE1_MARCH_AVX2

bool avx2Supported()
{
    static const bool supported = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return supported;
}

namespace {

#define AVX2_FN __attribute__((target("avx2")))

constexpr int kLanes = 16;
constexpr double kDoubleMax = std::numeric_limits<double>::max();
// Steps a lane may take in one layer: a pass whose iteration runs away (it may spend a
// whole budget in one pass) leaves the lanes early and goes on in stepPass.
constexpr long long kLaneStepCap = 256;
constexpr int kVectors = kLanes / 4;  // vectors of four doubles to a quantity

// A quantity of all lanes, as vectors of four doubles. Single-precision
// quantities are held as the doubles of their single values.
struct Wide {
    __m256d h[kVectors];
};

AVX2_FN inline __m256d splat(double x) { return _mm256_set1_pd(x); }

// Rounds to single precision and back: the store into a float quantity.
AVX2_FN inline __m256d toSingle(__m256d x) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(x)); }

AVX2_FN inline __m256d absolute(__m256d x) { return _mm256_andnot_pd(splat(-0.0), x); }

AVX2_FN inline __m256d select(__m256d mask, __m256d ifTrue, __m256d ifFalse)
{
    return _mm256_blendv_pd(ifFalse, ifTrue, mask);
}

// The conductivity laws of materials.h, in their operation order.
struct Shifted {
    ShiftedLinearLaw law;
    AVX2_FN __m256d operator()(__m256d tm) const
    {
        return _mm256_add_pd(splat(law.a), _mm256_mul_pd(splat(law.b), _mm256_sub_pd(tm, splat(law.t0))));
    }
};
struct Linear {
    LinearLaw law;
    AVX2_FN __m256d operator()(__m256d tm) const
    {
        return _mm256_add_pd(splat(law.a), _mm256_mul_pd(splat(law.b), tm));
    }
};

// One layer's fixed-point iteration in every active lane:
//   x = base - (A ln / 2) / lambda,  lambda = law(x_prev / 2 + base / 2)
// A lane leaves when its step falls below the tolerance. It is marked bad when its step
// is not finite, or when it is still going after `share` steps: a lane is active for
// the first so many rounds of the loop and then no more, so its count of steps is the
// number of rounds it took part in, and the round past the share marks every lane
// still active at once. Returns the rounds run, the most steps any lane took.
template <typename Law>
AVX2_FN inline long long layer(const Law& law, Wide& iterate, Wide& previous, const Wide& base, const Wide& baseHalf,
                               const Wide& AlnHalf, Wide& steps, long long share, double tolerance, Wide& active,
                               Wide& bad)
{
    const __m256d tol = splat(tolerance);
    const __m256d floatMax = splat(std::numeric_limits<float>::max());
    for (long long round = 1;; ++round) {
        if (round > share) {
            for (int h = 0; h < kVectors; ++h)
                bad.h[h] = _mm256_or_pd(bad.h[h], active.h[h]);
            return share;
        }
        int any = 0;
        for (int h = 0; h < kVectors; ++h) {
            const __m256d act = active.h[h];
            // The counts are 64-bit integers; an active lane's mask is all ones, -1.
            steps.h[h] =
                _mm256_castsi256_pd(_mm256_sub_epi64(_mm256_castpd_si256(steps.h[h]), _mm256_castpd_si256(act)));
            const __m256d x = iterate.h[h];
            const __m256d lambda = law(_mm256_add_pd(_mm256_mul_pd(x, splat(0.5)), baseHalf.h[h]));
            const __m256d next = toSingle(_mm256_sub_pd(base.h[h], _mm256_div_pd(AlnHalf.h[h], lambda)));
            const __m256d step = absolute(toSingle(_mm256_sub_pd(x, next)));
            previous.h[h] = select(act, x, previous.h[h]);
            iterate.h[h] = select(act, next, iterate.h[h]);
            bad.h[h] = _mm256_or_pd(bad.h[h], _mm256_and_pd(act, _mm256_cmp_pd(step, floatMax, _CMP_NLE_UQ)));
            active.h[h] = _mm256_and_pd(act, _mm256_cmp_pd(step, tol, _CMP_GE_OQ));
            any |= _mm256_movemask_pd(active.h[h]);
        }
        if (!any)
            return round;
    }
}

struct Avx2Lanes {
    static constexpr int kLanes = march::kLanes;
    float t1[kLanes], t2[kLanes], t2p[kLanes], t3[kLanes], t3p[kLanes], t1c[kLanes];
    long long innerSteps[kLanes], outerSteps[kLanes];
    unsigned bad, ends;  // a bit per lane, lane i in bit i

    // A share of 0 marks a spent budget: that layer is skipped in every lane, as the
    // plain march skips it, and its last iterate stays the one of `before`.
    AVX2_FN void run(const MarchConstants& k, const MarchState& before, long long innerShare, long long outerShare);
};

AVX2_FN void storeSingles(const Wide& w, float (&out)[kLanes])
{
    for (int h = 0; h < kVectors; ++h)
        _mm_storeu_ps(out + 4 * h, _mm256_cvtpd_ps(w.h[h]));
}

AVX2_FN void storeCounts(const Wide& w, long long (&out)[kLanes])
{
    for (int h = 0; h < kVectors; ++h)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * h), _mm256_castpd_si256(w.h[h]));
}

AVX2_FN unsigned laneBits(const Wide& w)
{
    unsigned bits = 0;
    for (int h = 0; h < kVectors; ++h)
        bits |= static_cast<unsigned>(_mm256_movemask_pd(w.h[h])) << (4 * h);
    return bits;
}

// The trials of one group, each 0.01 K below the one before and rounded to single
// precision: out[i] = float(out[i-1] - 0.01), with out[-1] = from. Within one binade
// of single precision the rounding takes off the same amount every time, so the trials
// are first formed as from - i d side by side. Then each is checked, also side by side,
// against the rounding of the one before it; only where one differs bit for bit (the
// trials cross a power of two, or are not finite) is the chain taken step by step.
AVX2_FN void trials(float from, float (&out)[kLanes])
{
    const double d = static_cast<double>(from) - static_cast<float>(from - kTrialStep);
    float chain[kLanes + 1];
    chain[0] = from;
    for (int h = 0; h < kVectors; ++h) {
        const __m256d i = _mm256_add_pd(_mm256_set_pd(4.0, 3.0, 2.0, 1.0), splat(4.0 * h));
        _mm_storeu_ps(chain + 1 + 4 * h, _mm256_cvtpd_ps(_mm256_sub_pd(splat(from), _mm256_mul_pd(i, splat(d)))));
    }
    int differ = 0;
    for (int h = 0; h < kVectors; ++h) {
        const __m256d before = _mm256_cvtps_pd(_mm_loadu_ps(chain + 4 * h));
        const __m128i rounded = _mm_castps_si128(_mm256_cvtpd_ps(_mm256_sub_pd(before, splat(kTrialStep))));
        const __m128i formed = _mm_castps_si128(_mm_loadu_ps(chain + 1 + 4 * h));
        differ |= ~_mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(rounded, formed))) & 0xF;
    }
    if (differ) [[unlikely]] {
        for (int i = 1; i <= kLanes; ++i)
            chain[i] = static_cast<float>(chain[i - 1] - kTrialStep);
    }
    std::copy(chain + 1, chain + 1 + kLanes, out);
}

AVX2_FN void Avx2Lanes::run(const MarchConstants& k, const MarchState& before, long long innerShare,
                            long long outerShare)
{
    // 1. The trial wall temperatures, one pass after the other.
    trials(before.t1, t1);
    Wide t1d, t1half, AinnerHalf, AouterHalf, T2, T2p, T3, T3p, innerCount, outerCount, active, isBad;
    const __m256d zero = _mm256_setzero_pd();
    const __m256d halvingExact = splat(kHalvingExact);
    for (int h = 0; h < kVectors; ++h) {
        t1d.h[h] = _mm256_cvtps_pd(_mm_loadu_ps(t1 + 4 * h));
        t1half.h[h] = _mm256_mul_pd(t1d.h[h], splat(0.5));
        // A = alpha1 d1 (t_f - t1), the heat flow per metre through the film over π.
        const __m256d A = _mm256_mul_pd(splat(k.a1d1), _mm256_sub_pd(splat(k.tf), t1d.h[h]));
        const __m256d Ainner = _mm256_mul_pd(A, splat(k.lnInner));
        const __m256d Aouter = _mm256_mul_pd(A, splat(k.lnOuter));
        AinnerHalf.h[h] = _mm256_mul_pd(Ainner, splat(0.5));
        AouterHalf.h[h] = _mm256_mul_pd(Aouter, splat(0.5));
        T2.h[h] = toSingle(_mm256_sub_pd(t1d.h[h], splat(kInterfaceOffset)));
        // A layer's first step sets the last iterate in every lane that runs it; a spent
        // layer leaves the one the pass before left.
        T2p.h[h] = splat(before.t2p);
        T3p.h[h] = splat(before.t3p);
        innerCount.h[h] = zero;
        outerCount.h[h] = zero;
        const __m256d smallInner = _mm256_and_pd(_mm256_cmp_pd(Ainner, zero, _CMP_NEQ_OQ),
                                                 _mm256_cmp_pd(absolute(Ainner), halvingExact, _CMP_LT_OQ));
        const __m256d smallOuter = _mm256_and_pd(_mm256_cmp_pd(Aouter, zero, _CMP_NEQ_OQ),
                                                 _mm256_cmp_pd(absolute(Aouter), halvingExact, _CMP_LT_OQ));
        // stepPass checks A ln for overflow even where a spent layer does not use it.
        const __m256d overflow = _mm256_or_pd(_mm256_cmp_pd(absolute(Ainner), splat(kDoubleMax), _CMP_NLE_UQ),
                                              _mm256_cmp_pd(absolute(Aouter), splat(kDoubleMax), _CMP_NLE_UQ));
        isBad.h[h] = _mm256_or_pd(_mm256_or_pd(smallInner, smallOuter), overflow);
        active.h[h] = _mm256_andnot_pd(isBad.h[h], _mm256_cmp_pd(zero, zero, _CMP_EQ_OQ));
    }

    // 2. Inner layer, low branch.
    long long lowRounds = 0;
    if (innerShare > 0)
        lowRounds = layer(Shifted{kSilicateLow}, T2, T2p, t1d, t1half, AinnerHalf, innerCount, innerShare,
                          kInnerTolerance, active, isBad);

    // 3. Branch choice on half the sum of the last two interface iterates.
    int anyHigh = 0;
    for (int h = 0; h < kVectors; ++h) {
        const __m256d selector = toSingle(_mm256_mul_pd(_mm256_add_pd(T2p.h[h], T2.h[h]), splat(0.5)));
        active.h[h] =
            _mm256_andnot_pd(isBad.h[h], _mm256_cmp_pd(selector, splat(kSilicateBranchTemperature), _CMP_GT_OQ));
        anyHigh |= _mm256_movemask_pd(active.h[h]);
    }
    // The high branch draws on the same share of the inner budget. A lane has taken at
    // most lowRounds steps so far, so a lane that stays within what is left after those
    // stays within its share; one that might not is redone step by step.
    if (anyHigh && innerShare > 0)
        layer(Shifted{kSilicateHigh}, T2, T2p, t1d, t1half, AinnerHalf, innerCount, innerShare - lowRounds,
              kInnerTolerance, active, isBad);

    // 4. Outer layer from t2p.
    Wide t2pHalf;
    const __m256d allOnes = _mm256_cmp_pd(zero, zero, _CMP_EQ_OQ);
    for (int h = 0; h < kVectors; ++h) {
        t2pHalf.h[h] = _mm256_mul_pd(T2p.h[h], splat(0.5));
        T3.h[h] = toSingle(_mm256_sub_pd(T2p.h[h], splat(kSurfaceOffset)));
        active.h[h] = _mm256_andnot_pd(isBad.h[h], allOnes);
    }
    if (outerShare > 0)
        layer(Linear{k.outerLaw}, T3, T3p, T2p, t2pHalf, AouterHalf, outerCount, outerShare, k.outerTol, active, isBad);

    // 5. Outer balance and 6. the end test.
    Wide T1c, isEnd;
    const double d4alpha2 = k.d4 * k.alpha2;
    const __m256d floatMax = splat(std::numeric_limits<float>::max());
    const __m256d noFilm = k.a1d1 == 0.0 ? allOnes : zero;
    for (int h = 0; h < kVectors; ++h) {
        const __m256d flow = _mm256_mul_pd(splat(d4alpha2), _mm256_sub_pd(T3p.h[h], splat(k.ta)));
        T1c.h[h] = toSingle(_mm256_sub_pd(splat(k.tf), _mm256_div_pd(flow, splat(k.a1d1))));
        const __m256d gap = absolute(toSingle(_mm256_sub_pd(T1c.h[h], t1d.h[h])));
        const __m256d infinite = _mm256_or_pd(_mm256_cmp_pd(absolute(T1c.h[h]), floatMax, _CMP_NLE_UQ),
                                              _mm256_cmp_pd(gap, floatMax, _CMP_NLE_UQ));
        isBad.h[h] = _mm256_or_pd(isBad.h[h], _mm256_or_pd(noFilm, infinite));
        isEnd.h[h] = _mm256_cmp_pd(gap, splat(kBalanceTolerance), _CMP_NGE_UQ);
    }

    storeSingles(T2, t2);
    storeSingles(T2p, t2p);
    storeSingles(T3, t3);
    storeSingles(T3p, t3p);
    storeSingles(T1c, t1c);
    storeCounts(innerCount, innerSteps);
    storeCounts(outerCount, outerSteps);
    bad = laneBits(isBad);
    ends = laneBits(isEnd);
}

// How many passes of a group the march takes over, in order: those before the first
// that cannot be taken (a bit of `stops`; the march redoes it step by step), or those
// through the first that ends the march (a bit of `ends`, or the pass past the budget
// of passes), whichever comes first.
struct Taken {
    int passes;
    bool ended;
};

inline Taken takenPasses(unsigned stops, unsigned ends, long long passesSoFar)
{
    const int firstStop = stops ? __builtin_ctz(stops) : kLanes;
    int last = ends ? __builtin_ctz(ends) : kLanes;
    if (const long long left = kStepBudget - passesSoFar; left < last)
        last = static_cast<int>(left);  // this pass takes the count past the budget
    if (last < kLanes && firstStop > last)
        return {last + 1, true};
    return {firstStop, false};
}

// Once both layer budgets are spent, every pass skips both layers: t2p and t3p keep
// their last iterates, so t1c comes out as it did in the pass before, and a pass only
// lowers t1 and tests it against that t1c. The passes are run so here, sixteen side by
// side, until the march ends (returns true) or until a pass could meet an overflow of
// A ln (returns false; stepPass then runs that pass and reports it). The state left is
// the one stepPass would leave: t2 and t3 as each pass sets them.
AVX2_FN bool runSpentPasses(const MarchConstants& k, MarchState& s, MarchCounts& n)
{
    float t1 = s.t1;
    bool ended = false;
    long long passes = 0;
    float trial[kLanes];
    for (;;) {
        trials(t1, trial);
        unsigned overflowBits = 0, endBits = 0;
        for (int h = 0; h < kVectors; ++h) {
            const __m256d t = _mm256_cvtps_pd(_mm_loadu_ps(trial + 4 * h));
            const __m256d A = _mm256_mul_pd(splat(k.a1d1), _mm256_sub_pd(splat(k.tf), t));
            const __m256d Ainner = absolute(_mm256_mul_pd(A, splat(k.lnInner)));
            const __m256d Aouter = absolute(_mm256_mul_pd(A, splat(k.lnOuter)));
            const __m256d overflow = _mm256_or_pd(_mm256_cmp_pd(Ainner, splat(kDoubleMax), _CMP_NLE_UQ),
                                                  _mm256_cmp_pd(Aouter, splat(kDoubleMax), _CMP_NLE_UQ));
            const __m256d gap = absolute(toSingle(_mm256_sub_pd(splat(s.t1c), t)));
            const __m256d end = _mm256_cmp_pd(gap, splat(kBalanceTolerance), _CMP_NGE_UQ);
            overflowBits |= static_cast<unsigned>(_mm256_movemask_pd(overflow)) << (4 * h);
            endBits |= static_cast<unsigned>(_mm256_movemask_pd(end)) << (4 * h);
        }
        const Taken taken = takenPasses(overflowBits, endBits, n.C1);
        ended = taken.ended;
        n.C1 += taken.passes;
        passes += taken.passes;
        if (taken.passes > 0)
            t1 = trial[taken.passes - 1];
        if (taken.passes < kLanes || ended)
            break;
    }
    if (passes > 0) {
        s.t1 = t1;
        s.t2 = static_cast<float>(t1 - kInterfaceOffset);
        s.t3 = static_cast<float>(s.t2p - kSurfaceOffset);
    }
    return ended;
}

}  // namespace

// The driver of the lanes. Unlike the four-lane march it keeps the lanes on
// after a pass that had to be redone step by step, and it runs them also once a layer's
// budget is spent (the layer is then skipped in every pass): a march in warm
// surroundings spends most of its passes so.
void runMarchAvx2(const MarchInputs& in, MarchState& s, MarchStatistics* stats)
{
    const MarchConstants k = marchConstants(in);
    MarchCounts n;
    s.t1 = in.tf;
    Avx2Lanes L;
    // A layer's share per lane: 0 when its budget is spent, -1 when too little is left.
    auto shareOf = [](long long used) -> long long {
        if (used >= kStepBudget)
            return 0;
        const long long share = (kStepBudget - used) / kLanes;
        return share >= kMinLaneShare ? std::min(share, kLaneStepCap) : -1;
    };
    for (;;) {
        const long long innerShare = shareOf(n.C2);
        const long long outerShare = shareOf(n.C3);
        if (innerShare == 0 && outerShare == 0 && n.C1 > 0) {
            if (runSpentPasses(k, s, n))
                break;
            if (stepPass(k, s, n))
                break;
            continue;
        }
        if (!k.outerFault && innerShare >= 0 && outerShare >= 0) {
            L.run(k, s, innerShare, outerShare);
            const Taken taken = takenPasses(L.bad, L.ends, n.C1);
            for (int i = 0; i < taken.passes; ++i) {
                // A spent budget stays spent; its count no longer matters.
                n.C2 += L.innerSteps[i];
                n.C3 += L.outerSteps[i];
            }
            n.C1 += taken.passes;
            if (taken.passes > 0) {
                const int i = taken.passes - 1;
                s = MarchState{L.t1[i], L.t2[i], L.t2p[i], L.t3[i], L.t3p[i], L.t1c[i]};
            }
            if (taken.ended)
                break;
            if (taken.passes == kLanes)
                continue;  // a bad pass is redone step by step below
        }
        if (stepPass(k, s, n))
            break;
    }
    recordStatistics(stats, n);
}

#else  // no x86 vector unit here

bool avx2Supported() { return false; }

void runMarchAvx2(const MarchInputs& in, MarchState& s, MarchStatistics* stats) { runMarchFourLanes(in, s, stats); }

#endif

}  // namespace tolvane1::march
