#include "second/water_table.h"

#include <cmath>

namespace second {

const std::array<WaterRow, WaterTable::kRows>& WaterTable::rows()
{
    // Viscosities are tabulated in units of 10^-6 and scaled here by the
    // factor 10^-6 formed as a power, which is not always the same double as
    // the written decimal (1.789e-6 and 1.789 * 10^-6 differ in the last bit).
    static const std::array<WaterRow, kRows> table = [] {
        const double micro = std::pow(10.0, -6.0);
        //  t band °C   λ W/(m·K)  ν 10^-6 m²/s  μ 10^-6 Pa·s  Pr
        const double raw[kRows][4] = {
            /*  0-10 */ {0.551, 1.789, 1788.0, 13.67},
            /* 10-20 */ {0.574, 1.306, 1306.0, 9.52},
            /* 20-30 */ {0.599, 1.006, 1004.0, 7.02},
            /* 30-40 */ {0.618, 0.805, 801.5, 5.42},
            /* 40-50 */ {0.635, 0.659, 653.3, 4.31},
            /* 50-60 */ {0.648, 0.556, 549.4, 3.54},
            /* 60-70 */ {0.659, 0.478, 469.9, 2.99},
            /* 70-80 */ {0.668, 0.415, 406.1, 2.55},
            /* 80-90 */ {0.674, 0.365, 335.1, 2.31},
            /* 90-100 */ {0.68, 0.326, 314.9, 1.95},
        };
        std::array<WaterRow, kRows> rows{};
        for (int k = 0; k < kRows; ++k)
            rows[k] = WaterRow{raw[k][0], raw[k][1] * micro, raw[k][2] * micro, raw[k][3]};
        return rows;
    }();
    return table;
}

std::optional<int> WaterTable::band(double t)
{
    // Explicit bounds per band, so that no rounding of t / 10 can move a
    // value into a neighbouring band; nan fails every comparison.
    for (int k = 0; k < kRows; ++k)
        if (t >= 10.0 * k && t < 10.0 * (k + 1))
            return k;
    return std::nullopt;
}

const WaterRow& WaterTable::row(int k) { return rows()[static_cast<std::size_t>(k)]; }

bool lookupHot(double t, HotProperties& into)
{
    const auto k = WaterTable::band(t);
    if (!k)
        return false;
    const WaterRow& r = WaterTable::row(*k);
    into = HotProperties{r.lambda, r.nu, r.mu, r.pr};
    return true;
}

bool lookupCold(double t, ColdProperties& into)
{
    const auto k = WaterTable::band(t);
    if (!k)
        return false;
    const WaterRow& r = WaterTable::row(*k);
    into = ColdProperties{r.lambda, r.nu, r.pr};
    return true;
}

bool lookupWall(double t, WallProperties& into)
{
    const auto k = WaterTable::band(t);
    if (!k)
        return false;
    const WaterRow& r = WaterTable::row(*k);
    into = WallProperties{r.mu, r.pr};
    return true;
}

}  // namespace second
