#pragma once
// The profile along the pipe: the cooling-pipe calculation's segments as rows, their
// column headings, their export text, and a store that keeps a long run's rows within
// a fixed memory bound by thinning them evenly.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tolvane1/calculation.h"

namespace tolvane1 {

struct ProfileColumn {
    std::string_view caption;  // "外表面温度"
    std::string_view symbol;   // "t3"
    std::string_view unit;     // "℃"; empty for the segment number
};

// k, x, t_s, t1c, t2, t3, λ1m, λ2m, K, t_end, q_seg, q_sum
inline constexpr std::array<ProfileColumn, 12> kProfileColumns = {{
    {"分段序号", "k", ""},
    {"分段末端位置", "x", "m"},
    {"分段起点空气温度", "t_s", "℃"},
    {"内保温层内壁温度", "t1c", "℃"},
    {"内外保温层分界面温度", "t2", "℃"},
    {"外表面温度", "t3", "℃"},
    {"内保温层平均导热系数", "λ1m", "W/(m·K)"},
    {"外保温层平均导热系数", "λ2m", "W/(m·K)"},
    {"分段总传热系数", "K", "W/(m·K)"},
    {"分段末端空气温度", "t_end", "℃"},
    {"分段散热量（推算）", "q_seg", "W"},
    {"累计散热量（推算）", "q_sum", "W"},
}};

// The four temperatures the profile charts draw along the pipe, in the window and
// in the record alike.
struct ProfileChartLine {
    std::string_view name;    // legend text, "外表面 t3"
    std::string_view colour;  // "#1e8449"
    std::size_t column;       // in kProfileColumns
};

inline constexpr std::array<ProfileChartLine, 4> kProfileChartLines = {{
    {"空气 t_s", "#c0392b", 2},
    {"内壁 t1c", "#d35400", 3},
    {"分界面 t2", "#2471a3", 4},
    {"外表面 t3", "#1e8449", 5},
}};

// "外表面温度 t3（℃）"; "分段序号 k" for a column without unit.
std::string profileHeading(const ProfileColumn& column);

// A row's twelve cells as the shortest texts that read back to the same bits; one
// cell, column 0..11 (a table view asks for one at a time).
std::array<std::string, 12> profileCells(const SegmentRow& row);
std::string profileCell(const SegmentRow& row, std::size_t column);

// The row's value in column i (0..11), as a double.
double profileValue(const SegmentRow& row, std::size_t column);

// The CSV text of a table, written piece by piece: the UTF-8 byte-order mark with the
// headings, then one record per row (ended by LF).
std::string profileCsvHeader();
std::string profileCsvRecord(const SegmentRow& row);

// The whole table as CSV: a UTF-8 byte-order mark, the headings, one record per row.
template <class Rows>
std::string profileCsv(const Rows& rows);

// Keeps the rows of a run, at most `capacity` of them (the last row is kept on top):
// while the run fits, every row; beyond that every stride-th row (k = 1, 1 + stride,
// …), the stride doubling each time the rows would exceed the capacity. The default
// capacity, 2^19 rows of 64 bytes, keeps the store at 32 MB for any length.
class ProfileStore {
public:
    static constexpr std::size_t kDefaultCapacity = std::size_t(1) << 19;
    explicit ProfileStore(std::size_t capacity = kDefaultCapacity);

    void add(const SegmentRow& row);
    void clear();

    std::size_t size() const;                      // rows kept, the last one included
    const SegmentRow& at(std::size_t i) const;     // in segment order
    long long segments() const { return total_; }  // rows offered
    long long stride() const { return stride_; }
    bool thinned() const { return stride_ > 1; }
    std::size_t bytes() const;  // memory held by the rows

private:
    std::size_t capacity_;
    std::vector<SegmentRow> rows_;
    SegmentRow last_{};
    long long total_ = 0;
    long long stride_ = 1;
};

}  // namespace tolvane1
