/*
 * Checks common::casefile, a text format with one marker line followed by name=text lines, in both
 * directions. One test formats entries and parses the text back; the others give parse
 * hand-written files and look at the entries or at the line and message of the error, or ask
 * storable about single texts. Every parse call here gets kMarker as the expected first line and
 * kNames as the accepted names.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common/case_file.h"

namespace {

using common::casefile::Entry;
using common::casefile::ReadError;

const std::vector<std::string_view> kNames = {"a", "b", "c", "record.project"};
constexpr std::string_view kMarker = "# demo case 1";

TEST(CaseFile, TextsSurviveAWriteAndReadByteForByte)
{
    // The order differs from kNames, and the texts hold outer blanks, nothing at all, and further
    // equals signs. Trimming, dropping empty texts, sorting or splitting at a later = would each
    // break the comparison.
    const std::vector<Entry> entries = {{"b", "  12.5 "}, {"a", ""}, {"c", "x=y=z，中文"}};
    const std::string file = common::casefile::format(kMarker, entries);
    EXPECT_EQ(file, "# demo case 1\nb=  12.5 \na=\nc=x=y=z，中文\n");
    const auto parsed = common::casefile::parse(file, kMarker, kNames);
    ASSERT_TRUE(parsed);
    const auto& back = *parsed;
    ASSERT_EQ(back.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(back[i].name, entries[i].name);
        EXPECT_EQ(back[i].text, entries[i].text);
    }
}

TEST(CaseFile, ToleratesCrlfABomBlankLinesAndNoFinalLineBreak)
{
    // The blank third line yields no entry, so two entries come back from four lines.
    const auto parsed = common::casefile::parse("\xEF\xBB\xBF# demo case 1\r\na=1\r\n\r\nb=2", kMarker, kNames);
    ASSERT_TRUE(parsed);
    const auto& back = *parsed;
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0].text, "1");
    EXPECT_EQ(back[1].text, "2");
}

TEST(CaseFile, BadFilesNameTheirLine)
{
    std::string title200;
    // This character takes three bytes in UTF-8, so the accepted title is 600 bytes long: the
    // limit of 200 counts characters, not bytes.
    for (int i = 0; i < 200; ++i)
        title200 += "工";
    EXPECT_TRUE(common::casefile::parse("# demo case 1\nrecord.project=" + title200 + "\n", kMarker, kNames));
    struct Case {
        const char* what;
        std::string file;
        std::size_t line;
        const char* fragment;
    };
    const Case cases[] = {
        {"empty file", "", 1, "第一行"},
        {"wrong marker", "# other case 1\na=1\n", 1, "第一行"},
        {"unknown name", "# demo case 1\na=1\nzz=2\n", 3, "未知的名称“zz”"},
        {"repeated name", "# demo case 1\na=1\nb=2\na=3\n", 4, "重复"},
        {"no equals sign", "# demo case 1\nabc\n", 2, "缺少“=”"},
        {"invalid UTF-8", "# demo case 1\na=\xC3\x28\n", 2, "UTF-8"},
        {"overlong UTF-8", "# demo case 1\na=\xC0\xAF\n", 2, "UTF-8"},
        {"surrogate", "# demo case 1\na=\xED\xA0\x80\n", 2, "UTF-8"},
        {"lone carriage return", "# demo case 1\na=1\r2\n", 2, "换行"},
        {"title text over 200 characters", "# demo case 1\na=1\nrecord.project=" + title200 + "X\n", 3,
         "“record.project”最多 200 个字符，这里有 201 个"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto parsed = common::casefile::parse(c.file, kMarker, kNames);
        ASSERT_FALSE(parsed);
        const ReadError& e = parsed.error();
        EXPECT_EQ(e.line, c.line);
        EXPECT_NE(e.message.find(c.fragment), std::string::npos) << e.message;
        // Searching backwards from position 0 can match only at the very start, so this tests a
        // prefix.
        EXPECT_EQ(common::casefile::describe(e).rfind("第 " + std::to_string(c.line) + " 行：", 0), 0u);
    }
}

TEST(CaseFile, StorableTexts)
{
    // A line break inside a text would end its entry early when read back, and the byte FF never
    // occurs in UTF-8.
    EXPECT_TRUE(common::casefile::storable(" 保温 1.5 "));
    EXPECT_FALSE(common::casefile::storable("a\nb"));
    EXPECT_FALSE(common::casefile::storable("a\rb"));
    EXPECT_FALSE(common::casefile::storable("\xFF"));
}

}  // namespace
