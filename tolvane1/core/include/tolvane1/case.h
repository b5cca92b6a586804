#pragma once
// Case files (算例): the eleven input texts, kept byte for byte. UTF-8 text, the
// marker line "# Tolvane1 case 1", then one NAME=TEXT line per input, as the batch
// tool takes its arguments. Results are not kept: they are computed again.

#include <string>
#include <string_view>
#include <variant>

#include "common/case_file.h"
#include "tolvane1/calculation.h"

namespace tolvane1 {

inline constexpr std::string_view kCaseMarker = "# Tolvane1 case 1";
inline constexpr std::string_view kCaseSuffix = ".t1case";

// Inputs the file leaves out hold the empty text. Errors name their line. The
// optional record.* lines (the record's title block) go to *record when given.
std::variant<InputTexts, common::casefile::ReadError> readCase(std::string_view content,
                                                               common::casefile::RecordFields* record = nullptr);

// Applies the file's entries over `base` (for the batch tool's --case with later
// NAME=TEXT): only the names the file gives change, in *record too.
std::variant<InputTexts, common::casefile::ReadError> readCaseOver(std::string_view content, InputTexts base,
                                                                   common::casefile::RecordFields* record = nullptr);

// The file for these inputs; the name of the first input whose text cannot be stored
// (a line break, invalid UTF-8) instead.
struct UnstorableText {
    std::string field;
};
// The record.* lines follow the inputs, each only when it is set.
std::variant<std::string, UnstorableText> writeCase(const InputTexts& in,
                                                    const common::casefile::RecordFields& record = {});

}  // namespace tolvane1
