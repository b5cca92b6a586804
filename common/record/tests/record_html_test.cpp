/*
 * Pins down the strings that the record renderers and number formatters produce. The page tests
 * join HTML fragments by hand, from recordBegin to recordEnd, and search the result for exact
 * pieces. The text test fills a Document and compares the whole output, so one changed space fails
 * it. The tests share no state and can run in any order.
 */
#include <limits>

#include <gtest/gtest.h>

#include "common/record_document.h"
#include "common/record_html.h"
#include "common/version.h"

namespace {

namespace rec = common::record;

TEST(RecordHtml, EscapesEverythingThatComesFromOutside)
{
    EXPECT_EQ(rec::escape("<a href=\"x\">&'"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;");
    // The explicit length of 12 carries the string past its NUL, where construction from the bare
    // literal would stop after "a". Control bytes become visible \xNN text; the tab and the three
    // bytes of 中 pass unchanged.
    EXPECT_EQ(rec::escape(std::string("a\0b\x1B[2J\x7F\t中", 12)), "a\\x00b\\x1B[2J\\x7F\t中");
    const std::string page = rec::recordBegin("计算书 <1>", "P&Q", "1.0", "2026-01-01") +
                             rec::keyValueTable({{"k<", "v>"}}, "inputs") + rec::table({"h\""}, {{"<script>"}}) +
                             rec::recordEnd();
    EXPECT_EQ(page.find("<script>"), std::string::npos);
    EXPECT_NE(page.find("计算书 &lt;1&gt;"), std::string::npos);
    EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
    EXPECT_NE(page.find("size: A4"), std::string::npos);
    EXPECT_EQ(page.find("http://"), std::string::npos);  // nothing fetched from outside
    EXPECT_STRNE(common::kVersion, "");
}

// The title block: texts given, lines to sign for the empty ones, the record's day;
// the print rules a browser needs for the same pages as the PDF.
TEST(RecordHtml, TitleBlockAndPrintRules)
{
    const std::string page =
        rec::recordBegin("计算书", "P", "1.0", "2026-12-17 09:30", {"<厂房>", "", "李工"}, "a&b.t1case") +
        rec::recordEnd();
    EXPECT_NE(page.find("<tr><th>工程名称</th><td>&lt;厂房&gt;</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><th>设计</th><td class=\"sign\"></td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><th>校核</th><td>李工</td></tr>"), std::string::npos);
    EXPECT_NE(page.find("<tr><th>日期</th><td>2026-12-17</td></tr>"), std::string::npos);
    // The same file name is escaped by context: its ampersand is an entity in this attribute but
    // stays bare in the style sheet below, where entities are not decoded.
    EXPECT_NE(page.find("<meta name=\"case-file\" content=\"a&amp;b.t1case\">"), std::string::npos);
    for (const char* rule :
         {"size: A4;", "margin: 20mm;", "@top-right { content: \"算例文件：a&b.t1case\";",
          "@bottom-center { content: \"第 \" counter(page) \" 页 共 \" counter(pages) \" 页\";",
          "thead { display: table-header-group; }", "page-break-inside: avoid", "page-break-after: avoid"})
        EXPECT_NE(page.find(rule), std::string::npos) << rule;
    // A name in the running header never ends the style sheet or its string.
    const std::string odd = rec::recordBegin("计算书", "P", "1.0", "2026-12-17 09:30", {}, "x\"</style>.t1case");
    // The quote becomes \22 and the < becomes \3c, each with a space that ends the hex escape;
    // without it CSS could read following hex digits into the code.
    EXPECT_NE(odd.find("content: \"算例文件：x\\22 \\3c /style>.t1case\";"), std::string::npos) << odd;
    // First and last match coincide only if the page has one closing style tag, its own.
    EXPECT_EQ(odd.find("</style>"), odd.rfind("</style>"));
}

TEST(RecordHtml, ChartDrawsEachSeriesAndTheLimitAndSkipsNonFinitePoints)
{
    rec::Chart chart;
    chart.xLabel = "x（m）";
    chart.yLabel = "t（℃）";
    chart.series.push_back({"空气", "#c00", {0, 1, 2}, {300, std::numeric_limits<double>::quiet_NaN(), 280}});
    chart.series.push_back({"外表面", "#00c", {0, 1, 2}, {50, 49, 48}});
    chart.hasLimit = true;
    chart.limit = 45;
    chart.limitLabel = "限值";
    const std::string svg = rec::lineChart(chart);
    EXPECT_EQ(svg.rfind("<svg xmlns=\"http://www.w3.org/2000/svg\"", 0), 0u);
    std::size_t polylines = 0;
    for (std::size_t p = svg.find("<polyline"); p != std::string::npos; p = svg.find("<polyline", p + 1))
        ++polylines;
    // One polyline for each series: the NaN between 300 and 280 must not split the first, and the
    // limit must be drawn with another element.
    EXPECT_EQ(polylines, 2u);
    EXPECT_EQ(svg.find("nan"), std::string::npos);
    EXPECT_NE(svg.find("stroke-dasharray"), std::string::npos);
    EXPECT_NE(svg.find("限值"), std::string::npos);
}

// The plain text lines a table up for a terminal (a Chinese character two columns
// wide), numbers on the right, and leaves out the names column the HTML page keeps.
TEST(RecordText, ColumnsLineUpAndTheNamesColumnIsLeftOut)
{
    rec::Document d;
    d.title = std::string("计算书");
    d.program = std::string("P");
    d.version = std::string("1.0");
    d.date = std::string("2026-12-17 09:30");
    d.fields.designer = std::string("张工");
    d.heading("计算结果");
    d.table(
        {{"名称"}, {"字段", rec::ColumnKind::Name}, {"结果", rec::ColumnKind::Value}, {"单位", rec::ColumnKind::Unit}},
        {{"热出口", "1002", "50", "℃"}, {"冷流量 G", "1003", "20000", "kg/h"}}, "results");
    d.keyValues({{"壁温校核（< 0.05）", "通过"}});
    // The columns are 8 wide for 冷流量 G (6 + 1 + 1), 5 for 20000 and 4 for kg/h; two gaps of two
    // spaces make up the 21 dashes. The value header starts at its column's left edge, though the
    // numbers end at the right.
    EXPECT_EQ(rec::renderText(d),
              "计算书\n"
              "======\n"
              "程序：P　版本：1.0　日期：2026-12-17 09:30\n"
              "\n"
              "工程名称：____________________\n"
              "设计：张工\n"
              "校核：____________________\n"
              "日期：2026-12-17\n"
              "\n"
              "计算结果\n"
              "--------\n"
              "名称      结果   单位\n"
              "---------------------\n"
              "热出口       50  ℃\n"
              "冷流量 G  20000  kg/h\n"
              "壁温校核（< 0.05）  通过\n");
    const std::string html = rec::renderHtml(d);
    EXPECT_NE(html.find("<th>字段</th>"), std::string::npos);
    EXPECT_NE(html.find("<td>1003</td>"), std::string::npos);
}

// Numbers as an engineer writes them; words and dates as they are.
TEST(RecordText, NumbersAsAnEngineerWritesThem)
{
    // Bare points gain or lose digits as needed, a zero exponent vanishes, and non-finite values
    // become a dash. Text that is not a complete number, such as "1e" or a date, must come back
    // untouched.
    const std::pair<const char*, const char*> cases[] = {
        {".073", "0.073"},
        {".", "0"},
        {"20.", "20"},
        {"-.5", "-0.5"},
        {"+3", "3"},
        {"35.795", "35.795"},
        {"4.78e-07", "4.78×10⁻⁷"},
        {"1E+12", "1×10¹²"},
        {"2.5e00", "2.5"},
        {"nan", "—"},
        {"-nan", "—"},
        {"Inf", "—"},
        {"", ""},
        {"5块", "5块"},
        {"2026-12-16", "2026-12-16"},
        {"e5", "e5"},
        {"1e", "1e"},
        {"通过", "通过"},
        {"-", "-"},
        {"0.0", "0.0"},
    };
    for (const auto& [text, written] : cases)
        EXPECT_EQ(rec::engineerNumber(text), written) << text;
}

// Values that are no field's text keep at most seven significant digits, and no
// more places than the window shows.
TEST(RecordText, DerivedNumbersWithoutFloatNoise)
{
    struct Case {
        double value;
        int decimals;
        const char* written;
    };
    // With decimals at -1 only the seven-digit limit applies; otherwise the stricter of the two
    // wins. 123456.789 with 2 places has six digits before the point, which leaves one place:
    // 123456.8. Whole digits are never rounded away, so 98765432.1 keeps all eight, while 0.5 is
    // padded to 0.50.
    const Case cases[] = {
        {0.01940203206, -1, "0.01940203"},
        {6368.057619, -1, "6368.058"},
        {8.363311429e-06, -1, "8.363311e-06"},
        {1633333.333, -1, "1633333"},
        {33, -1, "33"},
        {19901.70123, 2, "19901.70"},
        {123456.789, 2, "123456.8"},
        {98765432.1, 2, "98765432"},
        {0.5, 2, "0.50"},
        {0, 2, "0.00"},
        {-2.25, -1, "-2.25"},
        {std::numeric_limits<double>::quiet_NaN(), -1, "nan"},
        {-std::numeric_limits<double>::infinity(), 2, "-inf"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rec::derivedNumber(c.value, c.decimals), c.written) << c.value;
}

}  // namespace
