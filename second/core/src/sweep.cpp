/*
 * Maps the columns of a table to calculation requests and lays out the result rows. read checks
 * the header once and builds the columns; check then tests a row's words, request turns the row
 * into a Request, and row puts inputs and results side by side under outputHeader. The per-row
 * methods index the fields by header position, so a row must have as many fields as the header.
 */
#include "second/sweep.h"

#include <algorithm>

#include "second/fields.h"

namespace second {

common::Result<SweepColumns, SweepHeaderError> SweepColumns::read(std::vector<std::string> header,
                                                                  std::vector<FieldSetting> fixed, bool refuseRepeated)
{
    using Kind = SweepHeaderError::Kind;
    SweepColumns columns;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string& name = header[i];
        const auto before = header.begin() + std::ptrdiff_t(i);
        // Searches just the names before this one, so the second occurrence is the one reported.
        if (refuseRepeated && std::find(header.begin(), before, name) != before)
            return SweepHeaderError{Kind::Repeated, name};
        const std::optional<int> id = editFieldNumber(name);
        if (!id && name != kSweepModeColumn && name != kSweepArrangementColumn)
            return SweepHeaderError{Kind::NotAnInput, name};
        if (std::any_of(fixed.begin(), fixed.end(), [&](const FieldSetting& s) { return s.first == name; }))
            return SweepHeaderError{Kind::AlsoFixed, name};
        // Stays parallel to header_. An empty entry marks a mode or arrangement column, since
        // other names were refused above.
        columns.columnField_.push_back(id);
    }
    // Moved after the loop, which still refers to both lists.
    columns.header_ = std::move(header);
    columns.fixed_ = std::move(fixed);
    return columns;
}

common::Result<void, SweepWordError> SweepColumns::check(const std::vector<std::string>& fields) const
{
    for (std::size_t i = 0; i < header_.size(); ++i) {
        if (columnField_[i])
            continue;  // a field's text is taken as it is
        if (header_[i] == kSweepModeColumn) {
            if (!modeFromWord(fields[i]))
                return SweepWordError{SweepWordError::Kind::Mode, fields[i]};
        } else if (!arrangementFromWord(fields[i])) {
            return SweepWordError{SweepWordError::Kind::Arrangement, fields[i]};
        }
    }
    return {};
}

std::vector<std::string> SweepColumns::outputHeader() const
{
    std::vector<std::string> names = header_;
    for (const FieldSetting& s : fixed_)
        names.push_back(s.first);
    // Input columns, fixed fields, result fields, warning: row must keep this same order.
    for (int id : fieldsWritten())
        names.push_back(std::to_string(id));
    names.emplace_back(kSweepWarningColumn);
    return names;
}

Request SweepColumns::request(const Request& base, const std::vector<std::string>& fields) const
{
    Request request = base;
    for (std::size_t i = 0; i < header_.size(); ++i) {
        // Column texts go behind the base fields, and for a repeated field the last one counts. An
        // unreadable mode or arrangement word keeps the base's choice here, so check is what
        // reports it.
        if (columnField_[i])
            request.fields.emplace_back(header_[i], fields[i]);
        else if (header_[i] == kSweepModeColumn)
            request.mode = modeFromWord(fields[i]).value_or(request.mode);
        else
            request.arrangement = arrangementFromWord(fields[i]).value_or(request.arrangement);
    }
    return request;
}

std::vector<std::string> SweepColumns::row(const std::vector<std::string>& fields,
                                           const std::vector<FieldWrite>& writes, std::string warning) const
{
    std::vector<std::string> row = fields;
    for (const FieldSetting& s : fixed_)
        row.push_back(s.second);
    const auto written = fieldsWritten();
    // Result cells start after the inputs and fixed texts. With 3 columns and 1 fixed field first
    // is 4, so the second result field lands at index 5. Results not written stay empty, and
    // writes to other fields are skipped.
    const std::size_t first = row.size();
    row.resize(first + written.size());
    for (const FieldWrite& w : writes) {
        const auto at = std::find(written.begin(), written.end(), w.id);
        if (at != written.end())
            row[first + std::size_t(at - written.begin())] = w.text;
    }
    row.push_back(std::move(warning));
    return row;
}

std::string sweepWarning(const Outcome& outcome, std::string_view stopText)
{
    // A stop takes precedence over a missing solution, and a normal result gives an empty warning.
    if (outcome.stopped)
        return std::string(stopText);
    return std::string(outcome.noSolution ? kNoSolutionWarning : std::string_view());
}

}  // namespace second
