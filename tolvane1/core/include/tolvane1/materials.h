#pragma once
// Insulation materials: the inner layer is always aluminium silicate, the outer
// layer one of three asbestos grades chosen by the outer material list's text.
// Conductivities in W/(m·K) of a layer mean temperature t_m in °C.

#include <string_view>

namespace tolvane1 {

inline constexpr std::string_view kInnerMaterialText = "保温材料硅酸铝";
inline constexpr std::string_view kOuterMaterialTexts[3] = {"保温材料石棉(700)", "保温材料石棉(580)",
                                                            "保温材料石棉(470)"};

// 1 for "保温材料石棉(700)", 2 for "保温材料石棉(580)", 3 for any other text (the
// third entry included). The whole text is compared byte for byte.
int outerMaterialCode(std::string_view combo2Text);

// Aluminium silicate, two branches meeting at 400 °C with 0.122:
//   low   0.056 + 0.0002 (t_m - 70)
//   high  0.122 + 0.00036 (t_m - 400)
struct ShiftedLinearLaw {
    double a;
    double b;
    double t0;
    double operator()(double tm) const { return a + b * (tm - t0); }
};
inline constexpr ShiftedLinearLaw kSilicateLow{0.056, 0.0002, 70};
inline constexpr ShiftedLinearLaw kSilicateHigh{0.122, 0.00036, 400};
inline double silicateLowBranch(double tm) { return kSilicateLow(tm); }
inline double silicateHighBranch(double tm) { return kSilicateHigh(tm); }
// The high branch when the selector is strictly above 400 °C, else the low branch.
double silicateConductivity(double tm, float selector);

// An asbestos law lambda = a + b t_m.
struct LinearLaw {
    double a;
    double b;
    double operator()(double tm) const { return a + b * tm; }
};

// code 1: 0.2325 + 0.00012 t_m; code 2: 0.1965 + 0.000064375 t_m; code 3: 0.154 + 0.00007 t_m
LinearLaw asbestosLaw(int outerCode);
double asbestosConductivity(int outerCode, double tm);

// The convergence tolerance of the outer-layer iteration: 0.5 K for code 2, else 1 K.
double outerTolerance(int outerCode);

}  // namespace tolvane1
