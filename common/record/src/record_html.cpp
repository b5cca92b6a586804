/*
 * Writes a calculation record as an HTML page, in fragments for the caller to join: recordBegin
 * opens the document with its styles and title block, the functions for headings, paragraphs,
 * tables and charts return closed markup, and recordEnd closes the body. Nothing is kept between
 * calls, so the order of the joined strings is the order on the page. Text from outside passes
 * through escape in markup and through cssString inside the style element, where entities are not
 * decoded. lineChart takes its ranges from chartAxes and its labels from tickText, which another
 * output of the same chart can call too.
 */
#include "common/record_html.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>
#include <limits>

#include "common/record_document.h"
#include "common/round_trip.h"

namespace common::record {

// Works byte by byte. Both kinds of quote are replaced, so the result fits an attribute value as
// well as element text. Bytes from 0x80 up fall through to the plain append, which leaves UTF-8
// sequences whole.
std::string escape(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default:
            // A control character (NUL, ESC, ...) has no place in a page: it is shown
            // as \xHH, as the batch tools' messages show it.
            if ((static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') || c == '\x7F') {
                // The high half of the byte picks the first digit, the low half the second: ESC is
                // 0x1B, so 1 and 11 give \x1B. The cast to unsigned keeps the index from going
                // negative where char is signed.
                static constexpr char kHex[] = "0123456789ABCDEF";
                out += "\\x";
                out += kHex[static_cast<unsigned char>(c) >> 4];
                out += kHex[c & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

namespace {

// The class names here (meta, num, title-block, sign) are the ones the functions below write into
// their tags, so a rename has to be made in both places. The table-header-group rule makes a
// browser repeat a table's header on each printed page.
constexpr std::string_view kStyle = R"(
body { font-family: "AR PL UMing CN", "宋体", serif; font-size: 10.5pt; color: #000; margin: 0 auto; max-width: 180mm; }
h1 { font-size: 16pt; text-align: center; margin: 0 0 4pt 0; }
h2 { font-size: 12.5pt; border-bottom: 1px solid #444; margin: 14pt 0 6pt 0; page-break-after: avoid; }
p.meta { text-align: center; color: #333; margin: 0 0 10pt 0; }
p.note { font-size: 9.5pt; color: #333; }
p.fault { color: #a00000; font-weight: bold; }
table { border-collapse: collapse; margin: 4pt 0; page-break-inside: auto; }
tr { page-break-inside: avoid; }
th, td { border: 1px solid #777; padding: 1.5pt 5pt; text-align: left; font-size: 9.5pt; }
th { background: #eee; }
td.num { text-align: right; font-variant-numeric: tabular-nums; white-space: nowrap; }
svg { display: block; margin: 6pt 0; max-width: 100%; height: auto; }
table.title-block { margin: 6pt 0 10pt 0; }
table.title-block th { width: 20mm; background: none; }
table.title-block td { min-width: 70mm; }
table.title-block th, table.title-block td { height: 12mm; vertical-align: bottom; }
table.title-block td.sign { border-bottom: 1px solid #000; }
@media print {
  body { max-width: none; }
  thead { display: table-header-group; }
  tr, svg, figure { page-break-inside: avoid; break-inside: avoid; }
  h1, h2 { page-break-after: avoid; break-after: avoid; }
}
)";

// A record of an earlier calculation says so in a framed line under the title block.
constexpr std::string_view kWarningStyle =
    "p.warning { color: #a00000; font-weight: bold; border: 1px solid #a00000; padding: 3pt 5pt; margin: 0 0 "
    "8pt 0; }\n";

// A text as a CSS string: quotes, backslashes and line ends escaped, and "<" too,
// so that no text ends the style element.
std::string cssString(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\' || c == '<' || c == '\n' || c == '\r') {
            static constexpr char kHex[] = "0123456789abcdef";
            out += '\\';
            out += kHex[static_cast<unsigned char>(c) >> 4];
            out += kHex[c & 15];
            // The blank ends the escape. Without it a hex digit that follows would be read as part
            // of the code: a quote before "a" gives \22 and a blank, then a, whereas \22a would be
            // one other character.
            out += ' ';
        } else if (static_cast<unsigned char>(c) >= 0x20 && c != '\x7F') {
            // Control characters other than line ends, tabs included, match neither branch and are
            // dropped.
            out += c;
        }
    }
    return out + "\"";
}

// The printed page: A4 with the running header (program, case file) and the page
// number in the margin boxes, which the browser then leaves to the page instead
// of drawing its own date, address and page count.
std::string pageRule(std::string_view program, std::string_view caseName)
{
    // A case without a name still gets a text in the running header, while recordBegin leaves its
    // meta element out.
    const std::string caseText = "算例文件：" + std::string(caseName.empty() ? "（未保存）" : caseName);
    return "@page {\n  size: A4;\n  margin: 20mm;\n"
           "  @top-left { content: " +
           cssString(program) +
           "; font-size: 8.5pt; color: #333; vertical-align: bottom; border-bottom: 0.2mm solid #444; }\n"
           "  @top-right { content: " +
           cssString(caseText) +
           "; font-size: 8.5pt; color: #333; vertical-align: bottom; border-bottom: 0.2mm solid #444; }\n"
           "  @bottom-center { content: \"第 \" counter(page) \" 页 共 \" counter(pages) \" 页\"; font-size: 8.5pt; "
           "color: #333; }\n}\n";
}

// Coordinates and tick labels are written with '.' whatever the process locale (a
// window's toolkit may have set one that writes a decimal comma).
std::string num(double v) { return fixedText(v, 2); }

// A step of 1, 2 or 5 × 10^k giving about `count` intervals over the span.
double niceStep(double span, int count)
{
    // Written as !(span > 0) so that NaN is caught along with zero and negative spans, for which
    // log10 below has no usable result.
    if (!(span > 0) || !std::isfinite(span))
        return 1;
    // The raw step is split into a power of ten and a factor from 1 to 10, and the factor is
    // rounded to 1, 2, 5 or 10. A span of 250 in 6 parts gives 41.7, so 10 and 4.17, and the step
    // is 50. The number of intervals thus lies between about 0.7 and 1.75 times the count asked
    // for.
    const double raw = span / count;
    const double mag = std::pow(10.0, std::floor(std::log10(raw)));
    const double f = raw / mag;
    return (f < 1.5 ? 1 : f < 3.5 ? 2 : f < 7.5 ? 5 : 10) * mag;
}

}  // namespace

// Returns everything up to the first block of the record, with body left open for recordEnd to
// close. With warnings false the rule for p.warning is left out, and a paragraph of that class
// would then show as ordinary text.
std::string recordBegin(std::string_view title, std::string_view program, std::string_view version,
                        std::string_view date, const casefile::RecordFields& fields, std::string_view caseName,
                        bool warnings)
{
    std::string out = "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"utf-8\">\n";
    out += "<meta name=\"program\" content=\"" + escape(program) + "\">\n";
    if (!caseName.empty())
        out += "<meta name=\"case-file\" content=\"" + escape(caseName) + "\">\n";
    out += "<title>";
    out += escape(title);
    out += "</title>\n<style>\n";
    // These texts land inside the style element, so they are quoted as CSS strings and not passed
    // through escape.
    out += pageRule(program, caseName);
    out += kStyle;
    if (warnings)
        out += kWarningStyle;
    out += "</style>\n</head>\n<body>\n<h1>";
    out += escape(title);
    out += "</h1>\n<p class=\"meta\">程序：";
    out += escape(program);
    out += "　版本：";
    out += escape(version);
    out += "　日期：";
    out += escape(date);
    out += "</p>\n<table class=\"title-block\">\n<tbody>\n";
    // The date of the record's day; the signatures' lines stay empty to sign by hand.
    const std::string_view day = date.substr(0, date.find(' '));
    // The day is the date up to its first blank. Without a blank, find returns npos and substr
    // keeps the whole text; an empty date leaves an empty line like an unnamed signer.
    const std::pair<const char*, std::string_view> rows[] = {
        {"工程名称", fields.project}, {"设计", fields.designer}, {"校核", fields.checker}, {"日期", day}};
    for (const auto& [label, text] : rows)
        out += std::string("<tr><th>") + label + "</th>" +
               (text.empty() ? "<td class=\"sign\"></td>" : "<td>" + escape(text) + "</td>") + "</tr>\n";
    out += "</tbody>\n</table>\n";
    return out;
}

std::string localDateText()
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The _r form fills this struct and not a shared static one, so calls from several threads do
    // not disturb each other. The blank in the format below is where recordBegin cuts the time
    // off.
    localtime_r(&now, &local);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M", &local);
    return buf;
}

std::string recordEnd() { return "</body>\n</html>\n"; }

std::string heading(std::string_view text) { return "<h2>" + escape(text) + "</h2>\n"; }

// The text is escaped whole, so it cannot carry markup of its own, and a line end in it shows as a
// blank. An empty class writes no class attribute.
std::string paragraph(std::string_view text, std::string_view cssClass)
{
    std::string out = cssClass.empty() ? "<p>" : "<p class=\"" + escape(cssClass) + "\">";
    return out + escape(text) + "</p>\n";
}

// Checks which characters occur and does not parse: "1.2×10⁻³" passes, and so does "1-2", while "3
// mm" fails at its blank and "1e-05" at its letter.
bool isNumberText(std::string_view text)
{
    if (text.empty() || text[0] == '.')
        return false;
    if (text == "—")
        return true;
    // Each of these takes two or three bytes in UTF-8, so they are compared as strings and the
    // index moves on by the length of the match. Stepping by one byte would land inside a
    // character and fail.
    static constexpr std::string_view kSuperscripts[] = {"×", "⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹", "⁻"};
    for (std::size_t i = 0; i < text.size();) {
        const char c = text[i];
        if ((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+') {
            ++i;
            continue;
        }
        const auto sup = std::find_if(std::begin(kSuperscripts), std::end(kSuperscripts),
                                      [&](std::string_view s) { return text.substr(i).starts_with(s); });
        if (sup == std::end(kSuperscripts))
            return false;
        i += sup->size();
    }
    return true;
}

// A cell is set right only if its column is flagged in numeric and its own text is a number, so a
// word in a number column stays left. A numeric list shorter than the row counts as false for the
// rest. Rows are written at their own length, without padding to the header's.
std::string table(const std::vector<std::string>& header, const std::vector<std::vector<std::string>>& rows,
                  std::string_view id, const std::vector<bool>& numeric)
{
    std::string out = id.empty() ? "<table>\n" : "<table id=\"" + escape(id) + "\">\n";
    out += "<thead><tr>";
    for (const auto& h : header)
        out += "<th>" + escape(h) + "</th>";
    out += "</tr></thead>\n<tbody>\n";
    for (const auto& row : rows) {
        out += "<tr>";
        for (std::size_t i = 0; i < row.size(); ++i)
            out += (i < numeric.size() && numeric[i] && isNumberText(row[i]) ? "<td class=\"num\">" : "<td>") +
                   escape(row[i]) + "</td>";
        out += "</tr>\n";
    }
    out += "</tbody>\n</table>\n";
    return out;
}

// There are no column flags here: each value is judged by its text alone, and each key becomes a
// header cell.
std::string keyValueTable(const std::vector<std::pair<std::string, std::string>>& rows, std::string_view id)
{
    std::string out = id.empty() ? "<table>\n<tbody>\n" : "<table id=\"" + escape(id) + "\">\n<tbody>\n";
    for (const auto& [k, v] : rows)
        out += "<tr><th>" + escape(k) + "</th>" + (isNumberText(v) ? "<td class=\"num\">" : "<td>") + escape(v) +
               "</td></tr>\n";
    out += "</tbody>\n</table>\n";
    return out;
}

std::string tickText(double v)
{
    // Rounding can leave a tick at zero slightly off: -0.3 + 3 * 0.1 is about 5.6e-17. It is
    // printed as 0, and a negative zero loses its sign.
    if (std::fabs(v) < 1e-12)
        v = 0;
    char buf[32];
    // Six significant digits hide rounding noise, so 0.30000000000000004 becomes 0.3. to_chars
    // ignores the locale and writes no terminator, hence the string's length is taken from r.ptr.
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
    return std::string(buf, r.ptr);
}

// Gives both ranges rounded outward to whole steps. The HTML and the PDF chart both call it, so a
// change here moves the ticks of both.
ChartAxes chartAxes(const Chart& chart)
{
    // The ranges start inside out, at plus and minus infinity, so the first usable point sets both
    // ends and a range without points can be told below.
    double xmin = std::numeric_limits<double>::infinity(), xmax = -xmin;
    double ymin = xmin, ymax = -xmin;
    for (const Series& s : chart.series)
        for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i)
            if (std::isfinite(s.x[i]) && std::isfinite(s.y[i])) {
                xmin = std::min(xmin, s.x[i]);
                xmax = std::max(xmax, s.x[i]);
                ymin = std::min(ymin, s.y[i]);
                ymax = std::max(ymax, s.y[i]);
            }
    // The limit widens the y range, so its line falls inside the plot even when the curves stay
    // far from it.
    if (chart.hasLimit && std::isfinite(chart.limit)) {
        ymin = std::min(ymin, chart.limit);
        ymax = std::max(ymax, chart.limit);
    }
    // Still inside out means that no finite point was found, and 0 to 1 stands in. With a limit
    // alone only the x range needs this.
    if (!(xmin <= xmax))
        xmin = 0, xmax = 1;
    if (!(ymin <= ymax))
        ymin = 0, ymax = 1;
    // A flat range would make the mapping to pixels divide by zero, so it is opened by a half to
    // each side. A constant y of 7 becomes 6.5 to 7.5, then 6.4 to 7.6 at a step of 0.2.
    if (xmax - xmin < 1e-12)
        xmin -= 0.5, xmax += 0.5;
    if (ymax - ymin < 1e-12)
        ymin -= 0.5, ymax += 0.5;
    // Values from 12 to 193 span 181, a fifth of it is 36.2 and the step becomes 50, so the axis
    // runs from 0 to 200.
    const double xstep = niceStep(xmax - xmin, 6), ystep = niceStep(ymax - ymin, 5);
    xmin = std::floor(xmin / xstep) * xstep, xmax = std::ceil(xmax / xstep) * xstep;
    ymin = std::floor(ymin / ystep) * ystep, ymax = std::ceil(ymax / ystep) * ystep;
    return {xmin, xmax, xstep, ymin, ymax, ystep};
}

std::string lineChart(const Chart& chart)
{
    const double left = 62, right = 16, top = 14, bottom = 44;
    const double legendRow = 16;
    // Each series, and a limit, gets one row under the chart. The rows add to the picture's height
    // and take nothing from the plot: a height of 300 with two series and a limit gives 348.
    const double legendHeight = legendRow * static_cast<double>(chart.series.size() + (chart.hasLimit ? 1 : 0));
    const double w = chart.width, h = chart.height + legendHeight;
    const double plotW = w - left - right, plotH = chart.height - top - bottom;

    // Plain copies: a lambda may not capture a structured binding before clang 16.
    const ChartAxes axes = chartAxes(chart);
    const double xmin = axes.xmin, xmax = axes.xmax, xstep = axes.xstep;
    const double ymin = axes.ymin, ymax = axes.ymax, ystep = axes.ystep;

    auto px = [&](double x) { return left + (x - xmin) / (xmax - xmin) * plotW; };
    // SVG counts y downward, so ymax maps to the top edge and ymin to the bottom.
    auto py = [&](double y) { return top + (ymax - y) / (ymax - ymin) * plotH; };

    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(w) + "\" height=\"" + num(h) +
                      "\" viewBox=\"0 0 " + num(w) + " " + num(h) + "\" font-size=\"11\" font-family=\"sans-serif\">\n";
    out += "<rect x=\"" + num(left) + "\" y=\"" + num(top) + "\" width=\"" + num(plotW) + "\" height=\"" + num(plotH) +
           "\" fill=\"none\" stroke=\"#000\" stroke-width=\"1\"/>\n";
    // Each tick is computed from its index, since adding the step again and again would pile up
    // rounding errors. The small allowance on the end keeps the last tick when it comes out a hair
    // above xmax, and 101 is a ceiling on the loop.
    for (int i = 0; i <= 100; ++i) {
        const double x = xmin + i * xstep;
        if (x > xmax + xstep * 1e-9)
            break;
        out += "<line x1=\"" + num(px(x)) + "\" y1=\"" + num(top + plotH) + "\" x2=\"" + num(px(x)) + "\" y2=\"" +
               num(top) + "\" stroke=\"#ddd\" stroke-width=\"0.5\"/>";
        out += "<text x=\"" + num(px(x)) + "\" y=\"" + num(top + plotH + 14) + "\" text-anchor=\"middle\">" +
               tickText(x) + "</text>\n";
    }
    for (int i = 0; i <= 100; ++i) {
        const double y = ymin + i * ystep;
        if (y > ymax + ystep * 1e-9)
            break;
        out += "<line x1=\"" + num(left) + "\" y1=\"" + num(py(y)) + "\" x2=\"" + num(left + plotW) + "\" y2=\"" +
               num(py(y)) + "\" stroke=\"#ddd\" stroke-width=\"0.5\"/>";
        out += "<text x=\"" + num(left - 4) + "\" y=\"" + num(py(y) + 4) + "\" text-anchor=\"end\">" + tickText(y) +
               "</text>\n";
    }
    out += "<text x=\"" + num(left + plotW / 2) + "\" y=\"" + num(top + plotH + 32) + "\" text-anchor=\"middle\">" +
           escape(chart.xLabel) + "</text>\n";
    out += "<text x=\"14\" y=\"" + num(top + plotH / 2) + "\" text-anchor=\"middle\" transform=\"rotate(-90 14 " +
           num(top + plotH / 2) + ")\">" + escape(chart.yLabel) + "</text>\n";

    // Moves down one row with each series, so the limit's entry after the loop takes the last
    // reserved row.
    double legendY = chart.height + 2;
    for (const Series& s : chart.series) {
        std::string points;
        // A point with a NaN or infinity is left out and its neighbours are joined directly. A
        // series without points still writes its legend row, which keeps the rows in step with the
        // height reserved above.
        for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i)
            if (std::isfinite(s.x[i]) && std::isfinite(s.y[i]))
                points += num(px(s.x[i])) + "," + num(py(s.y[i])) + " ";
        if (!points.empty())
            points.pop_back();
        out += "<polyline fill=\"none\" stroke=\"" + escape(s.colour) + "\" stroke-width=\"1.5\" points=\"" + points +
               "\"/>\n";
        out += "<line x1=\"" + num(left) + "\" y1=\"" + num(legendY + 6) + "\" x2=\"" + num(left + 24) + "\" y2=\"" +
               num(legendY + 6) + "\" stroke=\"" + escape(s.colour) + "\" stroke-width=\"2\"/>";
        out += "<text x=\"" + num(left + 30) + "\" y=\"" + num(legendY + 10) + "\">" + escape(s.name) + "</text>\n";
        legendY += legendRow;
    }
    if (chart.hasLimit && std::isfinite(chart.limit)) {
        out += "<line x1=\"" + num(left) + "\" y1=\"" + num(py(chart.limit)) + "\" x2=\"" + num(left + plotW) +
               "\" y2=\"" + num(py(chart.limit)) +
               "\" stroke=\"#c00000\" stroke-width=\"1\" stroke-dasharray=\"6,3\"/>\n";
        out += "<line x1=\"" + num(left) + "\" y1=\"" + num(legendY + 6) + "\" x2=\"" + num(left + 24) + "\" y2=\"" +
               num(legendY + 6) + "\" stroke=\"#c00000\" stroke-width=\"1\" stroke-dasharray=\"6,3\"/>";
        out += "<text x=\"" + num(left + 30) + "\" y=\"" + num(legendY + 10) + "\">" + escape(chart.limitLabel) +
               "</text>\n";
    }
    out += "</svg>\n";
    return out;
}

}  // namespace common::record
