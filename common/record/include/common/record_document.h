#pragma once
// A calculation record (计算书) as one document, built once from a calculation
// without Qt and then rendered: as the HTML page (common/record_html.h writes its
// pieces), as the PDF laid out page by page (common/record_pdf.h) and as plain text
// for a terminal or a mail. The document is a list of blocks; each block says
// whether it may run over a page break and whether it keeps with the next.

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "common/case_file.h"
#include "common/record_html.h"

namespace common::record {

// What a table column holds: the caption of a quantity, the name a batch user
// types (the HTML page keeps these for them; the PDF and the text leave them out),
// a number, a unit, or a remark.
enum class ColumnKind { Caption, Name, Value, Unit, Note };

struct Column {
    std::string heading;
    ColumnKind kind = ColumnKind::Caption;
};

struct Colour {
    int r = 0, g = 0, b = 0;
};

// One stroke of a drawing in pixels, origin top-left; boxes are (left, top,
// right, bottom) with right and bottom exclusive, strokes 1 px wide.
struct Shape {
    enum class Kind { Rect, Ellipse, Arc };
    Kind kind = Kind::Rect;
    int left = 0, top = 0, right = 0, bottom = 0;
    int xStart = 0, yStart = 0, xEnd = 0, yEnd = 0;  // Arc: radial end points, drawn counter-clockwise
    Colour pen;
    std::optional<Colour> brush;
};

// A drawing: the shapes seen through the window x … x + width, 0 … height.
struct Drawing {
    int x = 0, width = 0, height = 0;
    std::vector<Shape> shapes;
};

// An arc's start angle and its counter-clockwise span in radians, on the screen
// from 3 o'clock, as a painter takes them.
std::pair<double, double> arcAngles(const Shape& arc);

// The drawing as an inline <svg>: the strokes through the centres of the edge
// pixels, a box with no inside left out as on screen.
std::string drawingSvg(const Drawing& drawing);

struct Block {
    enum class Kind { Heading, Paragraph, KeyValues, Table, Chart, Drawing };
    Kind kind = Kind::Paragraph;
    std::string text;   // heading, paragraph
    std::string style;  // paragraph: "note", "fault", "answer", "warning"
    std::string id;     // key–values, table: the HTML table's id
    std::vector<Column> columns;
    std::vector<std::vector<std::string>> rows;  // key–values: {caption, value}
    Chart chart;
    Drawing drawing;
    bool mayBreak = true;       // rows and lines may go over a page break
    bool keepWithNext = false;  // a heading stays with the start of what follows
};

struct Document {
    std::string title, program, version, date;  // date as "2026-12-16 14:05"
    casefile::RecordFields fields;              // 工程名称, 设计, 校核
    std::string caseName;                       // for the running header; may be empty
    std::vector<Block> blocks;

    // Numbers in value columns and key–value rows are written as an engineer
    // writes them (engineerNumber).
    void heading(std::string text);
    void paragraph(std::string text, std::string style = {});
    void keyValues(std::vector<std::pair<std::string, std::string>> rows, std::string id = {});
    void table(std::vector<Column> columns, std::vector<std::vector<std::string>> rows, std::string id = {});
    void chart(Chart chart);
    void drawing(Drawing drawing);

    // A record of an earlier calculation, exported after the inputs were changed:
    // page 1 says so under the title block (a warning, the first block), with the
    // local time the calculation was made, `computedAt` as "2026-12-16 14:05" (the
    // time alone on the record's own day; empty when it is not known). Set `date`
    // first.
    void markEarlierCalculation(std::string_view computedAt);
};

// A moment ("2026-12-16 14:05") as a record or a question names it on the day
// `today` ("2026-12-16 …"): the time alone on that day, date and time otherwise.
std::string momentText(std::string_view at, std::string_view today);

// The warning a record of an earlier calculation carries: "注意：本计算书为 14:05 的
// 计算结果，此后输入已更改，与当前显示的输入不同。" (the date too when `computedAt` is
// not on the day of `recordDate`).
std::string earlierCalculationNote(std::string_view computedAt, std::string_view recordDate);

// A number's text as an engineer writes it in a record: the digits as given with a
// leading zero (".073" → "0.073", "." → "0"), no trailing point ("20." → "20"),
// an exponent as ×10ⁿ ("4.78e-07" → "4.78×10⁻⁷"), "—" for nan and inf. Any other
// text (a word, a date, an empty field) stays as it is.
std::string engineerNumber(std::string_view text);

// A value that is no field's text (a derived quantity, a deviation, a property read
// from a table) as a record writes it: at most seven significant digits, and at
// most `decimals` places when that is given (the places the window shows), e.g.
// 0.01940203206 → "0.01940203", 6368.057619 → "6368.058". The text is a plain
// number ("8.363311e-06", "nan"); the document writes it as engineerNumber does.
std::string derivedNumber(double value, int decimals = -1);

// The self-contained HTML page.
std::string renderHtml(const Document& document);

// Plain UTF-8 text: the title block, headings underlined, tables in aligned
// columns (a Chinese character two columns wide), charts and drawings named.
std::string renderText(const Document& document);

// The axes a chart is drawn on: round ends and steps of 1, 2 or 5 × 10^k.
struct ChartAxes {
    double xmin = 0, xmax = 1, xstep = 1, ymin = 0, ymax = 1, ystep = 1;
};
ChartAxes chartAxes(const Chart& chart);
// A tick's label: at most four significant digits, no trailing zeros.
std::string tickText(double v);

}  // namespace common::record
