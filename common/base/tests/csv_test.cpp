// Reading and writing comma-separated cases: quoting, line ends, the byte-order mark.
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/csv.h"

namespace {

using Rows = std::vector<std::vector<std::string>>;
using common::csv::parse;

// Drops the line numbers, so that a table of cases can be compared by its fields alone.
Rows fieldsOf(const std::vector<common::csv::Record>& records)
{
    Rows rows;
    for (const auto& r : records)
        rows.push_back(r.fields);
    return rows;
}

// The same text read record by record from a stream, as a long sweep is read.
common::Result<std::vector<common::csv::Record>, common::csv::ReadError> readStream(const std::string& text)
{
    std::istringstream in(text);
    common::csv::Reader reader(in);
    std::vector<common::csv::Record> records;
    // An empty result from next() means either the end of the text or a fault, so error() has to
    // be asked after the loop before the records count as complete.
    while (auto record = reader.next())
        records.push_back(std::move(*record));
    if (reader.error())
        return *reader.error();
    // Once the end is reached, a further call still gives nothing.
    EXPECT_FALSE(reader.next());
    return records;
}

// One input text and the fields expected from it, used for both the whole-text parser and the
// stream reader.
struct ParseCase {
    const char* name;
    std::string text;
    Rows rows;
};

TEST(CsvRead, SplitsRecordsAndFields)
{
    const std::string bom = "\xEF\xBB\xBF";
    // LF, CRLF and a lone CR each end a record. A final line break adds no further record, yet a
    // blank line in between is a record with one empty field: "a\n\nb\n" gives three records.
    // Separators count the same way, so ",," is three empty fields. A quote opens a quoted field
    // only as the field's first character; later in an unquoted field it is plain text.
    const std::vector<ParseCase> cases = {
        {"plain with final LF", "mode,txtb2\nequal,0.05\n", {{"mode", "txtb2"}, {"equal", "0.05"}}},
        {"no final line break", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
        {"CRLF line ends", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"lone CR line ends", "a\r1\r", {{"a"}, {"1"}}},
        {"byte-order mark dropped", bom + "mode\r\ncooling\r\n", {{"mode"}, {"cooling"}}},
        {"mark only at the very start", "a\n" + bom + "x\n", {{"a"}, {bom + "x"}}},
        {"part of a mark is text", "\xEF\xBB\"x\",y\n", {{"\xEF\xBB\"x\"", "y"}}},
        {"empty fields kept", ",,\n", {{"", "", ""}}},
        {"blank line is one empty field", "a\n\nb\n", {{"a"}, {""}, {"b"}}},
        {"quoted comma", "\"0,5\",x\n", {{"0,5", "x"}}},
        {"doubled quotes", "\"say \"\"hi\"\"\",\"\"\"\"\n", {{"say \"hi\"", "\""}}},
        {"line breaks inside quotes kept", "\"a\nb\",\"c\r\nd\"\r\ne\n", {{"a\nb", "c\r\nd"}, {"e"}}},
        {"quoted empty field", "\"\",x\n", {{"", "x"}}},
        {"UTF-8 passes through", "Combo2\n保温材料石棉(580)\n", {{"Combo2"}, {"保温材料石棉(580)"}}},
        {"blanks belong to the field", " a , b \n", {{" a ", " b "}}},
        {"quote inside an unquoted field is text", "a\"b\n", {{"a\"b"}}},
        {"empty text", "", {}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const auto parsed = parse(c.text);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(fieldsOf(*parsed), c.rows);
        // The reader must agree with parse on each row, including marks, quotes and line ends.
        const auto streamed = readStream(c.text);
        ASSERT_TRUE(streamed);
        EXPECT_EQ(fieldsOf(*streamed), c.rows);
    }
}

TEST(CsvRead, RecordsKnowTheirStartingLine)
{
    for (const auto& parsed : {parse("h\n\"x\ny\"\r\nz\n"), readStream("h\n\"x\ny\"\r\nz\n")}) {
        ASSERT_TRUE(parsed);
        const auto& records = *parsed;
        ASSERT_EQ(records.size(), 3u);
        EXPECT_EQ(records[0].line, 1u);
        EXPECT_EQ(records[1].line, 2u);
        EXPECT_EQ(records[2].line, 4u);
    }
}

TEST(CsvRead, RejectsBrokenQuoting)
{
    struct ErrorCase {
        const char* text;
        std::size_t line;
    };
    const std::vector<ErrorCase> cases = {
        {"a\n\"never closed\n", 2},
        {"a\n\"x\"y\n", 2},
        {"\"x\" ,y\n", 1},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.text);
        for (const auto& parsed : {parse(c.text), readStream(c.text)}) {
            ASSERT_FALSE(parsed);
            EXPECT_EQ(parsed.error().line, c.line);
        }
    }
}

TEST(CsvWrite, QuotesOnlyWhereNeeded)
{
    using common::csv::quoteField;
    // An empty field and non-ASCII text stay bare. A comma, a quote, a line break or a leading
    // blank brings quotes, and each inner quote is doubled. The leading blank is quoted although
    // parse here would keep it without quotes.
    EXPECT_EQ(quoteField("123.45"), "123.45");
    EXPECT_EQ(quoteField(""), "");
    EXPECT_EQ(quoteField("保温材料石棉(700)"), "保温材料石棉(700)");
    EXPECT_EQ(quoteField("a,b"), "\"a,b\"");
    EXPECT_EQ(quoteField("say \"hi\""), "\"say \"\"hi\"\"\"");
    EXPECT_EQ(quoteField("two\nlines"), "\"two\nlines\"");
    EXPECT_EQ(quoteField(" padded"), "\" padded\"");
    EXPECT_EQ(common::csv::formatRecord({"a", "", "b,c"}), "a,,\"b,c\"\n");
}

TEST(CsvWrite, ReadsBackWhatItWrote)
{
    // The rows put each special character in a field, among them a CRLF, a field that is only a
    // line break, and a row of four empty fields, which must not collapse into fewer.
    const Rows rows = {
        {"mode", "Combo2", "txtb2", "error"},
        {"cooling", "保温材料石棉(580)", "0.05", ""},
        {"equal", "a,b", "\"quoted\"", "type-mismatch: 类型不匹配\r\nline"},
        {"", " lead", "trail ", "\n"},
        {"", "", "", ""},
    };
    std::string text;
    // formatRecord ends its record with a line feed itself, so the pieces are joined without a
    // separator.
    for (const auto& r : rows)
        text += common::csv::formatRecord(r);
    const auto parsed = parse(text);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(fieldsOf(*parsed), rows);
}

}  // namespace
