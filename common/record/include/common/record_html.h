#pragma once
// Calculation records (计算书): one self-contained HTML page, UTF-8, inline CSS and
// SVG, nothing fetched from outside, laid out for A4 paper. The programs append
// their sections between recordBegin() and recordEnd().

#include <string>
#include <string_view>
#include <vector>

#include "common/case_file.h"

namespace common::record {

// Text made safe for HTML element content and attribute values.
std::string escape(std::string_view text);

// <!DOCTYPE>, head with the style sheet, <body>, the title as <h1>, a line with
// the program, its version and the date, and the title block (工程名称, 设计, 校核,
// 日期: an empty one is a line to sign on). The case file's name, when there is one,
// goes into the head for the PDF's running header. All texts are escaped here.
// `warnings`: the page holds a warning paragraph (class "warning"), whose style rule
// is written only then.
std::string recordBegin(std::string_view title, std::string_view program, std::string_view version,
                        std::string_view date, const casefile::RecordFields& fields = {},
                        std::string_view caseName = {}, bool warnings = false);
std::string recordEnd();

// The local date and time a record is made, "2026-12-16 14:05".
std::string localDateText();

// <h2>…</h2>
std::string heading(std::string_view text);
// <p>…</p>; with a class, <p class="…">.
std::string paragraph(std::string_view text, std::string_view cssClass = {});

// A text that is a number alone as a record writes it ("0.073", "4.78×10⁻⁷") or
// the dash standing for one: set right in a table.
bool isNumberText(std::string_view text);

// A table with a header row; cells are escaped. `id` (optional) names the table so
// that tests and readers can find it; a cell of a column marked in `numeric` that
// holds a number is set right (class "num").
std::string table(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows,
                  std::string_view id = {}, const std::vector<bool>& numeric = {});

// A two-column list of name and value rows (inputs, properties, results); a value
// that is a number is set right.
std::string keyValueTable(const std::vector<std::pair<std::string, std::string>>& rows, std::string_view id = {});

struct Series {
    std::string name;    // legend text
    std::string colour;  // CSS colour, e.g. "#c0392b"
    std::vector<double> x, y;
};

struct Chart {
    std::string xLabel, yLabel;
    std::vector<Series> series;
    // A horizontal line across the plot (a limit), drawn when hasLimit.
    bool hasLimit = false;
    double limit = 0;
    std::string limitLabel;
    int width = 640, height = 300;  // px in the page
};

// An inline <svg> line chart: axes with ticks, one polyline a series, legend.
// Non-finite points are left out.
std::string lineChart(const Chart& chart);

}  // namespace common::record
