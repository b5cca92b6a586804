#pragma once
// Insulation sizing: the thinnest layer on a grid of thicknesses that keeps one
// result within a limit, or the economic thickness (least annual cost, a limit only
// making it thicker). Each grid thickness k·step is handed to the calculation as
// the decimal text with the step's decimals ("0.037"), exactly as if typed, so an
// answer is reproduced by typing it. The criterion compares the computed value, not
// its rounded text. Grid points are independent and run on several threads.

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "tolvane1/calculation.h"
#include "tolvane1/economic.h"

namespace tolvane1 {

enum class CalculationKind { EqualTemperature, CoolingPipe };

struct SizingRequest {
    CalculationKind calculation = CalculationKind::CoolingPipe;
    std::string layer = "txtb2";       // txtb1 or txtb2
    std::string criterion = "txtt03";  // txtt03, txtt3, txtt3p, txtQ_rate, txtQ_lv or q_area
    double limit = 0;                  // the criterion value must be at or below it
    std::string step = "0.001";        // m, a plain decimal text
    std::string max = "0.5";           // m, the grid's upper end, a plain decimal text
    FieldTexts inputs;                 // the layer's own text is replaced at each point
    // Set: the economic thickness with these costs; the criterion is then optional
    // (empty: no limit).
    std::optional<CostTexts> economic;
};

// The heat loss per square metre of outer surface, Q / A (W/m²), as a criterion.
inline constexpr std::string_view kAreaLoss = "q_area";

// The criteria a sizing may use; the second list says which of them the
// equal-temperature calculation writes (it empties the outlet-end and mean fields).
inline constexpr std::string_view kSizingCriteria[] = {"txtt03", "txtt3", "txtt3p", "txtQ_rate", "txtQ_lv", "q_area"};
bool criterionWritten(CalculationKind calculation, std::string_view criterion);

// A criterion's caption and unit ("单位面积热损失", "W/m²" for q_area); the name and
// nothing for an unknown one.
struct CriterionInfo {
    std::string caption;
    std::string unit;
};
CriterionInfo criterionInfo(std::string_view criterion);

struct SizingPoint {
    std::string thickness;            // the text handed to the calculation, e.g. "0.037"
    double value = 0;                 // the criterion's computed value (when no fault)
    std::optional<Fault> fault;       // the point's calculation stopped
    std::optional<PointCosts> costs;  // an economic sizing's costs (when no fault)
};

// The point's thickness in m, read with '.' whatever the process locale (a window's
// toolkit may have set one that writes a decimal comma).
double thicknessValue(const SizingPoint& point);

struct SizingResult {
    std::vector<SizingPoint> points;    // the grid in order, as far as it ran
    std::optional<std::size_t> answer;  // index into points
    bool cancelled = false;
    std::optional<CostFigures> costs;  // an economic sizing's cost inputs, S worked out
    // A limit search that stopped at its answer: the points from this index on are
    // every thinnedStride-th grid point after the answer (and the grid's end), for the
    // curve alone.
    std::optional<std::size_t> thinnedAfter;
    std::size_t thinnedStride = 1;
};

// A request that cannot run: an unknown layer or criterion, a criterion the chosen
// calculation does not write, a step or end that is no plain positive decimal, a
// cost input that is missing, no number or negative (the message names it).
struct SizingRefusal {
    std::string message;  // Chinese
};

// Checks the request before anything runs; the grid texts on success.
common::Result<std::vector<std::string>, SizingRefusal> sizingGrid(const SizingRequest& request);

struct SizingControl {
    unsigned jobs = 0;                          // 0: every core
    const std::atomic<bool>* cancel = nullptr;  // set from any thread to stop
    // Called on the calling thread after each grid point, in grid order.
    std::function<void(std::size_t done, std::size_t total, const SizingPoint&)> progress;
    // A limit search (not an economic one) that needs no full curve: the grid runs
    // thin to thick until the answer is certain, then every few points for the curve.
    // The answer and every point's bits are those of the full grid.
    bool thinAfterAnswer = false;
};

// Runs the whole grid (the curve of the criterion is wanted beside the answer), or
// with thinAfterAnswer the points up to the answer and fewer beyond it.
common::Result<SizingResult, SizingRefusal> runSizing(const SizingRequest& request, const SizingControl& control = {});

// "未找到满足条件的保温层厚度：…" for a run without answer.
std::string noThicknessMessage(const SizingRequest& request);

}  // namespace tolvane1
