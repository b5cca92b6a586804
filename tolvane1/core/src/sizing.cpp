/*
 * Searches a grid of insulation thicknesses for the thinnest one that keeps a criterion within its
 * limit, or for the one with the least annual cost. sizingGrid checks the request and writes the
 * grid as decimal texts; runSizing puts a grid text into the input fields, runs the calculation
 * and takes the results in grid order. Points may be evaluated in parallel, but the answer is
 * chosen only where results are taken. A raised cancel flag stops the run and leaves no answer.
 */
#include "tolvane1/sizing.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "common/parallel.h"
#include "common/round_trip.h"
#include "tolvane1/fields.h"
#include "tolvane1/number_text.h"
#include "tolvane1/request.h"

namespace tolvane1 {

namespace {

constexpr std::size_t kMaxGridPoints = 100000;
// At most this many points draw the curve beyond a limit search's answer.
constexpr std::size_t kThinnedPoints = 25;
// Leading and trailing zeros count too. Fifteen digits keep units below 10^15, so the cross
// products in sizingGrid stay below 10^30 and fit 128 bits.
constexpr std::size_t kMaxDigits = 15;

// A plain decimal text "12.345" as 12345 with 3 decimals; nothing for anything else.
struct Decimal {
    std::uint64_t units = 0;
    int decimals = 0;
};

// A missing whole part or a trailing point is accepted: ".5" gives 5 with 1 decimal and "5." gives
// 5 with 0. Signs, blanks, exponents and a second point are refused.
std::optional<Decimal> readDecimal(std::string_view text)
{
    Decimal d;
    bool point = false;
    std::size_t digits = 0;
    for (char c : text) {
        if (c == '.' && !point) {
            point = true;
        } else if (c >= '0' && c <= '9') {
            if (++digits > kMaxDigits)
                return std::nullopt;
            d.units = d.units * 10 + static_cast<unsigned>(c - '0');
            if (point)
                ++d.decimals;
        } else {
            return std::nullopt;
        }
    }
    if (digits == 0)
        return std::nullopt;
    return d;
}

unsigned __int128 pow10(int n)
{
    unsigned __int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// n / 10^decimals written with exactly `decimals` decimals: 37, 3 -> "0.037". The
// product k·step of a grid point may pass 64 bits (15 digits of step times 10^5
// points), hence 128.
std::string decimalText(unsigned __int128 n, int decimals)
{
    std::string digits;
    // Runs once even for n = 0, so zero still gets a digit: 0 with 3 decimals becomes "0", then
    // "0000", then "0.000".
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(n % 10)));
        n /= 10;
    } while (n != 0);
    if (decimals == 0)
        return digits;
    if (digits.size() <= static_cast<std::size_t>(decimals))
        digits.insert(0, static_cast<std::size_t>(decimals) + 1 - digits.size(), '0');
    digits.insert(digits.size() - static_cast<std::size_t>(decimals), 1, '.');
    return digits;
}

}  // namespace

// kAreaLoss suits both calculations because runSizing derives it from txtQ1. The equal-temperature
// calculation writes txtt3 and txtt3p as empty texts, which leaves nothing to compare with a
// limit.
bool criterionWritten(CalculationKind calculation, std::string_view criterion)
{
    if (std::find(std::begin(kSizingCriteria), std::end(kSizingCriteria), criterion) == std::end(kSizingCriteria))
        return false;
    if (calculation == CalculationKind::CoolingPipe || criterion == kAreaLoss)
        return true;
    return criterion != field::txtt3 && criterion != field::txtt3p;
}

CriterionInfo criterionInfo(std::string_view criterion)
{
    if (criterion == kAreaLoss)
        return {"单位面积热损失", "W/m²"};
    if (const FieldInfo* f = findResultField(criterion))
        return {std::string(f->caption), std::string(f->unit)};
    return {std::string(criterion), {}};
}

common::Result<std::vector<std::string>, SizingRefusal> sizingGrid(const SizingRequest& r)
{
    if (r.layer != field::txtb1 && r.layer != field::txtb2)
        return SizingRefusal{"“" + r.layer + "”不是保温层厚度（应为 txtb1 或 txtb2）"};
    const bool limited = !(r.economic && r.criterion.empty());
    if (limited &&
        std::find(std::begin(kSizingCriteria), std::end(kSizingCriteria), r.criterion) == std::end(kSizingCriteria))
        return SizingRefusal{"“" + r.criterion +
                             "”不能作为判据（可用 txtt03、txtt3、txtt3p、txtQ_rate、txtQ_lv、q_area）"};
    if (limited && !criterionWritten(r.calculation, r.criterion))
        return SizingRefusal{"进出口温度相同的计算不计算“" + criterionInfo(r.criterion).caption + "”（" + r.criterion +
                             "），不能以它为判据"};
    if (r.economic)
        if (auto costs = readCosts(*r.economic); !costs)
            return SizingRefusal{costs.error().message};
    const auto step = readDecimal(r.step);
    if (!step || step->units == 0)
        return SizingRefusal{"步长“" + r.step + "”应为正的十进制数，如 0.001"};
    const auto max = readDecimal(r.max);
    if (!max)
        return SizingRefusal{"上限“" + r.max + "”应为十进制数，如 0.5"};
    // k·step <= max, compared exactly: k·S·10^dm <= M·10^ds.
    const unsigned __int128 lhsUnit = static_cast<unsigned __int128>(step->units) * pow10(max->decimals);
    const unsigned __int128 rhs = static_cast<unsigned __int128>(max->units) * pow10(step->decimals);
    // Step 0.02 and max 0.05 give 2·100 = 200 and 5·100 = 500, so last = 2 and the grid is 0.00,
    // 0.02, 0.04. The maximum is a point only when it is a whole multiple of the step; 0 is in
    // every grid, so the grid is never empty.
    const unsigned __int128 last = rhs / lhsUnit;
    // Must come before the narrowing casts and the reserve below, since the quotient can exceed 64
    // bits.
    if (last + 1 > kMaxGridPoints)
        return SizingRefusal{"网格点过多（超过 " + std::to_string(kMaxGridPoints) + " 个），请加大步长或减小上限"};
    std::vector<std::string> grid;
    grid.reserve(static_cast<std::size_t>(last) + 1);
    for (std::uint64_t k = 0; k <= static_cast<std::uint64_t>(last); ++k)
        grid.push_back(decimalText(static_cast<unsigned __int128>(k) * step->units, step->decimals));
    return grid;
}

double thicknessValue(const SizingPoint& point)
{
    const auto read = readDoubleText(point.thickness);
    return read ? *read : 0.0;
}

common::Result<SizingResult, SizingRefusal> runSizing(const SizingRequest& request, const SizingControl& control)
{
    auto grid = sizingGrid(request);
    if (!grid)
        return std::move(grid).error();
    const std::vector<std::string>& texts = *grid;

    const std::atomic<bool>* cancel = control.cancel;
    auto cancelled = [cancel] { return cancel && cancel->load(std::memory_order_relaxed); };
    const ProgressFn stopWhenCancelled = [&](long long, long long) { return !cancelled(); };

    SizingResult result;
    result.points.reserve(texts.size());
    std::optional<CostFigures> costs;
    if (request.economic)
        costs = readCosts(*request.economic).value();  // sizingGrid checked them
    result.costs = costs;
    const bool limited = !request.criterion.empty();
    const unsigned jobs = control.jobs == 0 ? common::defaultJobs() : control.jobs;
    // May run for several points at once: it only reads the shared request, grid and costs, and
    // changes its own copy of the inputs.
    auto evaluate = [&](const std::size_t& i) {
        SizingPoint point;
        point.thickness = texts[i];
        if (cancelled()) {
            point.fault = Fault{FaultKind::Cancelled, {}, faultMessage(FaultKind::Cancelled), {}};
            return point;
        }
        FieldTexts in = request.inputs;
        *inputText(in, request.layer) = point.thickness;
        const Outcome o = runFields(request.calculation, in, RequestOptions{stopWhenCancelled, {}, nullptr, nullptr});
        if (o.fault) {
            point.fault = o.fault;
            return point;
        }
        // Stays NaN if txtQ1 is not written; q / area is then NaN too and fails the limit
        // comparison.
        double q = std::numeric_limits<double>::quiet_NaN();
        for (const FieldWrite& w : o.writes) {
            if (w.field == request.criterion)
                point.value = w.value;
            if (w.field == field::txtQ1)
                q = w.value;
        }
        if (costs || request.criterion == kAreaLoss) {
            const auto geometry = insulationGeometry(in);
            if (geometry) {
                // kAreaLoss needs the area even without cost figures. Default figures then serve
                // only to get it, and the costs are dropped again below.
                point.costs = pointCosts(costs ? *costs : CostFigures{}, *geometry, q);
                if (request.criterion == kAreaLoss)
                    point.value = q / point.costs->area;
                if (!costs)
                    point.costs.reset();
            } else if (request.criterion == kAreaLoss) {
                point.value = std::numeric_limits<double>::quiet_NaN();
            }
        }
        return point;
    };
    // The grid points `indices` yields, in order on every core; `stop` ends the run
    // at the point just taken.
    std::size_t total = texts.size();
    auto run = [&](auto indices, auto stop) {
        common::runInOrder(
            jobs, std::max<std::size_t>(jobs * 4, 16),
            [&]() -> std::optional<std::size_t> {
                if (cancelled())
                    return std::nullopt;
                return indices();
            },
            evaluate,
            [&](const std::size_t&, SizingPoint& point) {
                // A point cut short by cancelling is not stored, while one that ended in another
                // fault is.
                if (cancelled() || (point.fault && point.fault->kind == FaultKind::Cancelled)) {
                    result.cancelled = true;
                    return false;
                }
                result.points.push_back(std::move(point));
                const SizingPoint& p = result.points.back();
                // A NaN value compares false, so it does not meet a limit. Without a criterion
                // every point free of faults qualifies.
                const bool meets = !p.fault && (!limited || p.value <= request.limit);
                // Without costs the first point that meets wins, which is the thinnest because
                // results arrive from thin to thick. With costs a NaN annual cost must be kept
                // out: once chosen it would never be replaced, as no cost compares less than NaN.
                if (!costs) {
                    if (!result.answer && meets)
                        result.answer = result.points.size() - 1;
                } else if (meets && p.costs && !std::isnan(p.costs->annual)) {
                    // The least annual cost; of equals the thinnest (the first met).
                    if (!result.answer || p.costs->annual < result.points[*result.answer].costs->annual)
                        result.answer = result.points.size() - 1;
                }
                if (control.progress)
                    control.progress(result.points.size(), total, p);
                return !stop();
            });
    };
    std::size_t next = 0;
    auto inOrder = [&]() -> std::optional<std::size_t> {
        if (next == texts.size())
            return std::nullopt;
        return next++;
    };
    if (!control.thinAfterAnswer || costs) {
        run(inOrder, [] { return false; });
    } else {
        // Thin to thick until the first point that meets the limit: every point
        // before it is known then, and none after it can change the answer.
        run(inOrder, [&] { return result.answer.has_value(); });
        // Up to here a position in result.points equals its grid index, so the answer can be used
        // as one.
        const std::size_t last = texts.size() - 1;
        if (result.answer && !result.cancelled && *result.answer < last) {
            // Rounded up so that at most kThinnedPoints follow. With answer 40 and last 500 the
            // stride is (460 + 24) / 25 = 19 and total is 41 + (460 + 18) / 19 = 66; the 25 extra
            // points are 59, 78 and so on to 496, then 500.
            const std::size_t stride = (last - *result.answer + kThinnedPoints - 1) / kThinnedPoints;
            result.thinnedAfter = result.points.size();
            result.thinnedStride = stride;
            total = result.points.size() + (last - *result.answer + stride - 1) / stride;
            // Every stride-th point after the answer, and the grid's end.
            std::size_t k = *result.answer + stride;
            // Set once the last grid index is handed out, so that index comes exactly once whether
            // the stride lands on it or passes it.
            bool end = false;
            run(
                [&]() -> std::optional<std::size_t> {
                    if (end)
                        return std::nullopt;
                    const std::size_t i = std::min(k, last);
                    end = i == last;
                    k += stride;
                    return i;
                },
                [] { return false; });
        }
    }
    // The index source also ends when cancelled, without a point reaching the check in run, so the
    // flag is read again here.
    if (cancelled())
        result.cancelled = true;
    // The points taken so far are kept, but with costs a cheaper one could still have followed.
    if (result.cancelled)
        result.answer.reset();
    return result;
}

std::string noThicknessMessage(const SizingRequest& r)
{
    // A pure cost search has no limit to quote in its message.
    if (r.economic && r.criterion.empty())
        return "在 0 至 " + r.max + " m（步长 " + r.step + " m）内没有计算得出结果的" +
               (r.layer == field::txtb1 ? "内" : "外") + "保温层厚度";
    const std::string caption = criterionInfo(r.criterion).caption;
    return "在 0 至 " + r.max + " m（步长 " + r.step + " m）内未找到使" + caption + "不超过 " +
           common::roundTripText(r.limit) + " 的" + (r.layer == field::txtb1 ? "内" : "外") + "保温层厚度";
}

}  // namespace tolvane1
