#pragma once
// The calculation record (计算书) of a click, a batch run or a sizing: one
// self-contained HTML page in Chinese, for printing on A4 or turning into PDF.

#include <string>

#include "tolvane1/calculation.h"
#include "tolvane1/profile.h"
#include "tolvane1/sizing.h"

namespace tolvane1 {

struct RecordData {
    CalculationKind calculation = CalculationKind::CoolingPipe;
    InputTexts inputs;             // as typed
    Outcome outcome;               // the writes and the fault of the calculation recorded
    CalculationDetails details;
    const ProfileStore* profile = nullptr;     // cooling: the segments
    const SizingRequest* sizing = nullptr;     // a sizing: its request …
    const SizingResult* sizingResult = nullptr;  // … and its grid
    std::string date;              // e.g. "2026-12-16"
};

// Rows of a profile table in a record: every row up to this many, beyond that an even
// selection plus the first and the last.
inline constexpr std::size_t kRecordProfileRows = 400;

std::string buildRecord(const RecordData& data);


}  // namespace tolvane1
