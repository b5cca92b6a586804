// The march with eight consecutive passes side by side in the AVX2 vector unit, chosen
// at run time where the processor has it. Each lane does the very arithmetic of the
// plain march: the vector additions, multiplications, divisions and roundings to single
// precision round exactly as their scalar forms (no fused multiply-add, no approximate
// reciprocal; halving by 0.5 is the exact division by 2). Lanes whose iteration has
// settled are held by masks while the others go on; a lane that meets a fault or
// would overrun its share of a budget is marked bad and the driver redoes that pass
// step by step, as in the four-lane march.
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

constexpr int kLanes = 8;
constexpr int kHalves = kLanes / 4;  // four doubles to a vector

// A quantity of all eight lanes, as two vectors of four doubles. Single-precision
// quantities are held as the doubles of their single values.
struct Wide {
    __m256d h[kHalves];
};

AVX2_FN inline __m256d splat(double x) { return _mm256_set1_pd(x); }

// Rounds to single precision and back: the store into a float quantity.
AVX2_FN inline __m256d toSingle(__m256d x) { return _mm256_cvtps_pd(_mm256_cvtpd_ps(x)); }

AVX2_FN inline __m256d absolute(__m256d x) { return _mm256_andnot_pd(splat(-0.0), x); }

AVX2_FN inline __m256d select(__m256d mask, __m256d ifTrue, __m256d ifFalse)
{
    return _mm256_blendv_pd(ifFalse, ifTrue, mask);
}

// The conductivity laws, in the operation order of materials.h.
struct SilicateLow {
    AVX2_FN __m256d operator()(__m256d tm) const
    {
        return _mm256_add_pd(splat(0.056), _mm256_mul_pd(splat(0.0002), _mm256_sub_pd(tm, splat(70.0))));
    }
};
struct SilicateHigh {
    AVX2_FN __m256d operator()(__m256d tm) const
    {
        return _mm256_add_pd(splat(0.122), _mm256_mul_pd(splat(0.00036), _mm256_sub_pd(tm, splat(400.0))));
    }
};
struct Linear {
    double a, b;
    AVX2_FN __m256d operator()(__m256d tm) const { return _mm256_add_pd(splat(a), _mm256_mul_pd(splat(b), tm)); }
};

// One layer's fixed-point iteration in every active lane:
//   x = base - (A ln / 2) / lambda,  lambda = law(x_prev / 2 + base / 2)
// A lane leaves when its step falls below the tolerance, or is marked bad when it
// would overrun its share or its step is not finite.
template <typename Law>
AVX2_FN inline void layer(const Law& law, Wide& iterate, Wide& previous, const Wide& base, const Wide& baseHalf,
                          const Wide& AlnHalf, Wide& steps, double share, double tolerance, Wide& active, Wide& bad)
{
    const __m256d one = splat(1.0);
    const __m256d shareV = splat(share);
    const __m256d tol = splat(tolerance);
    const __m256d floatMax = splat(std::numeric_limits<float>::max());
    for (;;) {
        int any = 0;
        for (int h = 0; h < kHalves; ++h) {
            const __m256d act = active.h[h];
            steps.h[h] = _mm256_add_pd(steps.h[h], _mm256_and_pd(act, one));
            const __m256d over = _mm256_and_pd(act, _mm256_cmp_pd(steps.h[h], shareV, _CMP_GT_OQ));
            const __m256d run = _mm256_andnot_pd(over, act);

            const __m256d x = iterate.h[h];
            const __m256d lambda = law(_mm256_add_pd(_mm256_mul_pd(x, splat(0.5)), baseHalf.h[h]));
            const __m256d next = toSingle(_mm256_sub_pd(base.h[h], _mm256_div_pd(AlnHalf.h[h], lambda)));
            const __m256d step = absolute(toSingle(_mm256_sub_pd(x, next)));
            previous.h[h] = select(run, x, previous.h[h]);
            iterate.h[h] = select(run, next, iterate.h[h]);

            const __m256d fault = _mm256_and_pd(run, _mm256_cmp_pd(step, floatMax, _CMP_NLE_UQ));
            bad.h[h] = _mm256_or_pd(bad.h[h], _mm256_or_pd(over, fault));
            active.h[h] = _mm256_and_pd(_mm256_andnot_pd(fault, run), _mm256_cmp_pd(step, tol, _CMP_GE_OQ));
            any |= _mm256_movemask_pd(active.h[h]);
        }
        if (!any)
            return;
    }
}

struct Avx2Lanes {
    static constexpr int kLanes = march::kLanes;
    float t1[kLanes], t2[kLanes], t2p[kLanes], t3[kLanes], t3p[kLanes], t1c[kLanes];
    long long innerSteps[kLanes], outerSteps[kLanes];
    bool bad[kLanes], ends[kLanes];

    AVX2_FN void run(const MarchConstants& k, float t1Before, long long innerShare, long long outerShare);
};

AVX2_FN void storeSingles(const Wide& w, float (&out)[kLanes])
{
    for (int h = 0; h < kHalves; ++h)
        _mm_storeu_ps(out + 4 * h, _mm256_cvtpd_ps(w.h[h]));
}

AVX2_FN void storeCounts(const Wide& w, long long (&out)[kLanes])
{
    alignas(32) double d[kLanes];
    for (int h = 0; h < kHalves; ++h)
        _mm256_store_pd(d + 4 * h, w.h[h]);
    for (int i = 0; i < kLanes; ++i)
        out[i] = static_cast<long long>(d[i]);
}

AVX2_FN void storeFlags(const Wide& w, bool (&out)[kLanes])
{
    for (int h = 0; h < kHalves; ++h) {
        const int bits = _mm256_movemask_pd(w.h[h]);
        for (int j = 0; j < 4; ++j)
            out[4 * h + j] = (bits >> j) & 1;
    }
}

AVX2_FN void Avx2Lanes::run(const MarchConstants& k, float t1Before, long long innerShare, long long outerShare)
{
    // 1. The trial wall temperatures, one pass after the other.
    float t1s = t1Before;
    for (int i = 0; i < kLanes; ++i) {
        t1s = static_cast<float>(t1s - kTrialStep);
        t1[i] = t1s;
    }

    Wide t1d, t1half, AinnerHalf, AouterHalf, T2, T2p, T3, T3p, innerCount, outerCount, active, isBad;
    const __m256d zero = _mm256_setzero_pd();
    const __m256d halvingExact = splat(kHalvingExact);
    for (int h = 0; h < kHalves; ++h) {
        t1d.h[h] = _mm256_cvtps_pd(_mm_loadu_ps(t1 + 4 * h));
        t1half.h[h] = _mm256_mul_pd(t1d.h[h], splat(0.5));
        // A = alpha1 d1 (t_f - t1), the heat flow per metre through the film over π.
        const __m256d A = _mm256_mul_pd(splat(k.a1d1), _mm256_sub_pd(splat(k.tf), t1d.h[h]));
        const __m256d Ainner = _mm256_mul_pd(A, splat(k.lnInner));
        const __m256d Aouter = _mm256_mul_pd(A, splat(k.lnOuter));
        AinnerHalf.h[h] = _mm256_mul_pd(Ainner, splat(0.5));
        AouterHalf.h[h] = _mm256_mul_pd(Aouter, splat(0.5));
        T2.h[h] = toSingle(_mm256_sub_pd(t1d.h[h], splat(kInterfaceOffset)));
        T2p.h[h] = _mm256_cvtps_pd(_mm_loadu_ps(t2p + 4 * h));
        T3.h[h] = _mm256_cvtps_pd(_mm_loadu_ps(t3 + 4 * h));
        T3p.h[h] = _mm256_cvtps_pd(_mm_loadu_ps(t3p + 4 * h));
        innerCount.h[h] = zero;
        outerCount.h[h] = zero;
        const __m256d smallInner = _mm256_and_pd(_mm256_cmp_pd(Ainner, zero, _CMP_NEQ_OQ),
                                                 _mm256_cmp_pd(absolute(Ainner), halvingExact, _CMP_LT_OQ));
        const __m256d smallOuter = _mm256_and_pd(_mm256_cmp_pd(Aouter, zero, _CMP_NEQ_OQ),
                                                 _mm256_cmp_pd(absolute(Aouter), halvingExact, _CMP_LT_OQ));
        isBad.h[h] = _mm256_or_pd(smallInner, smallOuter);
        active.h[h] = _mm256_andnot_pd(isBad.h[h], _mm256_cmp_pd(zero, zero, _CMP_EQ_OQ));
    }

    // 2. Inner layer, low branch.
    const double innerShareD = static_cast<double>(innerShare);
    layer(SilicateLow{}, T2, T2p, t1d, t1half, AinnerHalf, innerCount, innerShareD, kInnerTolerance, active, isBad);

    // 3. Branch choice on half the sum of the last two interface iterates.
    int anyHigh = 0;
    for (int h = 0; h < kHalves; ++h) {
        const __m256d selector = toSingle(_mm256_mul_pd(_mm256_add_pd(T2p.h[h], T2.h[h]), splat(0.5)));
        active.h[h] = _mm256_andnot_pd(isBad.h[h],
                                       _mm256_cmp_pd(selector, splat(kSilicateBranchTemperature), _CMP_GT_OQ));
        anyHigh |= _mm256_movemask_pd(active.h[h]);
    }
    if (anyHigh)
        layer(SilicateHigh{}, T2, T2p, t1d, t1half, AinnerHalf, innerCount, innerShareD, kInnerTolerance, active,
              isBad);

    // 4. Outer layer from t2p.
    Wide t2pHalf;
    const __m256d allOnes = _mm256_cmp_pd(zero, zero, _CMP_EQ_OQ);
    for (int h = 0; h < kHalves; ++h) {
        t2pHalf.h[h] = _mm256_mul_pd(T2p.h[h], splat(0.5));
        T3.h[h] = toSingle(_mm256_sub_pd(T2p.h[h], splat(kSurfaceOffset)));
        active.h[h] = _mm256_andnot_pd(isBad.h[h], allOnes);
    }
    layer(Linear{k.outerLaw.a, k.outerLaw.b}, T3, T3p, T2p, t2pHalf, AouterHalf, outerCount,
          static_cast<double>(outerShare), k.outerTol, active, isBad);

    // 5. Outer balance and 6. the end test.
    Wide T1c, isEnd;
    const double d4alpha2 = k.d4 * k.alpha2;
    const __m256d floatMax = splat(std::numeric_limits<float>::max());
    const __m256d noFilm = k.a1d1 == 0.0 ? allOnes : zero;
    for (int h = 0; h < kHalves; ++h) {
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
    storeFlags(isBad, bad);
    storeFlags(isEnd, ends);
}

}  // namespace

void runMarchAvx2(const MarchInputs& in, MarchState& s, MarchStatistics* stats)
{
    runLaneMarch<Avx2Lanes>(in, s, stats);
}

#else  // no x86 vector unit here

bool avx2Supported() { return false; }

void runMarchAvx2(const MarchInputs& in, MarchState& s, MarchStatistics* stats) { runMarchFourLanes(in, s, stats); }

#endif

}  // namespace tolvane1::march
