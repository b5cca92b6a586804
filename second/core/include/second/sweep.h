#pragma once
// A sweep's rules for the exchanger designer, the same for every front that runs one
// (the batch tool, the server): which header columns a sweep may have and what they
// mean, the mode and arrangement words of each case, the output's columns, the
// request of one case and its output row. An error names its kind and the name or
// word concerned; each front words it in its own language.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "second/calculation.h"
#include "second/outcome.h"
#include "second/request.h"

namespace second {

inline constexpr std::string_view kSweepModeColumn = "mode";
inline constexpr std::string_view kSweepArrangementColumn = "arrangement";
inline constexpr std::string_view kSweepWarningColumn = "warning";
inline constexpr std::string_view kNoSolutionWarning = "no-solution";

// What makes a sweep's header unusable.
struct SweepHeaderError {
    enum class Kind {
        Repeated,    // `name` is a column more than once
        NotAnInput,  // `name` is neither mode, arrangement nor an edit field
        AlsoFixed    // `name` is a column and a setting fixed for every case
    };
    Kind kind;
    std::string name;
};

// A case's mode or arrangement that is none of its words.
struct SweepWordError {
    enum class Kind { Mode, Arrangement };
    Kind kind;
    std::string word;
};

// The columns of one sweep: its header, what each column is, and the settings fixed
// for every case (field numbers, mode, arrangement).
class SweepColumns {
public:
    // Reads `header` column by column, the first fault ending the reading: a repeated
    // name (only with `refuseRepeated`; a front may have refused repeats before), a
    // name that is neither mode, arrangement nor an edit field, one also among `fixed`.
    static common::Result<SweepColumns, SweepHeaderError> read(std::vector<std::string> header,
                                                               std::vector<FieldSetting> fixed, bool refuseRepeated);

    // The first mode or arrangement column of a case, in header order, that is none
    // of its words (`fields` as many as the header's columns).
    common::Result<void, SweepWordError> check(const std::vector<std::string>& fields) const;

    // The header's columns, the fixed settings' names, the fields a click can write
    // and the warning column.
    std::vector<std::string> outputHeader() const;

    // The request of a checked case: `base` (the fields, mode, arrangement and width
    // every case starts from), its columns over it.
    Request request(const Request& base, const std::vector<std::string>& fields) const;

    // The output row of a case: its fields, the fixed settings' texts, the written
    // fields among `writes` (a field's last write; empty where none), and `warning`.
    std::vector<std::string> row(const std::vector<std::string>& fields, const std::vector<FieldWrite>& writes,
                                 std::string warning) const;

private:
    SweepColumns() = default;
    std::vector<std::string> header_;
    std::vector<std::optional<int>> columnField_;  // the edit field of each column; none for mode, arrangement
    std::vector<FieldSetting> fixed_;
};

// The warning column of a case that ran: `stopText` for a stopped click, no-solution,
// or empty.
std::string sweepWarning(const Outcome& outcome, std::string_view stopText);

}  // namespace second
