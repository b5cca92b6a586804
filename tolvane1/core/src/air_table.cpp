#include "tolvane1/air_table.h"

#include <cmath>

namespace tolvane1 {

// T °C, lambda 1e-2 W/(m·K), nu 1e-6 m²/s, Pr, rho kg/m³, cp kJ/(kg·K)
const std::array<AirTableRow, kAirTableRows> AirPropertyTable{{
    {1200, 9.15, 233.70, 0.724, 0.239, 1.210}, {1100, 8.50, 199.30, 0.722, 0.257, 1.197},
    {1000, 8.07, 177.10, 0.719, 0.277, 1.185}, {900, 7.63, 155.10, 0.717, 0.301, 1.172},
    {800, 7.18, 134.80, 0.713, 0.329, 1.156},  {700, 6.71, 115.40, 0.706, 0.362, 1.135},
    {600, 6.22, 96.89, 0.699, 0.404, 1.114},   {500, 5.74, 79.38, 0.687, 0.456, 1.093},
    {400, 5.21, 63.09, 0.678, 0.524, 1.068},   {350, 4.91, 55.46, 0.676, 0.566, 1.059},
    {300, 4.60, 48.33, 0.674, 0.615, 1.047},   {250, 4.27, 40.61, 0.677, 0.674, 1.038},
    {200, 3.93, 34.85, 0.680, 0.746, 1.026},   {180, 3.78, 32.49, 0.681, 0.779, 1.022},
    {160, 3.64, 30.09, 0.682, 0.815, 1.017},   {140, 3.49, 27.80, 0.684, 0.854, 1.013},
    {120, 3.34, 25.45, 0.686, 0.898, 1.009},   {100, 3.21, 23.13, 0.688, 0.946, 1.009},
    {90, 3.13, 22.10, 0.690, 0.972, 1.009},    {80, 3.05, 21.09, 0.692, 1.001, 1.009},
    {70, 2.96, 20.02, 0.694, 1.029, 1.009},    {60, 2.90, 18.97, 0.696, 1.060, 1.005},
    {50, 2.83, 17.95, 0.698, 1.093, 1.005},    {40, 2.76, 16.96, 0.699, 1.128, 1.005},
    {30, 2.67, 16.00, 0.701, 1.165, 1.005},    {20, 2.59, 15.06, 0.703, 1.205, 1.005},
    {10, 2.51, 14.16, 0.705, 1.247, 1.005},    {0, 2.44, 13.28, 0.707, 1.293, 1.005},
    {-10, 2.36, 12.43, 0.712, 1.342, 1.009},   {-20, 2.28, 11.61, 0.716, 1.395, 1.009},
    {-30, 2.20, 10.80, 0.723, 1.453, 1.013},   {-40, 2.12, 10.04, 0.728, 1.515, 1.013},
    {-50, 2.04, 9.23, 0.728, 1.584, 1.013},
}};

int findAirBracket(float t)
{
    // Tried from the hottest bracket down; both ends inclusive, so a table
    // temperature below 1100 °C falls into the bracket of which it is the lower end.
    if (t >= 1100.0f)
        return 0;
    if (t >= 1000.0f)
        return 1;
    for (int k = 2; k <= 31; ++k) {
        if (static_cast<double>(t) >= AirPropertyTable[static_cast<std::size_t>(k + 1)].T)
            return k;
    }
    return 31;
}

namespace {

// p(t) = p(k+1) + (t - T(k+1)) (p(k) - p(k+1)) / (T(k) - T(k+1)), the offset held
// in single precision, the rest in double.
double interpolate(double offset, double pk, double pk1, double dT) { return pk1 + offset * (pk - pk1) / dT; }

}  // namespace

AirProperties lookupAirProperties(float t)
{
    const int k = findAirBracket(t);
    const AirTableRow& hi = AirPropertyTable[static_cast<std::size_t>(k)];
    const AirTableRow& lo = AirPropertyTable[static_cast<std::size_t>(k + 1)];
    const double offset = static_cast<float>(static_cast<double>(t) - lo.T);
    const double dT = hi.T - lo.T;

    AirProperties p;
    p.rho = static_cast<float>(interpolate(offset, hi.rho, lo.rho, dT));
    p.cp = static_cast<float>(interpolate(offset, hi.cp, lo.cp, dT));
    p.lambda = static_cast<float>(0.01 * interpolate(offset, hi.lambda, lo.lambda, dT));
    p.nu = static_cast<float>(std::fabs(interpolate(offset, hi.nu, lo.nu, dT) / 1e6));
    p.Pr = static_cast<float>(interpolate(offset, hi.Pr, lo.Pr, dT));
    return p;
}

}  // namespace tolvane1
