/*
 * Maps a sweep table onto calculation requests and lays out its output rows. SweepColumns::read
 * checks the header once; then, for a table row, calculation picks the kind from the mode cell,
 * request joins the fixed settings with the other cells, and row appends the results. outputHeader
 * and row must keep the same column order: the table's own columns, fixed settings, result fields,
 * error. Cells are indexed by header position without a length check, so a row must have as many
 * cells as the header.
 */
#include "tolvane1/sweep.h"

#include <algorithm>
#include <optional>

#include "tolvane1/fields.h"

namespace tolvane1 {

common::Result<SweepColumns, SweepHeaderError> SweepColumns::read(std::vector<std::string> header,
                                                                  std::vector<FieldSetting> fixed, bool refuseRepeated)
{
    using Kind = SweepHeaderError::Kind;
    std::optional<std::size_t> mode;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string& name = header[i];
        const auto before = header.begin() + std::ptrdiff_t(i);
        // Only the columns before this one are searched, so the error comes at the second
        // occurrence. Where repeats are allowed, request passes both cells on and readFields keeps
        // the later one.
        if (refuseRepeated && std::find(header.begin(), before, name) != before)
            return SweepHeaderError{Kind::Repeated, name};
        if (name == kSweepModeColumn) {
            mode = i;
            continue;
        }
        if (!findInputField(name))
            return SweepHeaderError{Kind::NotAnInput, name};
        if (std::any_of(fixed.begin(), fixed.end(), [&](const FieldSetting& s) { return s.first == name; }))
            return SweepHeaderError{Kind::AlsoFixed, name};
    }
    if (!mode)
        return SweepHeaderError{Kind::NoModeColumn, {}};
    SweepColumns columns;
    columns.header_ = std::move(header);
    columns.modeColumn_ = *mode;
    columns.fixed_ = std::move(fixed);
    return columns;
}

common::Result<CalculationKind, SweepModeError> SweepColumns::calculation(const std::vector<std::string>& fields) const
{
    const std::string& word = fields[modeColumn_];
    if (const auto kind = calculationFromName(word))
        return *kind;
    return SweepModeError{word};
}

std::vector<std::string> SweepColumns::outputHeader() const
{
    std::vector<std::string> names = header_;
    for (const FieldSetting& s : fixed_)
        names.push_back(s.first);
    for (const FieldInfo& f : kResultFields)
        names.emplace_back(f.name);
    names.emplace_back(kSweepErrorColumn);
    return names;
}

Request SweepColumns::request(const std::vector<std::string>& fields, CalculationKind kind) const
{
    // read refused names that are both fixed and a column, so the order of the two groups does not
    // decide a value.
    Request request{kind, fixed_, {}};
    for (std::size_t i = 0; i < header_.size(); ++i)
        if (i != modeColumn_)
            request.fields.emplace_back(header_[i], fields[i]);
    return request;
}

std::vector<std::string> SweepColumns::row(const std::vector<std::string>& fields,
                                           const std::vector<FieldWrite>& writes, std::string error) const
{
    std::vector<std::string> row = fields;
    for (const FieldSetting& s : fixed_)
        row.push_back(s.second);
    // A fresh window: a result keeps the empty text unless the case wrote it.
    const std::size_t first = row.size();
    row.resize(first + kResultFields.size());
    for (const FieldWrite& w : writes) {
        const auto at = std::find_if(kResultFields.begin(), kResultFields.end(),
                                     [&](const FieldInfo& f) { return f.name == w.field; });
        // With 4 cells and 2 fixed settings, first is 6 and the third result field lands at 8. A
        // write to a field outside kResultFields is ignored.
        if (at != kResultFields.end())
            row[first + std::size_t(at - kResultFields.begin())] = w.text;
    }
    row.push_back(std::move(error));
    return row;
}

}  // namespace tolvane1
