/*
 * Turns the cost texts of a case into numbers and prices an insulation design with them. readCosts
 * validates the texts and settles one yearly share of the investment, given directly or derived
 * from interest and years. insulationGeometry gets layer volumes and outer surface from the pipe's
 * input texts, and pointCosts joins both with a heat loss into a yearly cost. Failures come back
 * as values: a CostError naming the field, or an empty optional for the geometry.
 */
#include "tolvane1/economic.h"

#include <cmath>
#include <numbers>

#include "tolvane1/number_text.h"

namespace tolvane1 {

namespace {

struct CostName {
    std::string_view name;
    std::string CostTexts::*text;
    std::string_view caption;
};

// Lookup, captions and the emptiness test all run off this table. A name in kCostFieldNames
// without a row here would give the case writer a null pointer to dereference.
constexpr CostName kCostNames[] = {
    {"cost.heat", &CostTexts::heat, "热价 P（元/GJ）"},
    {"cost.hours", &CostTexts::hours, "年运行时间 H（h/a）"},
    {"cost.inner", &CostTexts::inner, "内保温层造价 C1（元/m³）"},
    {"cost.outer", &CostTexts::outer, "外保温层造价 C2（元/m³）"},
    {"cost.cover", &CostTexts::cover, "保护层造价 CP（元/m²）"},
    {"cost.rate", &CostTexts::rate, "年分摊率 S"},
    {"cost.interest", &CostTexts::interest, "年利率 i"},
    {"cost.years", &CostTexts::years, "计算年限 n（a）"},
};

const CostName* findCost(std::string_view name)
{
    for (const CostName& c : kCostNames)
        if (c.name == name)
            return &c;
    return nullptr;
}

CostError costError(std::string_view name, std::string_view what)
{
    return {std::string(name), std::string(name) + " " + costCaption(name) + std::string(what)};
}

// A given input: a number, finite, not negative.
common::Result<double, CostError> costValue(const CostTexts& texts, std::string_view name)
{
    // The name must be one from kCostNames, since the pointer is used unchecked.
    const std::string& text = *costField(texts, name);
    if (text.empty())
        return costError(name, "未给出");
    const auto value = readDoubleText(text);
    if (!value)
        return costError(name, "“" + text + "”不是数");
    if (*value < 0)
        return costError(name, "不能为负：" + text);
    return *value;
}

}  // namespace

bool CostTexts::empty() const
{
    for (const CostName& c : kCostNames)
        if (!(this->*(c.text)).empty())
            return false;
    return true;
}

// The pointer refers into the given costs and lives no longer than they do. Null means the name is
// not a cost, which the case reader uses to route entries.
std::string* costField(CostTexts& costs, std::string_view name)
{
    const CostName* c = findCost(name);
    return c ? &(costs.*(c->text)) : nullptr;
}

const std::string* costField(const CostTexts& costs, std::string_view name)
{
    const CostName* c = findCost(name);
    return c ? &(costs.*(c->text)) : nullptr;
}

std::string costCaption(std::string_view name)
{
    const CostName* c = findCost(name);
    return c ? std::string(c->caption) : std::string();
}

common::Result<CostFigures, CostError> readCosts(const CostTexts& texts)
{
    CostFigures f;
    // These four are required, and their order decides which error is reported when several are
    // bad.
    for (auto [name, value] : {std::pair{"cost.heat", &f.heat},
                               {"cost.hours", &f.hours},
                               {"cost.inner", &f.inner},
                               {"cost.outer", &f.outer}}) {
        auto read = costValue(texts, name);
        if (!read)
            return std::move(read).error();
        *value = *read;
    }
    // The cover price is optional; when empty, f.cover keeps its initial value.
    if (!texts.cover.empty()) {
        auto read = costValue(texts, "cost.cover");
        if (!read)
            return std::move(read).error();
        f.cover = *read;
    }
    // Either text alone selects the interest route, so giving interest without years is reported
    // as missing cost.years rather than as a missing rate.
    const bool byInterest = !texts.interest.empty() || !texts.years.empty();
    if (!texts.rate.empty()) {
        if (byInterest)
            return CostError{"cost.rate", "cost.rate 年分摊率 S 与 cost.interest、cost.years 只能给出一种"};
        auto read = costValue(texts, "cost.rate");
        if (!read)
            return std::move(read).error();
        f.rate = *read;
        return f;
    }
    if (!byInterest)
        return CostError{"cost.rate", "cost.rate 年分摊率 S 未给出，也未给出 cost.interest 与 cost.years"};
    auto i = costValue(texts, "cost.interest");
    if (!i)
        return std::move(i).error();
    auto n = costValue(texts, "cost.years");
    if (!n)
        return std::move(n).error();
    if (*n == 0)
        return costError("cost.years", "应大于 0");
    // At zero interest the formula below would be 0/0, so the investment is spread evenly: 10
    // years give 0.1.
    if (*i == 0) {
        f.rate = 1 / *n;
    } else {
        // Capital recovery factor, the equal yearly payment per unit invested. With i = 0.1 and n
        // = 10, grown is about 2.594 and the rate about 0.1627.
        const double grown = std::pow(1 + *i, *n);
        f.rate = *i * grown / (grown - 1);
    }
    // Reached when grown overflows, giving infinity over infinity, or when i is so small that 1 +
    // i rounds to 1 and the divisor becomes zero.
    if (!std::isfinite(f.rate))
        return costError("cost.interest", "与 cost.years 算不出有限的年分摊率");
    return f;
}

std::optional<InsulationGeometry> insulationGeometry(const FieldTexts& in)
{
    const auto d1 = readDoubleText(in.txtd1), b = readDoubleText(in.txtb), b1 = readDoubleText(in.txtb1),
               b2 = readDoubleText(in.txtb2), length = readDoubleText(in.txtL1);
    if (!d1 || !b || !b1 || !b2 || !length)
        return std::nullopt;
    const double L = *length;
    // Diameters grow outwards, each thickness counting twice. With d1 = 1, b = 0.01, b1 = 0.1 and
    // b2 = 0.05 they are 1.02, 1.22 and 1.32; the wall shifts the layers but adds no volume of its
    // own.
    const double D0 = *d1 + 2 * *b;
    const double D1 = D0 + 2 * *b1;
    const double D2 = D1 + 2 * *b2;
    constexpr double pi = std::numbers::pi;
    InsulationGeometry g;
    g.volumeInner = pi / 4 * (D1 * D1 - D0 * D0) * L;
    g.volumeOuter = pi / 4 * (D2 * D2 - D1 * D1) * L;
    g.area = pi * D2 * L;
    return g;
}

PointCosts pointCosts(const CostFigures& c, const InsulationGeometry& g, double q)
{
    PointCosts p;
    // With q in W, 3.6e-6 turns watt-hours into GJ: 10000 W over 8000 h is 288 GJ, which at 50 per
    // GJ costs 14400 a year.
    p.heat = q * c.hours * 3.6e-6 * c.heat;
    p.investment = c.inner * g.volumeInner + c.outer * g.volumeOuter + c.cover * g.area;
    // Only the yearly share of the investment is added to the yearly heat cost: 14400 + 0.15 ·
    // 100000 = 29400.
    p.annual = p.heat + c.rate * p.investment;
    p.area = g.area;
    return p;
}

}  // namespace tolvane1
