// The field table, how fields are read, the runners-up and statistics collected
// beside a click, case files and the calculation record.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "cases.h"
#include "comma_locale.h"
#include "common/record_document.h"
#include "common/record_html.h"
#include "files.h"
#include "second/case_file.h"
#include "second/exchanger.h"
#include "second/fields.h"
#include "second/outcome.h"
#include "second/record.h"
#include "second/request.h"

namespace {

using namespace second;
using namespace second_tests;

// ------------------------------------------------------------- field table

TEST(Fields, EachNumberCaptionAndUnitOnce)
{
    static_assert(fieldInfo(1006).unitId == 1076);  // looked up at compile time
    // Captions and units share the buttons set, so a unit button that reuses a caption's number
    // fails as well. insert().second is false for a number already present.
    std::set<int> ids, buttons;
    for (const FieldInfo& f : kFields) {
        EXPECT_TRUE(ids.insert(f.id).second) << f.id;
        EXPECT_TRUE(buttons.insert(f.captionId).second) << f.captionId;
        EXPECT_STREQ(captionOfButton(f.captionId), f.caption);
        // A unitId of 0 marks a field without a unit button, and its unit must then be the empty
        // string, not null, since EXPECT_STREQ tells the two apart.
        if (f.unitId != 0) {
            EXPECT_TRUE(buttons.insert(f.unitId).second) << f.unitId;
            EXPECT_STREQ(captionOfButton(f.unitId), f.unit);
            // Records write units properly where the buttons read "w/m2k".
            const std::map<std::string, std::string> proper = {{"w/m2k", "W/(m²·K)"}, {"w/mk", "W/(m·K)"}};
            // Only the two units in the map are respelled for the record. For the others
            // recordUnit must repeat the button's text unchanged.
            const auto it = proper.find(f.unit);
            EXPECT_EQ(f.recordUnit, it == proper.end() ? std::string(f.unit) : it->second) << f.id;
        } else {
            EXPECT_STREQ(f.unit, "");
        }
    }
    // The complete list of field numbers. A field added to or removed from the table has to be
    // changed here too; 1027 is absent, which the case file tests rely on for an unknown number.
    EXPECT_EQ(ids, (std::set<int>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1020, 1021, 1022, 1023, 1024,
                                  1025, 1026, 1028, 1029, 1030, 1031, 1032, 1033, 1044, 1085, 1086, 1087, 1089}));
    EXPECT_EQ(captionOfButton(1045), nullptr);  // the heading of the hot stream belongs to no field
    // Word and value must convert both ways, including for None, because a case file stores the
    // words and reads them back.
    for (Mode m : {Mode::Design, Mode::Rating, Mode::None})
        EXPECT_EQ(modeFromWord(modeWord(m)), m);
    for (Arrangement a : {Arrangement::Aligned, Arrangement::Staggered, Arrangement::None})
        EXPECT_EQ(arrangementFromWord(arrangementWord(a)), a);
    // Words outside the stored set give no value instead of a default. The second one is the
    // caption the record shows for Aligned, so a display text is not accepted as a stored word.
    EXPECT_FALSE(modeFromWord("design"));
    EXPECT_FALSE(arrangementFromWord("顺流"));
    for (Mode m : {Mode::Design, Mode::Rating})
        for (int id : fieldsRead(m))
            EXPECT_TRUE(isEditField(id)) << id;
}

TEST(Fields, WrittenFieldsAreWhatBothModesWrite)
{
    // Takes the union over both modes, since neither writes all the fields: 1002 and 1005 come
    // from a rating only, 1000 and 1020 from a design only. The missing rating inputs in this case
    // do no harm, because a click without a solution still writes its fields, with empty texts.
    std::set<int> written;
    for (Mode m : {Mode::Design, Mode::Rating})
        for (const FieldWrite& w : runFields(engineersCase(), m, Arrangement::Aligned, 726).writes)
            written.insert(w.id);
    const auto listed = fieldsWritten();
    EXPECT_EQ(std::set<int>(listed.begin(), listed.end()), written);
    // The set comparison above ignores order, so the ascending order of the list is checked
    // separately.
    EXPECT_TRUE(std::is_sorted(listed.begin(), listed.end()));
}

TEST(Fields, ReadingSaysWhetherTheTextIsWhollyANumber)
{
    // cut: wholly a number, but longer than the nine characters read.
    const struct {
        // whole and cut exclude each other. Blanks count towards the nine characters: "  1.5e+100"
        // is read as "  1.5e+10" and gives 1.5e10, a cut number. "123456789  " loses only blanks
        // and stays whole. "1234567890x" is also longer than nine, but its full text is no number,
        // so the note about non-numeric text wins over the one about cutting.
        const char* text;
        double value;
        bool whole;
        bool cut;
        const char* note;
    } cases[] = {
        {"", 0, true, false, ""},
        {"   ", 0, true, false, ""},
        {"80", 80, true, false, ""},
        {" 12.5 ", 12.5, true, false, ""},
        {"1e5", 1e5, true, false, ""},
        {"-3", -3, true, false, ""},
        {"123456789", 123456789, true, false, ""},
        {"123456789  ", 123456789, true, false, ""},
        {"9o", 9, false, false, "文本不全是数字，按 9 计算"},
        {"９０", 0, false, false, "文本不全是数字，按 0 计算"},
        {"abc", 0, false, false, "文本不全是数字，按 0 计算"},
        {"1e", 1, false, false, "文本不全是数字，按 1 计算"},
        {"12 34", 12, false, false, "文本不全是数字，按 12 计算"},
        {"nan", 0, false, false, "文本不全是数字，按 0 计算"},
        {"-1234567890", -12345678, false, true, "只读取前 9 个字符：按 -12345678 计算"},
        {"466666.6667", 466666.66, false, true, "只读取前 9 个字符：按 466666.66 计算"},
        {"  1.5e+100", 1.5e10, false, true, "只读取前 9 个字符：按 1.5e+10 计算"},
        {"1234567890x", 123456789, false, false, "文本不全是数字，按 123456789 计算"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // One reading supplies the value, both flags and the note, so the note's number has to
        // agree with the value the calculation uses.
        const FieldReading r = readingOf(c.text);
        EXPECT_EQ(r.value, c.value);
        EXPECT_EQ(r.wholeNumber, c.whole);
        EXPECT_EQ(r.cut, c.cut);
        EXPECT_EQ(readingNote(r), c.note);
    }
}

// The record notes a cut number as the dialog does.
TEST(Record, NotesACutNumberAsCut)
{
    FieldTexts fields = engineersCase();
    // Eleven characters, of which the first nine are "20000.000". The value stays 20000 and the
    // results do not change, yet the reader must still be told that the text was cut.
    fields[1003] = "20000.00001";
    const std::string html =
        recordHtml(runFields(fields, Mode::Design, Arrangement::Aligned, 726, {.collect = true}), "2026-01-01");
    EXPECT_NE(html.find("只读取前 9 个字符：按 20000 计算"), std::string::npos);
}

// A click without solution names a cause where the inputs show one, with the
// values as read; the everyday case shows none.
TEST(Calculation, NoSolutionCauseFromTheInputs)
{
    // Equality already counts as a cause: with 1001 and 1005 empty both read as 0, and a cold
    // outlet of 0 is "not below" a hot inlet of 0. A rating does not read the outlets, so it
    // compares the two inlets instead, 85 against 80, and also the diameters, 20 outside against
    // 25 inside.
    const struct {
        const char* name;
        Mode mode;
        std::vector<std::pair<int, const char*>> changes;
        const char* cause;
    } cases[] = {
        {"everyday design", Mode::Design, {}, ""},
        {"everyday rating", Mode::Rating, {}, ""},
        {"cold out above hot in", Mode::Design, {{1005, "95"}}, "冷出口 95 ℃ 不低于热入口 80 ℃"},
        {"hot out below cold in", Mode::Design, {{1002, "15"}}, "热出口 15 ℃ 不高于冷入口 20 ℃"},
        {"no cold flow", Mode::Design, {{1003, "0"}}, "冷流量 0 kg/h 不大于 0"},
        {"empty fields", Mode::Design, {{1001, ""}, {1005, ""}}, "冷出口 0 ℃ 不低于热入口 0 ℃"},
        {"rating, cold in above hot in", Mode::Rating, {{1004, "85"}}, "冷入口 85 ℃ 不低于热入口 80 ℃"},
        {"rating, tube wall inside out", Mode::Rating, {{1021, "20"}}, "外径 20 mm 不大于内径 25 mm"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The base case has to match the mode, because the design case has no tube diameters and
        // the rating case no outlet temperatures. Each row then changes only what its cause needs.
        FieldTexts fields = c.mode == Mode::Rating ? ratingCase() : engineersCase();
        for (const auto& [id, text] : c.changes)
            fields[id] = text;
        EXPECT_EQ(noSolutionCause(fields, c.mode), c.cause);
    }
}

// -------------------------------------------------------------- runners-up

TEST(RunnersUp, KeepTheTenSmallestBelowTheStartEarlierFirstOnTies)
{
    RunnersUp<int> r(1.0);
    r.offer(1.0, 0);  // the start value itself does not count
    r.offer(std::nan(""), 1);
    // Ten of these twelve fill the list with records 10 to 19. Records 20 and 21 only tie with the
    // last row of a full list and are turned away.
    for (int i = 0; i < 12; ++i)
        r.offer(0.5, 10 + i);  // ties keep arrival order
    // A smaller deviation goes in at the front and pushes out the last row, record 19.
    r.offer(0.25, 30);
    r.offer(0.5, 31);  // a tie with the last of a full list does not enter
    ASSERT_EQ(r.rows().size(), kRunnersUpCount);
    EXPECT_EQ(r.rows()[0].record, 30);
    // What remains after record 30 is 10 to 18 in arrival order, so row 1 holds 10 and row 9 holds
    // 18.
    for (std::size_t i = 1; i < r.rows().size(); ++i)
        EXPECT_EQ(r.rows()[i].record, 10 + int(i) - 1);
}

TEST(RunnersUp, TheClickCollectsWhatItWritesAndTheFirstIsShown)
{
    for (const DesignSearchCase& c : designSearchCases()) {
        SCOPED_TRACE(c.name);
        // The click with everything collected writes what the plain click writes,
        // and its first runner-up is the point the fields show.
        const Outcome collected = runFields(c.fields, Mode::Design, c.arrangement, 726, {.collect = true});
        const Outcome plain = runFields(c.fields, Mode::Design, c.arrangement, 726);
        // Stops the case here when the lengths differ, because the loop below indexes both lists
        // by the same i.
        ASSERT_EQ(collected.writes.size(), plain.writes.size());
        for (std::size_t i = 0; i < plain.writes.size(); ++i) {
            EXPECT_EQ(collected.writes[i].id, plain.writes[i].id);
            EXPECT_EQ(collected.writes[i].text, plain.writes[i].text);
        }
        EXPECT_EQ(collected.drawing, plain.drawing);
        EXPECT_EQ(collected.noSolution, plain.noSolution);
        // The best record and the ranked list must agree on whether there is a solution. ASSERT is
        // needed because front() on an empty list is undefined.
        ASSERT_EQ(collected.designBest.has_value(), !collected.designRunnersUp.empty());
        // Cases without a solution, such as the one with no arrangement, have nothing further to
        // compare.
        if (!collected.designBest)
            continue;
        // Compared as field texts, since the plain click keeps its results only in that form. A
        // difference beyond ten significant digits would not show here.
        const DesignRecord& first = collected.designRunnersUp.front().record;
        EXPECT_EQ(writeField(first.di), text(plain, 1020));
        EXPECT_EQ(writeField(first.do_), text(plain, 1021));
        EXPECT_EQ(writeField(first.tw), text(plain, 1044));
        EXPECT_EQ(writeField(first.Ucal), text(plain, 1025));
        EXPECT_EQ(writeField(first.Ureq), text(plain, 1033));
        // The deviation of a design is |Ureq − Ucal| relative to Ucal. Comparing bits means the
        // expression must stay in this form: dividing first and subtracting 1 could round
        // differently.
        EXPECT_TRUE(
            sameBits(collected.designRunnersUp.front().deviation, std::fabs((first.Ureq - first.Ucal) / first.Ucal)));
        // The wall check holds at the best point.
        ASSERT_TRUE(collected.detail);
        EXPECT_LT(collected.detail->wallDeviation, kWallCheckTolerance);
    }
}

TEST(RunnersUp, RatingRanksHotOutletsAndTheFirstIsShown)
{
    const Outcome collected = runFields(ratingCase(), Mode::Rating, Arrangement::Aligned, 726, {.collect = true});
    const Outcome plain = runFields(ratingCase(), Mode::Rating, Arrangement::Aligned, 726);
    ASSERT_FALSE(plain.noSolution);
    ASSERT_FALSE(collected.ratingRunnersUp.empty());
    EXPECT_LE(collected.ratingRunnersUp.size(), kRunnersUpCount);
    for (std::size_t i = 0; i < plain.writes.size(); ++i)
        EXPECT_EQ(collected.writes[i].text, plain.writes[i].text);
    const RatingRecord& first = collected.ratingRunnersUp.front().record;
    // A rating is ranked by heat, |Qd − Qcal| relative to Qcal, where a design is ranked by
    // coefficients.
    EXPECT_TRUE(sameBits(collected.ratingRunnersUp.front().deviation, std::fabs((first.Qd - first.Qcal) / first.Qcal)));
    EXPECT_EQ(writeField(first.Tho), text(plain, 1002));
    EXPECT_EQ(writeField(first.Qcal), text(plain, 1006));
    // Each hot outlet temperature may appear once only, so the list offers different outlets and
    // not several wall temperatures of the same one.
    std::set<double> thos;
    for (const auto& row : collected.ratingRunnersUp)
        EXPECT_TRUE(thos.insert(row.record.Tho).second);
    // The same 61 × 81 grid points that the search test counts, here reported through the click.
    EXPECT_EQ(collected.stats.points, 4941);
    ASSERT_TRUE(collected.detail);
    EXPECT_LT(collected.detail->wallDeviation, kWallCheckTolerance);
    // The hot side at Thm = (80 + Tho)/2 uses the row of its band.
    EXPECT_EQ(collected.detail->Thm, (80 + first.Tho) / 2);
    // Collecting records one reading for each field the mode reads, including fields left empty.
    EXPECT_EQ(collected.reads.size(), fieldsRead(Mode::Rating).size());
}

// --------------------------------------------------------------- case files

TEST(CaseFile, KeepsTextsModeAndArrangementByteForByte)
{
    Case c;
    c.fields = engineersCase();
    // Texts that a careless reader would alter: blanks at both ends, an equals sign inside the
    // text, and full-width digits that are not read as a number. A line therefore has to be split
    // at its first equals sign and must not be trimmed.
    c.fields[1087] = " 9o =x ";
    c.fields[1000] = "９０";
    c.mode = Mode::Rating;
    c.arrangement = Arrangement::None;
    const auto file = writeCase(c);
    ASSERT_TRUE(file.ok());
    const std::string& content = *file;
    // rfind with position 0 can match only at the start, so this checks that the content begins
    // with the header and the first two fields in ascending order.
    EXPECT_EQ(content.rfind("# second case 1\n1000=９０\n1001=80\n", 0), 0u);
    EXPECT_NE(content.find("\n1087= 9o =x \n"), std::string::npos);
    EXPECT_NE(content.find("\nmode=校核\narrangement=none\n"), std::string::npos);
    const auto back = readCase(content);
    ASSERT_TRUE(back.ok());
    const Case& read = *back;
    // Fields missing from the written case come back as present but empty. at() throws if the
    // reader leaves a field out.
    for (const FieldInfo& f : kFields)
        EXPECT_EQ(read.fields.at(f.id), c.fields.count(f.id) ? c.fields.at(f.id) : "");
    EXPECT_EQ(read.mode, Mode::Rating);
    EXPECT_EQ(read.arrangement, Arrangement::None);
    EXPECT_EQ(content.find("record."), std::string::npos);  // none set, none written

    // Of the three entries only the middle one is filled, and only that one gets a line. It is
    // added after everything else, so the earlier content stays the same byte for byte.
    c.record = {"", " 张工=设计 ", ""};
    const std::string withRecord = writeCase(c).value();
    EXPECT_EQ(withRecord, content + "record.designer= 张工=设计 \n");
    EXPECT_EQ(readCase(withRecord).value().record, c.record);

    // A line break inside a text would split its line in two and could not be read back. Writing
    // is refused, and the error carries the number of the field concerned.
    c.fields[1001] = "a\nb";
    const auto bad = writeCase(c);
    ASSERT_FALSE(bad.ok());
    EXPECT_EQ(bad.error().id, 1001);
}

TEST(CaseFile, ErrorsNameTheirLine)
{
    const struct {
        const char* content;
        std::size_t line;
        const char* says;
    } cases[] = {
        {"# second case 2\n", 1, "# second case 1"},
        {"# second case 1\n1001=80\n\nmode=design\n", 4, "mode"},
        {"# second case 1\narrangement=顺流\n", 2, "arrangement"},
        {"# second case 1\n1027=1\n", 2, "1027"},
        {"# second case 1\n1001=1\n1001=2\n", 3, "1001"},
        {"# second case 1\n1001\n", 2, "="},
        {"# second case 1\nrecord.checker=x\nrecord.title=y\n", 3, "record.title"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const auto r = readCase(c.content);
        // The error is fetched only after the failure is certain, because error() is meant for a
        // failed result.
        ASSERT_FALSE(r.ok());
        const auto& e = r.error();
        EXPECT_EQ(e.line, c.line);
        EXPECT_NE(e.message.find(c.says), std::string::npos) << e.message;
    }
}

// ------------------------------------------------------------------ record

// The cells of the record's results table: field number -> {text, unit, note}. Each
// row reads <tr><td>CAPTION</td><td>NUMBER</td><td class="num">TEXT</td><td>UNIT</td><td>NOTE</td></tr>
// (a text that is no number in a plain <td>).
struct ResultRow {
    std::string text, unit, note;
};
// Cuts the results table out of the page first, so rows of other tables cannot be mistaken for
// results. On a page without this table substr throws, so it suits only records that have one.
std::map<int, ResultRow> resultRows(const std::string& html)
{
    std::map<int, ResultRow> cells;
    const std::size_t from = html.find("<table id=\"results\">");
    const std::size_t to = html.find("</table>", from);
    const std::string table = html.substr(from, to - from);
    // Returns the contents of the next cell and moves the position past it. Looking for the
    // closing bracket of the opening tag handles cells with and without a class attribute, and 5
    // is the length of "</td>".
    auto cell = [&](std::size_t& at) {
        const std::size_t open = table.find('>', table.find("<td", at)) + 1;
        const std::size_t close = table.find("</td>", open);
        at = close + 5;
        return table.substr(open, close - open);
    };
    for (std::size_t row = table.find("<tr><td>"); row != std::string::npos; row = table.find("<tr><td>", row + 1)) {
        std::size_t at = row;
        // The caption is not kept, but it has to be read to reach the number. The calls must stay
        // in column order, since each one starts where the previous one ended.
        cell(at);  // caption
        const std::string number = cell(at);
        // Keyed by field number, so two rows for one field would collapse into one and be noticed
        // where the callers compare the number of rows with the number of writes.
        ResultRow& r = cells[std::stoi(number)];
        r.text = cell(at);
        r.unit = cell(at);
        r.note = cell(at);
    }
    return cells;
}
std::map<int, std::string> resultCells(const std::string& html)
{
    std::map<int, std::string> texts;
    for (const auto& [id, row] : resultRows(html))
        texts[id] = row.text;
    return texts;
}

TEST(Record, ResultTextsEqualTheFieldTextsAndTheTubeSheetIsTheDrawing)
{
    FieldTexts fields = engineersCase();
    fields[1026] = "5块";  // read as 5, listed as not wholly a number
    const Outcome collected = runFields(fields, Mode::Design, Arrangement::Staggered, 726, {.collect = true});
    const std::string html = recordHtml(collected, "2026-12-16");
    const auto cells = resultCells(html);
    ASSERT_EQ(cells.size(), collected.writes.size());
    // The record sets numbers in its own notation, so the written text goes through the same
    // conversion before the comparison.
    for (const FieldWrite& w : collected.writes)
        EXPECT_EQ(cells.at(w.id), common::record::engineerNumber(w.text)) << w.id;
    EXPECT_NE(html.find("拆流板数 按 5 计算"), std::string::npos);
    EXPECT_NE(html.find("<td>叉流</td>"), std::string::npos);
    // The count of grid points has to appear as a cell of its own, which ties the printed
    // statistics to this click.
    EXPECT_NE(html.find("<td class=\"num\">" + std::to_string(collected.stats.points) + "</td>"), std::string::npos);
    EXPECT_NE(html.find("<table id=\"runners-up\">"), std::string::npos);

    // Every ellipse of the drawing is in the SVG, with the dialog's colours.
    const std::string svg = tubeSheetSvg(*collected.drawing, 726);
    std::size_t ellipses = 0, drawn = 0;
    for (std::size_t p = svg.find("<ellipse"); p != std::string::npos; p = svg.find("<ellipse", p + 1))
        ++ellipses;
    // The comparison yields 0 or 1, so the sum counts the ellipses. The drawing also holds other
    // kinds of shapes.
    for (const DrawPrimitive& p : *collected.drawing)
        drawn += p.kind == DrawPrimitive::Kind::Ellipse;
    EXPECT_EQ(ellipses, drawn);
    // The square sits at the right end of the 726 wide area: 476.5 + 249 = 725.5, with its edges
    // on half units.
    EXPECT_NE(svg.find("<rect x=\"476.5\" y=\"0.5\" width=\"249\" height=\"249\" fill=\"#ffffff\" stroke=\"#000000\""),
              std::string::npos);
    EXPECT_NE(svg.find("stroke=\"#ff0000\""), std::string::npos);
    EXPECT_NE(html.find(svg), std::string::npos);
    expectWellFormedHtml(html);
}

TEST(Record, SvgNumbersKeepTheirPointUnderADecimalCommaLocale)
{
    // The window's toolkit sets the C library's locale from the environment.
    const Outcome collected = runFields(engineersCase(), Mode::Design, Arrangement::Staggered, 726, {.collect = true});
    // The chart needs fractional coordinates: if its numbers were all whole, no decimal point
    // would be written and the locale could not show an effect.
    common::record::Chart chart;  // whole-numbered ticks, fractional coordinates
    chart.series = {{"s", "#000000", {0, 3.3, 10}, {0, 47.25, 100}}};
    const std::string svg = tubeSheetSvg(*collected.drawing, 726);
    const std::string plot = common::record::lineChart(chart);
    const std::string html = recordHtml(collected, "2026-12-16");
    // Makes sure the texts contain a decimal point at all, since otherwise the comparisons below
    // would prove nothing.
    ASSERT_NE(svg.find("x=\"476.5\""), std::string::npos);
    ASSERT_NE(plot.find(".5"), std::string::npos);

    // The reference texts have to exist before this line, because from here on the C library
    // writes and reads a decimal comma.
    CommaLocale comma;
    ASSERT_TRUE(comma.active()) << "no locale with a decimal comma could be set (package locales)";
    EXPECT_EQ(tubeSheetSvg(*collected.drawing, 726), svg);
    EXPECT_EQ(common::record::lineChart(chart), plot);
    EXPECT_EQ(recordHtml(collected, "2026-12-16"), html);
}

TEST(Record, ANoSolutionClickShowsTheMessageAndWhatWasWritten)
{
    // Without an arrangement the search finds nothing, but the heat balance is still written, so
    // the results table mixes filled and empty cells.
    const Outcome collected = runFields(engineersCase(), Mode::Design, Arrangement::None, 726, {.collect = true});
    ASSERT_TRUE(collected.noSolution);
    const std::string html = recordHtml(collected, "2026-12-16");
    EXPECT_NE(html.find(noSolutionMessage()), std::string::npos);
    const auto cells = resultCells(html);
    ASSERT_EQ(cells.size(), collected.writes.size());
    for (const FieldWrite& w : collected.writes)
        EXPECT_EQ(cells.at(w.id), common::record::engineerNumber(w.text)) << w.id;
    EXPECT_EQ(cells.at(1006), "466666.6667");
    EXPECT_EQ(cells.at(1020), "");
    // The outcome itself does carry a drawing here, so it is the record that leaves it out.
    EXPECT_EQ(html.find("<svg"), std::string::npos);  // a click without a result draws no tube sheet
    expectWellFormedHtml(html);

    EXPECT_NE(html.find("<td>设计</td>"), std::string::npos);
    EXPECT_NE(html.find("<td>未选择</td>"), std::string::npos);

    // With no mode nothing is written and the results table is missing altogether. The page is
    // searched directly because resultCells needs that table. The chosen arrangement is still
    // reported.
    const std::string none = recordHtml(runFields({}, Mode::None, Arrangement::Aligned, 726, {.collect = true}), "d");
    EXPECT_EQ(none.find("<table id=\"results\">"), std::string::npos);
    EXPECT_NE(none.find("<td>未选择（计算不进行）</td>"), std::string::npos);
    EXPECT_NE(none.find("<td>顺流</td>"), std::string::npos);
    expectWellFormedHtml(none);
}

}  // namespace

// Every result row has its unit or "—"; fields the click did not write but the window
// still shows are listed as an earlier click's results.
TEST(Record, ResultRowsCarryUnitsAndMarkEarlierResults)
{
    const Outcome design = runFields(engineersCase(), Mode::Design, Arrangement::Staggered, 726, {.collect = true});
    const Outcome rating = runFields(engineersCase(), Mode::Rating, Arrangement::Staggered, 726, {.collect = true});
    RecordContext context;
    // Hands over every text of the design, including those of fields the rating writes as well.
    // For those the rating's own result must win, which the empty note confirms.
    for (const FieldWrite& w : design.writes)
        context.earlierResults.emplace_back(w.id, w.text);
    const auto rows = resultRows(recordHtml(rating, "2026-12-16", context));
    std::size_t earlier = 0;
    for (const auto& [id, row] : rows) {
        EXPECT_FALSE(row.unit.empty()) << id;
        const bool written =
            std::any_of(rating.writes.begin(), rating.writes.end(), [&](const FieldWrite& w) { return w.id == id; });
        EXPECT_EQ(row.note, written ? "" : "上一次计算的结果") << id;
        // Adds 1 for each row this click did not write.
        earlier += !written;
    }
    // Guards against a loop that never met an earlier result. Seven fields are written by a design
    // only: 1000, 1020, 1021, 1085, 1086, 1087 and 1089.
    EXPECT_GT(earlier, 0u);  // 管侧损失, 体积 … are a design's alone
    // The record's spelling of the unit, not the "w/m2k" of the button.
    EXPECT_EQ(rows.at(1025).unit, "W/(m²·K)");
    EXPECT_EQ(rows.at(1029).unit, "—");
}
