#pragma once
// The collecting click behind runFields (request.h), private to the core.

#include "second/calculation.h"
#include "second/outcome.h"

namespace second {

// Runs the click and gathers, beside its writes and drawing, the reads and, unless
// the progress hook stopped the search, its counts, best point and runners-up; the
// click's own inputs are left for the caller to fill. The writes and drawing are
// the same bits as calculateWith's with the fast search (exchanger.h).
Outcome collectClick(const FieldTexts& fields, Mode mode, Arrangement arrangement, int clientWidth,
                     const SearchProgress& progress);

}  // namespace second
