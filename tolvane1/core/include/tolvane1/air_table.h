#pragma once
// Properties of air from -50 °C to 1200 °C: a constant table of 33 rows, ordered by
// falling temperature, interpolated linearly inside the bracket of two rows that
// encloses the temperature.

#include <array>

namespace tolvane1 {

struct AirTableRow {
    int T;          // temperature, °C
    double lambda;  // thermal conductivity, 1e-2 W/(m·K)
    double nu;      // kinematic viscosity, 1e-6 m²/s
    double Pr;      // Prandtl number
    double rho;     // density, kg/m³
    double cp;      // specific heat, kJ/(kg·K)
};

inline constexpr int kAirTableRows = 33;
extern const std::array<AirTableRow, kAirTableRows> AirPropertyTable;

// One lookup, all fields single precision.
struct AirProperties {
    float rho;     // density, kg/m³
    float cp;      // specific heat, kJ/(kg·K)
    float lambda;  // thermal conductivity, W/(m·K)
    float nu;      // kinematic viscosity, m²/s
    float Pr;      // Prandtl number
};

// The bracket k (0..31) of t: rows k and k+1. Above 1200 °C bracket 0 continues the
// 1100..1200 °C line; below -50 °C bracket 31 continues the -40..-50 °C line.
int findAirBracket(float t);

AirProperties lookupAirProperties(float t);

}  // namespace tolvane1
