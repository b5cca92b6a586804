#pragma once
// A case of the exchanger designer as a file: the 26 edit texts, the mode item
// and the checked arrangement button. UTF-8, first line "# second case 1", then
// NAME=TEXT lines named as the batch tool's arguments (field numbers, mode=,
// arrangement=); texts are kept byte for byte. Suggested suffix ".scase".

#include <string>
#include <string_view>

#include "common/case_file.h"
#include "common/result.h"
#include "second/calculation.h"

namespace second {

inline constexpr std::string_view kCaseMarker = "# second case 1";
inline constexpr std::string_view kCaseSuffix = ".scase";

struct Case {
    FieldTexts fields;  // a field the file leaves out is empty
    Mode mode = Mode::Design;
    Arrangement arrangement = Arrangement::Aligned;
    common::casefile::RecordFields record;  // the record's title block (record.* lines)
};

// Errors carry their line: a bad marker, an unknown name, a name given twice, a
// mode other than 设计/校核/none, an arrangement other than 1016/1017/none.
common::Result<Case, common::casefile::ReadError> readCase(std::string_view content);

// The file: every one of the 26 fields in number order, then mode and arrangement,
// then the record.* lines that are set.
// A text that cannot be stored (not UTF-8, or holding a line break) is named in
// the error: {field number, message}.
struct CaseWriteError {
    int id;
    std::string message;
};
common::Result<std::string, CaseWriteError> writeCase(const Case& c);

}  // namespace second
