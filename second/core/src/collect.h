#pragma once
// The collecting click behind runFields (request.h), private to the core.

#include "second/calculation.h"
#include "second/report.h"

namespace second {

// Runs the click on the report's fields, mode, arrangement and client width and
// fills the rest of the report: the reads, the outcome and, unless the progress
// hook stopped the search, its counts, best point and runners-up. The outcome is
// the same bits as calculateWith's with the fast search (exchanger.h).
void collectClick(Report& r, const SearchProgress& progress);

}  // namespace second
