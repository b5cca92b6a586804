#pragma once
// The economic thickness of insulation: the heat a pipe loses in a year at its price,
// plus the insulation's first cost spread over its years, is least. The heat loss is
// the calculation's own total (txtQ1 as computed), so the costs agree with every
// figure the programs print. Costs in 元, everything else in SI units.

#include <optional>
#include <string>
#include <string_view>

#include "common/result.h"
#include "tolvane1/calculation.h"

namespace tolvane1 {

// The cost inputs as typed: cost.NAME=TEXT in arguments and case files, "cost" in
// JSON. Kept byte for byte, like the input fields.
struct CostTexts {
    std::string heat;      // cost.heat      热价 P, 元/GJ
    std::string hours;     // cost.hours     年运行时间 H, h/a
    std::string inner;     // cost.inner     内保温层造价 C1, 元/m³ (laying included)
    std::string outer;     // cost.outer     外保温层造价 C2, 元/m³
    std::string cover;     // cost.cover     保护层造价 CP, 元/m² of outer surface; empty: 0
    std::string rate;      // cost.rate      年分摊率 S
    std::string interest;  // cost.interest  年利率 i (with cost.years, instead of cost.rate)
    std::string years;     // cost.years     计算年限 n
    bool empty() const;
    bool operator==(const CostTexts&) const = default;
};

inline constexpr std::string_view kCostFieldNames[] = {"cost.heat",  "cost.hours", "cost.inner",    "cost.outer",
                                                       "cost.cover", "cost.rate",  "cost.interest", "cost.years"};

// The text a cost.* name stands for; nullptr for any other name.
std::string* costField(CostTexts& costs, std::string_view name);
const std::string* costField(const CostTexts& costs, std::string_view name);
// "热价 P（元/GJ）" for cost.heat; empty for any other name.
std::string costCaption(std::string_view name);

// The cost inputs read as numbers, S worked out.
struct CostFigures {
    double heat = 0, hours = 0, inner = 0, outer = 0, cover = 0;
    double rate = 0;  // S
};

// A cost input that is missing, no number, negative, or a rate that cannot be
// worked out: its name and the message (Chinese, naming it).
struct CostError {
    std::string name;
    std::string message;
};

// S is cost.rate, or i(1+i)^n / ((1+i)^n − 1) from cost.interest and cost.years
// (1/n for i = 0, the formula's limit); giving both ways is refused.
common::Result<CostFigures, CostError> readCosts(const CostTexts& texts);

// One thickness's costs.
struct PointCosts {
    double heat = 0;        // Q·H·3.6×10⁻⁶·P, 元/a
    double investment = 0;  // C1·V1 + C2·V2 + CP·A, 元
    double annual = 0;      // heat + S·investment, 元/a
    double area = 0;        // A = π·D2·L, m²
};

// The pipe's insulation as the input texts give it (the sized layer at its grid
// text): D0 = d1 + 2b, D1 = D0 + 2b1, D2 = D1 + 2b2; V1, V2 and A over the length L.
// Nothing when a text is no number.
struct InsulationGeometry {
    double volumeInner = 0, volumeOuter = 0, area = 0;
};
std::optional<InsulationGeometry> insulationGeometry(const FieldTexts& in);

// The costs at a thickness with total heat loss q (W).
PointCosts pointCosts(const CostFigures& costs, const InsulationGeometry& geometry, double q);

}  // namespace tolvane1
