#pragma once
// Water properties by 10 °C band, 0 … 100 °C, without interpolation, and the
// three lookups of the exchanger calculation (hot stream, cold stream, tube
// wall). A lookup outside the table assigns nothing: the variables keep what
// the previous lookup of the same kind left in them.

#include <array>
#include <optional>

namespace second {

struct WaterRow {
    double lambda;  // conductivity, W/(m·K)
    double nu;      // kinematic viscosity, m²/s
    double mu;      // dynamic viscosity, Pa·s
    double pr;      // Prandtl number
};

class WaterTable {
public:
    static constexpr int kRows = 10;

    // Row k covers 10k <= t < 10(k+1); nothing outside 0 <= t < 100 (nor nan).
    static std::optional<int> band(double t);
    static const WaterRow& row(int k);

private:
    static const std::array<WaterRow, kRows>& rows();
};

// Hot stream (tube side) at its mean temperature: λh, νh, μh, Prh.
struct HotProperties {
    double lambda = 0.0, nu = 0.0, mu = 0.0, pr = 0.0;
    friend bool operator==(const HotProperties&, const HotProperties&) = default;
};
// Cold stream (shell side) at its mean temperature: λc, νc, Prc.
struct ColdProperties {
    double lambda = 0.0, nu = 0.0, pr = 0.0;
    friend bool operator==(const ColdProperties&, const ColdProperties&) = default;
};
// Water at the wall temperature: μw, Prw.
struct WallProperties {
    double mu = 0.0, pr = 0.0;
    friend bool operator==(const WallProperties&, const WallProperties&) = default;
};

// Each returns whether t lay in the table; otherwise `into` is left as it was.
bool lookupHot(double t, HotProperties& into);
bool lookupCold(double t, ColdProperties& into);
bool lookupWall(double t, WallProperties& into);

}  // namespace second
