#pragma once
// Case files (算例): the eleven input texts, kept byte for byte. UTF-8 text, the
// marker line "# Tolvane1 case 1", then one NAME=TEXT line per input, as the batch
// tool takes its arguments. Results are not kept: they are computed again.

#include <string>
#include <string_view>

#include "common/case_file.h"
#include "common/result.h"
#include "tolvane1/calculation.h"
#include "tolvane1/economic.h"

namespace tolvane1 {

inline constexpr std::string_view kCaseMarker = "# Tolvane1 case 1";
inline constexpr std::string_view kCaseSuffix = ".t1case";

// What a case file keeps: the input texts, the record's title block (the optional
// record.* lines) and the economic thickness's cost inputs (the optional cost.* lines).
struct Case {
    FieldTexts fields;
    common::casefile::RecordFields record;
    CostTexts cost = {};  // a case without cost.* lines has none
};

// Inputs the file leaves out hold the empty text, as do record texts. Errors name
// their line.
common::Result<Case, common::casefile::ReadError> readCase(std::string_view content);

// Applies the file's entries over `base` (for the batch tool's --case with later
// NAME=TEXT): only the names the file gives change, record texts too.
common::Result<Case, common::casefile::ReadError> readCaseOver(std::string_view content, Case base);

// A text that cannot be stored (a line break, invalid UTF-8): the first such field's
// name and the message the window shows, e.g. "“管道的长度”的文本含有换行或无效字符，
// 不能保存。" (the caption for an input field, the name for a record text).
struct CaseWriteError {
    std::string field;
    std::string message;
};

// The file for this case; the record.* lines follow the inputs, then the cost.*
// lines, each only when it is set.
common::Result<std::string, CaseWriteError> writeCase(const Case& c);

}  // namespace tolvane1
