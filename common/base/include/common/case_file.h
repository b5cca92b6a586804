#pragma once
// Case files: the input texts of one calculation, kept so that it can be opened
// and run again. UTF-8 text; the first line is the program's marker (e.g.
// "# Tolvane1 case 1"), then one NAME=TEXT line per input, as the batch tools take
// their arguments. A text runs from just after the first '=' to the end of its line
// and is kept byte for byte, blanks included. Lines end with LF (CRLF is read too);
// blank lines are passed over.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace common::casefile {

struct Entry {
    std::string name;
    std::string text;
    std::size_t line = 0;  // where parse() found it, from 1; unused by format()
};

struct ReadError {
    std::size_t line = 0;  // from 1
    std::string message;   // Chinese, without the line number
};

// Reads a whole file. Errors, each with its line: a first line that is not the
// marker, a line without '=', a name that is not in `names`, a name given twice,
// bytes that are not UTF-8, a carriage return inside a text. Entries come in file
// order; names the file leaves out are simply absent.
Result<std::vector<Entry>, ReadError> parse(std::string_view content, std::string_view marker,
                                            const std::vector<std::string_view>& names);

// "第 N 行：MESSAGE", as a window shows a read error.
std::string describe(const ReadError& error);

// Whether a text can be stored: valid UTF-8 without CR or LF.
bool storable(std::string_view text);

// The file for these entries, marker line first, every line ended by LF.
// Precondition: every text is storable() (a caller checks and says which is not).
std::string format(std::string_view marker, const std::vector<Entry>& entries);

// The record's title block as a case keeps it: 工程名称, 设计, 校核, on the optional
// lines record.project=, record.designer=, record.checker= (texts byte for byte).
struct RecordFields {
    std::string project, designer, checker;
    bool empty() const { return project.empty() && designer.empty() && checker.empty(); }
    bool operator==(const RecordFields&) const = default;
};
inline constexpr std::string_view kRecordFieldNames[] = {"record.project", "record.designer", "record.checker"};

// A title-block text holds at most this many characters (code points): a longer
// one is refused where it comes in, never cut.
inline constexpr std::size_t kRecordFieldMaxCharacters = 200;
// The characters of a UTF-8 text (a malformed byte counts as one).
std::size_t characterCount(std::string_view text);

// The text a record.* name stands for; nullptr for any other name.
std::string* recordField(RecordFields& fields, std::string_view name);
const std::string* recordField(const RecordFields& fields, std::string_view name);
// Appends a line for each field that is set, in the order above.
void appendRecordEntries(std::vector<Entry>& entries, const RecordFields& fields);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates).
bool validUtf8(std::string_view text);

}  // namespace common::casefile
