#pragma once
// The one entry of the exchanger designer for every front (dialog, batch tool,
// server, fuzz targets): a request gives the edit fields as NAME → TEXT pairs (the
// control number written in decimal, "1001"), the mode item, the tube arrangement
// and the client width; the options say what to collect beside the click's writes.
// The outcome is the click's writes, its warning and drawing, and what was collected.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/result.h"
#include "second/calculation.h"
#include "second/outcome.h"

namespace second {

inline constexpr int kDefaultClientWidth = 726;  // the dialog's client area, px
inline constexpr int kMaxClientWidth = 1000000;

using FieldSetting = std::pair<std::string, std::string>;  // "1001", text

struct RequestOptions {
    // Collect how each field was read, the search's counts, the best point and the
    // runners-up (for a record or the runners-up list); the writes are the same bits
    // either way.
    bool collect = false;
    // Asked once per outer row of the search; returning false stops the click,
    // whose outcome is then `stopped` (outcome.h). Initialized, so that options
    // may name only what they set ({.collect = true}).
    SearchProgress progress = {};
};

struct Request {
    // A field not named is empty; a name given again overrides its earlier text.
    std::vector<FieldSetting> fields;
    Mode mode = Mode::Design;
    Arrangement arrangement = Arrangement::Aligned;
    int clientWidth = kDefaultClientWidth;
    RequestOptions options;
};

// A name among the fields that is no edit field of the dialog.
struct UnknownField {
    std::string name;
};

// The edit field a name stands for: plain decimal digits, no sign, no leading zero,
// the number of an edit field.
std::optional<int> editFieldNumber(std::string_view name);

common::Result<FieldTexts, UnknownField> readFields(const std::vector<FieldSetting>& fields);

// The click on the named fields, run by runFields once the names are read.
common::Result<Outcome, UnknownField> runRequest(const Request& request);

// One click of "计算" on texts already in their fields (the dialog holds them so);
// clientWidth is Rx, the client area's width in pixels. Every other way of running
// a click comes through here. Without options.collect, or when the progress hook
// stopped the click, only the writes, how the click ended and its own inputs are
// filled; a collecting click that was stopped has its reads too, nothing of the
// search. The writes are the same bits with and without collect, and with or
// without a progress hook that never stops the click.
Outcome runFields(const FieldTexts& fields, Mode mode, Arrangement arrangement, int clientWidth,
                  const RequestOptions& options = {});

}  // namespace second
