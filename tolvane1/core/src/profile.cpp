/*
 * Formats march rows as headings, cells and CSV, and stores them within a fixed number of kept
 * rows. Column numbers tie the parts together: text and numeric access use the same order as the
 * column table, so a change to one needs the other two changed. The store thins itself as rows
 * arrive but holds the newest row separately, so readers going through size and at still end on
 * the true last segment.
 */
#include "tolvane1/profile.h"

#include <type_traits>

#include "common/csv.h"
#include "common/round_trip.h"

namespace tolvane1 {

std::string profileHeading(const ProfileColumn& column)
{
    std::string text(column.caption);
    text += ' ';
    text += column.symbol;
    if (!column.unit.empty()) {
        text += "（";
        text += column.unit;
        text += "）";
    }
    return text;
}

std::string profileCell(const SegmentRow& r, std::size_t column)
{
    // Each figure as its own type: a float's shortest text is not its double's.
    using common::roundTripText;
    switch (column) {
    case 0: return std::to_string(r.k);
    case 1: return roundTripText(r.x);
    case 2: return roundTripText(r.ts);
    case 3: return roundTripText(r.t1c);
    case 4: return roundTripText(r.t2);
    case 5: return roundTripText(r.t3);
    case 6: return roundTripText(r.lambda1m);
    case 7: return roundTripText(r.lambda2m);
    case 8: return roundTripText(r.K);
    case 9: return roundTripText(r.tEnd);
    case 10: return roundTripText(r.qSeg);
    default: return roundTripText(r.qSum);
    }
}

std::array<std::string, 12> profileCells(const SegmentRow& r)
{
    std::array<std::string, 12> cells;
    for (std::size_t i = 0; i < cells.size(); ++i)
        cells[i] = profileCell(r, i);
    return cells;
}

double profileValue(const SegmentRow& r, std::size_t column)
{
    switch (column) {
    case 0: return static_cast<double>(r.k);
    case 1: return r.x;
    case 2: return r.ts;
    case 3: return r.t1c;
    case 4: return r.t2;
    case 5: return r.t3;
    case 6: return r.lambda1m;
    case 7: return r.lambda2m;
    case 8: return r.K;
    case 9: return r.tEnd;
    case 10: return r.qSeg;
    default: return r.qSum;
    }
}

std::string profileCsvHeader()
{
    std::vector<std::string> header;
    for (const ProfileColumn& c : kProfileColumns)
        header.push_back(profileHeading(c));
    // The three bytes are the UTF-8 byte order mark, by which spreadsheet programs recognise the
    // encoding of the Chinese headings.
    return "\xEF\xBB\xBF" + common::csv::formatRecord(header);
}

std::string profileCsvRecord(const SegmentRow& row)
{
    const auto texts = profileCells(row);
    return common::csv::formatRecord(std::vector<std::string>(texts.begin(), texts.end()));
}

template <class Rows>
std::string profileCsv(const Rows& rows)
{
    std::string out = profileCsvHeader();
    auto emit = [&](const SegmentRow& row) { out += profileCsvRecord(row); };
    if constexpr (std::is_same_v<Rows, ProfileStore>) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            emit(rows.at(i));
    } else {
        for (const SegmentRow& row : rows)
            emit(row);
    }
    return out;
}

// The template body is visible only here, so other sources can link just these two instantiations.
template std::string profileCsv(const ProfileStore&);
template std::string profileCsv(const std::vector<SegmentRow>&);

// With a capacity of 0, the size would never equal it again after the first push, and thinning
// would stop.
ProfileStore::ProfileStore(std::size_t capacity) : capacity_(capacity < 2 ? 2 : capacity) {}

void ProfileStore::add(const SegmentRow& row)
{
    ++total_;
    last_ = row;
    // Kept rows satisfy k = 1 + m·stride, given k rising by one from 1. With capacity 4, rows 1,
    // 2, 3, 4 become 1, 3 when 5 arrives, and 5 is then added.
    if ((row.k - 1) % stride_ != 0)
        return;
    if (rows_.size() == capacity_) {
        // Keep every other kept row: k = 1, 1 + 2·stride, …
        std::size_t kept = 0;
        for (std::size_t i = 0; i < rows_.size(); i += 2)
            rows_[kept++] = rows_[i];
        rows_.resize(kept);
        stride_ *= 2;
        // The doubled stride may exclude the row that caused the thinning, as k = 4 does with
        // capacity 3.
        if ((row.k - 1) % stride_ != 0)
            return;
    }
    rows_.push_back(row);
}

void ProfileStore::clear()
{
    rows_.clear();
    rows_.shrink_to_fit();
    total_ = 0;
    stride_ = 1;
}

std::size_t ProfileStore::size() const
{
    // clear leaves last_ as it was, so the count decides whether it is valid.
    if (total_ == 0)
        return 0;
    // Adds one for the newest row when the stride skipped it; at then returns last_ for that
    // index.
    return rows_.size() + ((rows_.empty() || rows_.back().k != last_.k) ? 1 : 0);
}

const SegmentRow& ProfileStore::at(std::size_t i) const { return i < rows_.size() ? rows_[i] : last_; }

std::size_t ProfileStore::bytes() const { return rows_.capacity() * sizeof(SegmentRow) + sizeof(*this); }

}  // namespace tolvane1
