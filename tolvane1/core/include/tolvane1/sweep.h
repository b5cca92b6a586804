#pragma once
// A sweep's rules for the pipe calculator, the same for every front that runs one
// (the batch tool, the server): which header columns a sweep may have and what they
// mean, the mode word of each case, the output's columns, the request of one case and
// its output row. An error names its kind and the name or word concerned; each front
// words it in its own language.

#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"
#include "tolvane1/calculation.h"
#include "tolvane1/request.h"

namespace tolvane1 {

inline constexpr std::string_view kSweepModeColumn = "mode";
inline constexpr std::string_view kSweepErrorColumn = "error";

// What makes a sweep's header unusable.
struct SweepHeaderError {
    enum class Kind {
        Repeated,     // `name` is a column more than once
        NotAnInput,   // `name` is neither the mode column nor an input field
        AlsoFixed,    // `name` is a column and a setting fixed for every case
        NoModeColumn  // `name` empty
    };
    Kind kind;
    std::string name;
};

// A case's mode that is no calculation ("equal", "cooling").
struct SweepModeError {
    std::string word;
};

// The columns of one sweep: its header, the mode column among them, and the input
// settings fixed for every case.
class SweepColumns {
public:
    // Reads `header` column by column, the first fault ending the reading: a repeated
    // name (only with `refuseRepeated`; a front may have refused repeats before), a
    // name that is neither mode nor an input field, one also among `fixed`; then a
    // header without a mode column. `fixed` name input fields, each once.
    static common::Result<SweepColumns, SweepHeaderError> read(std::vector<std::string> header,
                                                               std::vector<FieldSetting> fixed, bool refuseRepeated);

    // The calculation of a case (`fields` as many as the header's columns).
    common::Result<CalculationKind, SweepModeError> calculation(const std::vector<std::string>& fields) const;

    // The header's columns, the fixed settings' names, the fifteen result fields and
    // the error column.
    std::vector<std::string> outputHeader() const;

    // The request of a case: the fixed settings, then the case's columns (no options).
    Request request(const std::vector<std::string>& fields, CalculationKind kind) const;

    // The output row of a case: its fields, the fixed settings' texts, the results
    // among `writes` (a field's last write; empty where none), and `error`.
    std::vector<std::string> row(const std::vector<std::string>& fields, const std::vector<FieldWrite>& writes,
                                 std::string error) const;

private:
    SweepColumns() = default;
    std::vector<std::string> header_;
    std::size_t modeColumn_ = 0;
    std::vector<FieldSetting> fixed_;
};

}  // namespace tolvane1
