#pragma once
// The calculation record (计算书) of a click, a batch run or a sizing: one document
// in Chinese, rendered as the HTML page, the PDF and the plain text.

#include <string>

#include "common/case_file.h"
#include "common/record_document.h"
#include "tolvane1/calculation.h"
#include "tolvane1/profile.h"
#include "tolvane1/sizing.h"

namespace tolvane1 {

struct RecordData {
    CalculationKind calculation = CalculationKind::CoolingPipe;
    FieldTexts inputs;  // as typed
    Outcome outcome;    // the writes and the fault of the calculation recorded
    CalculationDetails details;
    const ProfileStore* profile = nullptr;        // cooling: the segments
    const SizingRequest* sizing = nullptr;        // a sizing: its request …
    const SizingResult* sizingResult = nullptr;   // … and its grid
    std::string date;                             // e.g. "2026-12-16"
    common::casefile::RecordFields recordFields;  // the title block's 工程名称, 设计, 校核
    std::string caseName;                         // the case file's name for the running header; may be empty
};

// Rows of a profile table in a record: every row up to this many, beyond that the
// first and the last segment with this many less two chosen evenly between them
// (the profile CSV holds every segment).
inline constexpr std::size_t kRecordProfileRows = 42;

common::record::Document recordDocument(const RecordData& data);
// The document's HTML page.
std::string buildRecord(const RecordData& data);

}  // namespace tolvane1
