/*
 * Builds a calculation record as a list of blocks and renders it as an HTML page or as plain text.
 * The Document methods append blocks in call order, except for the warning of an earlier
 * calculation, which goes to the front. Numbers get their written form while blocks are added, so
 * neither renderer formats table cells. renderHtml() hands the blocks to the piece writers of
 * record_html.h and to drawingSvg(); renderText() aligns tables by display width and only mentions
 * charts and drawings.
 */
#include "common/record_document.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "common/round_trip.h"

namespace common::record {

void Document::heading(std::string text)
{
    Block b;
    b.kind = Block::Kind::Heading;
    b.text = std::move(text);
    b.mayBreak = false;
    b.keepWithNext = true;
    blocks.push_back(std::move(b));
}

void Document::paragraph(std::string text, std::string style)
{
    Block b;
    b.kind = Block::Kind::Paragraph;
    b.text = std::move(text);
    b.style = std::move(style);
    blocks.push_back(std::move(b));
}

void Document::keyValues(std::vector<std::pair<std::string, std::string>> rows, std::string id)
{
    Block b;
    b.kind = Block::Kind::KeyValues;
    b.columns = {{"名称", ColumnKind::Caption}, {"数值", ColumnKind::Value}};
    // Only the value is rewritten; a caption that reads as a number stays as given.
    for (auto& [k, v] : rows)
        b.rows.push_back({std::move(k), engineerNumber(v)});
    b.id = std::move(id);
    blocks.push_back(std::move(b));
}

void Document::table(std::vector<Column> columns, std::vector<std::vector<std::string>> rows, std::string id)
{
    Block b;
    b.kind = Block::Kind::Table;
    // Reads the column kinds, so it must run before the columns are moved into the block. Rows may
    // be shorter or longer than the column list: the double bound keeps the index inside both, and
    // surplus cells stay unchanged.
    for (auto& row : rows)
        for (std::size_t i = 0; i < row.size() && i < columns.size(); ++i)
            if (columns[i].kind == ColumnKind::Value)
                row[i] = engineerNumber(row[i]);
    b.columns = std::move(columns);
    b.rows = std::move(rows);
    b.id = std::move(id);
    blocks.push_back(std::move(b));
}

void Document::chart(Chart c)
{
    Block b;
    b.kind = Block::Kind::Chart;
    b.chart = std::move(c);
    b.mayBreak = false;
    blocks.push_back(std::move(b));
}

void Document::drawing(Drawing d)
{
    Block b;
    b.kind = Block::Kind::Drawing;
    b.drawing = std::move(d);
    b.mayBreak = false;
    blocks.push_back(std::move(b));
}

// "2026-12-16 14:05" becomes "14:05" when `today` begins with 2026-12-16, and stays whole on
// another day. A text without a blank has no time to show and is returned whole even on the same
// day.
std::string momentText(std::string_view at, std::string_view today)
{
    const std::string_view day = at.substr(0, at.find(' '));
    const bool sameDay = at.size() > day.size() && day == today.substr(0, today.find(' '));
    return std::string(sameDay ? at.substr(day.size() + 1) : at);
}

std::string earlierCalculationNote(std::string_view computedAt, std::string_view recordDate)
{
    const std::string when = computedAt.empty() ? "此前一次" : " " + momentText(computedAt, recordDate) + " ";
    return "注意：本计算书为" + when + "的计算结果，此后输入已更改，与当前显示的输入不同。";
}

void Document::markEarlierCalculation(std::string_view computedAt)
{
    Block b;
    b.kind = Block::Kind::Paragraph;
    // The date is read now, so setting it later does not change the note. While it is empty, the
    // moment is written with its day.
    b.text = earlierCalculationNote(computedAt, date);
    b.style = "warning";
    b.mayBreak = false;
    blocks.insert(blocks.begin(), std::move(b));
}

// Divides the offsets from the centre by the half axes, so the angles are parameters of the
// ellipse, not plain screen angles; y is negated because it grows downwards. In a box 100 wide and
// 50 high at the origin, a start at (100, 25) gives 0 and an end at (50, 0) gives a span of π/2.
// The box must have a width and a height, which drawingSvg() checks first.
std::pair<double, double> arcAngles(const Shape& p)
{
    const double bx = (double(p.left) + p.right) / 2, by = (double(p.top) + p.bottom) / 2;
    const double bw = (double(p.right) - p.left) / 2, bh = (double(p.bottom) - p.top) / 2;
    const double a0 = std::atan2(-(p.yStart - by) / bh, (p.xStart - bx) / bw);
    double span = std::atan2(-(p.yEnd - by) / bh, (p.xEnd - bx) / bw) - a0;
    // The difference of two atan2 results can be zero or negative. From π/2 to 0 it is -π/2, which
    // becomes 3π/2 counter-clockwise; equal end points give a full turn.
    while (span <= 0)
        span += 2 * std::numbers::pi;
    return {a0, span};
}

namespace {

// Coordinates with '.' whatever the locale, at most three decimals, no trailing zeros.
std::string svgNum(double v)
{
    std::string s = fixedText(v, 3);
    // The zeros are cut only as far as the point, so "10.000" ends as "10" and keeps its own zero.
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.')
        s.pop_back();
    return s;
}

std::string colourText(const Colour& c)
{
    // Room for seven characters and the terminating zero; the masks hold each channel to two hex
    // digits.
    char buf[8];
    std::snprintf(buf, sizeof buf, "#%02x%02x%02x", c.r & 0xff, c.g & 0xff, c.b & 0xff);
    return buf;
}

}  // namespace

std::string drawingSvg(const Drawing& drawing)
{
    std::string out = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(drawing.width) +
                      "\" height=\"" + std::to_string(drawing.height) + "\" viewBox=\"" + std::to_string(drawing.x) +
                      " 0 " + std::to_string(drawing.width) + " " + std::to_string(drawing.height) + "\">\n";
    for (const Shape& p : drawing.shapes) {
        if (p.right <= p.left || p.bottom <= p.top)
            continue;  // nothing to stroke, as on screen
        const std::string paint = "fill=\"" + (p.brush ? colourText(*p.brush) : std::string("none")) + "\" stroke=\"" +
                                  colourText(p.pen) + "\" stroke-width=\"1\"";
        // The stroke runs through the centres of the edge pixels.
        const double l = p.left + 0.5, t = p.top + 0.5, r = p.right - 0.5, b = p.bottom - 0.5;
        // A box from 0 to 10 has its strokes at 0.5 and 9.5, which gives a centre of 5 and a
        // radius of 4.5.
        const double cx = (l + r) / 2, cy = (t + b) / 2, rx = (r - l) / 2, ry = (b - t) / 2;
        switch (p.kind) {
        case Shape::Kind::Rect:
            out += "<rect x=\"" + svgNum(l) + "\" y=\"" + svgNum(t) + "\" width=\"" + svgNum(r - l) + "\" height=\"" +
                   svgNum(b - t) + "\" " + paint + "/>\n";
            break;
        case Shape::Kind::Ellipse:
            out += "<ellipse cx=\"" + svgNum(cx) + "\" cy=\"" + svgNum(cy) + "\" rx=\"" + svgNum(rx) + "\" ry=\"" +
                   svgNum(ry) + "\" " + paint + "/>\n";
            break;
        case Shape::Kind::Arc: {
            // The angles come from the full box while the radii here are half a pixel smaller.
            // Both share one centre and the angles are parameters, so the points of at() still lie
            // on the stroked ellipse.
            const auto [a0, span] = arcAngles(p);
            auto at = [&](double a) { return svgNum(cx + rx * std::cos(a)) + " " + svgNum(cy - ry * std::sin(a)); };
            const std::string radii = svgNum(rx) + " " + svgNum(ry);
            std::string d = "M " + at(a0);
            // SVG draws nothing for an arc that ends where it starts, so a full turn needs two
            // pieces. The tolerance absorbs rounding in the span.
            if (span >= 2 * std::numbers::pi - 1e-12) {  // the whole ellipse: two halves
                d += " A " + radii + " 0 0 0 " + at(a0 + std::numbers::pi);
                d += " A " + radii + " 0 0 0 " + at(a0);
            } else {
                // After the rotation of 0 comes the large-arc flag: without 1 for more than half a
                // turn, SVG would take the short way round. The last flag, 0, means
                // counter-clockwise on screen.
                d += " A " + radii + " 0 " + (span > std::numbers::pi ? "1" : "0") + " 0 " + at(a0 + span);
            }
            out += "<path d=\"" + d + "\" fill=\"none\" stroke=\"" + colourText(p.pen) + "\" stroke-width=\"1\"/>\n";
            break;
        }
        }
    }
    out += "</svg>\n";
    return out;
}

// Splits the text into sign, whole part, fraction and exponent without converting it, so no digit
// is rounded. Whatever does not fit returns the input untouched. "-1.50e-07" splits into "-", "1",
// "50" and 7 with a minus, and gives "-1.50×10⁻⁷".
std::string engineerNumber(std::string_view text)
{
    std::string_view t = text;
    std::string sign;
    // A plus is dropped and a minus is put back at the end; "-inf" becomes the bare dash.
    if (!t.empty() && (t[0] == '-' || t[0] == '+')) {
        if (t[0] == '-')
            sign = "-";
        t.remove_prefix(1);
    }
    std::string lower;
    for (char c : t)
        lower += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (lower == "nan" || lower == "inf" || lower == "infinity")
        return "—";
    auto digits = [](std::string_view s, std::size_t from) {
        std::size_t i = from;
        while (i < s.size() && s[i] >= '0' && s[i] <= '9')
            ++i;
        return i;
    };
    const std::size_t intEnd = digits(t, 0);
    std::size_t fracEnd = intEnd;
    const bool point = intEnd < t.size() && t[intEnd] == '.';
    if (point)
        fracEnd = digits(t, intEnd + 1);
    std::string_view whole = t.substr(0, intEnd);
    std::string_view fraction = point ? t.substr(intEnd + 1, fracEnd - intEnd - 1) : std::string_view();
    // A word, an empty text or a lone sign ends here, while "." goes on and becomes "0".
    if (t.empty() || (intEnd == 0 && !point))
        return std::string(text);
    std::string exponent;
    std::size_t end = fracEnd;
    if (end < t.size() && (t[end] == 'e' || t[end] == 'E')) {
        std::size_t i = end + 1;
        bool negative = false;
        if (i < t.size() && (t[i] == '-' || t[i] == '+'))
            negative = t[i++] == '-';
        const std::size_t expEnd = digits(t, i);
        // An e without digits after it, as in "5e", is no exponent.
        if (expEnd == i)
            return std::string(text);
        std::string_view e = t.substr(i, expEnd - i);
        // Keeps one digit, so "07" becomes "7" and "00" becomes "0".
        while (e.size() > 1 && e.front() == '0')
            e.remove_prefix(1);
        static constexpr const char* kSuperscript[] = {"⁰", "¹", "²", "³", "⁴", "⁵", "⁶", "⁷", "⁸", "⁹"};
        exponent = "×10";
        if (negative)
            exponent += "⁻";
        for (char c : e)
            exponent += kSuperscript[c - '0'];
        end = expEnd;
    }
    // Something is left over, as in "2026-12-16" or "12 mm", so the text is not a number alone.
    if (end != t.size())
        return std::string(text);
    std::string out = sign + (whole.empty() ? std::string("0") : std::string(whole));
    if (!fraction.empty())
        out += "." + std::string(fraction);
    if (exponent == "×10⁰")
        exponent.clear();
    return out + exponent;
}

std::string derivedNumber(double value, int decimals)
{
    constexpr int kDigits = 7;
    if (!std::isfinite(value))
        return std::isnan(value) ? "nan" : value > 0 ? "inf" : "-inf";
    char buf[64];
    std::to_chars_result r{};
    if (decimals < 0) {
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, kDigits);
    } else {
        // The digits before the point leave the rest of the seven for the places.
        const int whole = value == 0 ? 1 : std::max(1, int(std::floor(std::log10(std::fabs(value)))) + 1);
        // 6368.057619 has four digits before the point, which leaves three places: "6368.058" when
        // `decimals` is 3 or more. Values below 1 count as one whole digit, and the clamp stops at
        // no places once the whole part uses up all seven.
        r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed,
                          std::clamp(kDigits - whole, 0, decimals));
    }
    // to_chars() writes no terminating zero, so r.ptr marks the end.
    return std::string(buf, r.ptr);
}

std::string renderHtml(const Document& d)
{
    // The style sheet is written before the blocks, so they are searched for a warning first.
    const bool warned =
        std::any_of(d.blocks.begin(), d.blocks.end(), [](const Block& b) { return b.style == "warning"; });
    std::string out = recordBegin(d.title, d.program, d.version, d.date, d.fields, d.caseName, warned);
    for (const Block& b : d.blocks) {
        // heading(), paragraph() and table() below are the free functions of record_html.h, not
        // the Document methods of the same names.
        switch (b.kind) {
        case Block::Kind::Heading: out += heading(b.text); break;
        case Block::Kind::Paragraph: out += paragraph(b.text, b.style); break;
        case Block::Kind::KeyValues: {
            std::vector<std::pair<std::string, std::string>> rows;
            // A row with fewer than two cells is filled up with empty text.
            for (const auto& r : b.rows)
                rows.emplace_back(r.size() > 0 ? r[0] : "", r.size() > 1 ? r[1] : "");
            out += keyValueTable(rows, b.id);
            break;
        }
        case Block::Kind::Table: {
            std::vector<std::string> header;
            std::vector<bool> numeric;
            for (const Column& c : b.columns) {
                header.push_back(c.heading);
                numeric.push_back(c.kind == ColumnKind::Value);
            }
            out += table(header, b.rows, b.id, numeric);
            break;
        }
        case Block::Kind::Chart: out += lineChart(b.chart); break;
        case Block::Kind::Drawing: out += drawingSvg(b.drawing); break;
        }
    }
    return out + recordEnd();
}

// ------------------------------------------------------------------ plain text

namespace {

// The code points of UTF-8 text (a malformed byte stands for itself).
std::vector<char32_t> codePoints(std::string_view s)
{
    std::vector<char32_t> out;
    for (std::size_t i = 0; i < s.size();) {
        const auto c = static_cast<unsigned char>(s[i]);
        // The high bits of the first byte give the length: 110 two bytes, 1110 three, 11110 four.
        // Any other byte counts as one, so the loop always moves on.
        const int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        // Keeps the lead byte's own bits; each following byte then adds six. 管 is E7 AE A1: 7,
        // then 2E, then 21, which makes 7BA1.
        char32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Columns a text takes in a terminal: Chinese characters and full-width forms two.
std::size_t textWidth(std::string_view s)
{
    // 管道 is six bytes and two code points, but four columns.
    std::size_t w = 0;
    for (char32_t c : codePoints(s))
        w += (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
                     (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
                     (c >= 0xFFE0 && c <= 0xFFE6)
                 ? 2
                 : 1;
    return w;
}

std::string padded(const std::string& s, std::size_t width, bool right)
{
    // Counts columns, not bytes. The comparison keeps the unsigned difference from wrapping when
    // the text is already wider.
    const std::string blanks(width > textWidth(s) ? width - textWidth(s) : 0, ' ');
    return right ? blanks + s : s + blanks;
}

// A table in aligned columns, two blanks apart; the names column is left out.
std::string textTable(const std::vector<Column>& columns, const std::vector<std::vector<std::string>>& rows,
                      bool withHeader)
{
    // Indexes into `columns` and the rows; widths[k] belongs to column shown[k].
    std::vector<std::size_t> shown;
    for (std::size_t i = 0; i < columns.size(); ++i)
        if (columns[i].kind != ColumnKind::Name)
            shown.push_back(i);
    std::vector<std::size_t> widths(shown.size(), 0);
    auto cell = [](const std::vector<std::string>& row, std::size_t i) -> std::string {
        return i < row.size() ? row[i] : std::string();
    };
    for (std::size_t k = 0; k < shown.size(); ++k) {
        if (withHeader)
            widths[k] = textWidth(columns[shown[k]].heading);
        for (const auto& row : rows)
            widths[k] = std::max(widths[k], textWidth(cell(row, shown[k])));
    }
    // Takes a callback that returns the text for a column index, so the header and the rows share
    // one layout.
    auto line = [&](auto&& text, bool header) {
        std::string out;
        for (std::size_t k = 0; k < shown.size(); ++k) {
            // Numbers of a table line up on the right; a caption's value follows it.
            const bool right = withHeader && !header && columns[shown[k]].kind == ColumnKind::Value;
            const bool last = k + 1 == shown.size();
            // A last column set left needs no padding, but one set right needs its blanks in
            // front.
            out += last && !right ? text(shown[k]) : padded(text(shown[k]), widths[k], right);
            if (!last)
                out += "  ";
        }
        while (!out.empty() && out.back() == ' ')
            out.pop_back();
        return out + "\n";
    };
    std::string out;
    if (withHeader) {
        out += line([&](std::size_t i) { return columns[i].heading; }, true);
        std::size_t total = 0;
        for (std::size_t w : widths)
            total += w;
        // Adds the two blanks between neighbours: widths 8, 6 and 4 give 18 + 4 = 22 dashes. With
        // no columns shown, the test keeps size() - 1 from wrapping.
        out += std::string(total + 2 * (widths.empty() ? 0 : widths.size() - 1), '-') + "\n";
    }
    for (const auto& row : rows)
        out += line([&](std::size_t i) { return cell(row, i); }, false);
    return out;
}

}  // namespace

std::string renderText(const Document& d)
{
    std::string out = d.title + "\n";
    // Underlines by display width, so four Chinese characters get eight signs.
    out += std::string(textWidth(d.title), '=') + "\n";
    out += "程序：" + d.program + "　版本：" + d.version + "　日期：" + d.date + "\n";
    if (!d.caseName.empty())
        out += "算例文件：" + d.caseName + "\n";
    out += "\n";
    // The time is already in the line above; the title block takes the day alone.
    const std::string_view day = std::string_view(d.date).substr(0, d.date.find(' '));
    const std::pair<const char*, std::string_view> titleRows[] = {
        {"工程名称", d.fields.project}, {"设计", d.fields.designer}, {"校核", d.fields.checker}, {"日期", day}};
    for (const auto& [label, text] : titleRows)
        out +=
            std::string(label) + "：" + (text.empty() ? std::string("____________________") : std::string(text)) + "\n";
    for (const Block& b : d.blocks) {
        switch (b.kind) {
        case Block::Kind::Heading: out += "\n" + b.text + "\n" + std::string(textWidth(b.text), '-') + "\n"; break;
        case Block::Kind::Paragraph: out += (b.style == "warning" ? "\n" : "") + b.text + "\n"; break;
        // Without the header, the headings set in keyValues() are not printed and the values are
        // set left.
        case Block::Kind::KeyValues: out += textTable(b.columns, b.rows, false); break;
        case Block::Kind::Table: out += textTable(b.columns, b.rows, true); break;
        case Block::Kind::Chart: {
            out += "［图］纵轴 " + b.chart.yLabel + "，横轴 " + b.chart.xLabel;
            std::string names;
            for (const Series& s : b.chart.series)
                names += (names.empty() ? "" : "、") + s.name;
            if (!names.empty())
                out += "；曲线：" + names;
            if (b.chart.hasLimit)
                out += "；" + b.chart.limitLabel;
            out += "（图见 PDF 或 HTML 计算书）\n";
            break;
        }
        case Block::Kind::Drawing: out += "［图］示意图见 PDF 或 HTML 计算书\n"; break;
        }
    }
    return out;
}

}  // namespace common::record
