#pragma once
// The one entry of the pipe calculator for every front (window, batch tool, server,
// fuzz targets): a request names the calculation and gives its fields as NAME → TEXT
// pairs; the options carry the budget and the collectors. The outcome is the ordered
// field writes and the fault that stopped the calculation, if any; what the
// collectors asked for is handed to them as the calculation runs.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/result.h"
#include "tolvane1/calculation.h"
#include "tolvane1/sizing.h"

namespace tolvane1 {

using FieldSetting = std::pair<std::string, std::string>;  // input field name, text

struct RequestOptions {
    // Called after each 0.5 m segment of the cooling-pipe calculation; returning false
    // stops it with FaultKind::Cancelled. A deadline or a cancel button sits here.
    ProgressFn progress;
    SegmentFn segment;                      // each profile row as it completes (cooling)
    MarchStatistics* stats = nullptr;       // the work of the marches
    CalculationDetails* details = nullptr;  // what a record tells beside the results
};

struct Request {
    CalculationKind kind = CalculationKind::CoolingPipe;
    // A field not named holds the empty text, as in a freshly opened window; a name
    // given again overrides its earlier text, as typing into the field again does.
    std::vector<FieldSetting> fields;
    RequestOptions options;
};

// A name in a request that is none of the eleven input fields.
struct UnknownField {
    std::string name;
};

// The texts of the named fields; the first unknown name otherwise.
common::Result<FieldTexts, UnknownField> readFields(const std::vector<FieldSetting>& settings);

common::Result<Outcome, UnknownField> runRequest(const Request& request);

// The calculation on texts already in their fields (the window holds them so); every
// other way of running a calculation comes through here.
Outcome runFields(CalculationKind kind, const FieldTexts& in, const RequestOptions& options = {});

// "equal" and "cooling"; nothing for any other word.
std::optional<CalculationKind> calculationFromName(std::string_view word);

}  // namespace tolvane1
