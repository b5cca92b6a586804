/*
 * Converts between the text of a case file and a list of entries. parse() goes through the content
 * once, line by line, and returns at the first fault, so a caller gets either the full list or one
 * error. format() is the way back and checks nothing itself; it relies on storable(), which shares
 * validUtf8() with parse(). The record.* entries travel in the same list and are tied to their
 * struct by position in kRecordFieldNames.
 */
#include "common/case_file.h"

#include <algorithm>

namespace common::casefile {

bool validUtf8(std::string_view text)
{
    const auto* s = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t n = text.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned c = s[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        std::size_t len;
        unsigned lo = 0x80, hi = 0xBF;  // bounds of the second byte
        // Lead bytes C0 and C1 could only start overlong forms and F5 upwards would pass U+10FFFF,
        // so they are refused below, as is a stray continuation byte. E2 82 AC passes as three
        // bytes; ED A0 80 fails because its second byte is over 9F.
        if (c >= 0xC2 && c <= 0xDF) {
            len = 2;
        } else if (c >= 0xE0 && c <= 0xEF) {
            len = 3;
            if (c == 0xE0)
                lo = 0xA0;  // overlong
            if (c == 0xED)
                hi = 0x9F;  // surrogates
        } else if (c >= 0xF0 && c <= 0xF4) {
            len = 4;
            if (c == 0xF0)
                lo = 0x90;  // overlong
            if (c == 0xF4)
                hi = 0x8F;  // beyond U+10FFFF
        } else {
            return false;
        }
        // Must come before s[i + 1] is read: a sequence cut off by the end of the text stops here.
        if (n - i < len)
            return false;
        if (s[i + 1] < lo || s[i + 1] > hi)
            return false;
        for (std::size_t k = 2; k < len; ++k)
            if (s[i + k] < 0x80 || s[i + k] > 0xBF)
                return false;
        i += len;
    }
    return true;
}

bool storable(std::string_view text) { return validUtf8(text) && text.find_first_of("\r\n") == std::string_view::npos; }

std::string describe(const ReadError& error) { return "第 " + std::to_string(error.line) + " 行：" + error.message; }

Result<std::vector<Entry>, ReadError> parse(std::string_view content, std::string_view marker,
                                            const std::vector<std::string_view>& names)
{
    std::vector<Entry> entries;
    std::size_t lineNo = 0;
    std::size_t pos = 0;
    bool sawMarker = false;
    // The second condition sends an empty content round once, so it is judged as an empty first
    // line, not returned as a case without entries. After a last line without LF, pos is one past
    // the size, which ends the loop.
    while (pos < content.size() || !sawMarker) {
        ++lineNo;
        std::size_t end = content.find('\n', pos);
        if (end == std::string_view::npos)
            end = content.size();
        std::string_view line = content.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        // Checked before a name from the line is quoted in a message, so the errors below are
        // themselves well-formed text.
        if (!validUtf8(line))
            return ReadError{lineNo, "不是有效的 UTF-8 文本"};
        if (!sawMarker) {
            // A byte-order mark left by an editor is no part of the marker.
            if (line.substr(0, 3) == "\xEF\xBB\xBF")
                line.remove_prefix(3);
            if (line != marker)
                return ReadError{lineNo, "第一行应为“" + std::string(marker) + "”"};
            sawMarker = true;
            continue;
        }
        if (line.empty())
            continue;
        const std::size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            return ReadError{lineNo, "缺少“=”，应为 名称=文本"};
        const std::string_view name = line.substr(0, eq);
        const std::string_view text = line.substr(eq + 1);
        if (std::find(names.begin(), names.end(), name) == names.end())
            return ReadError{lineNo, "未知的名称“" + std::string(name) + "”"};
        if (std::any_of(entries.begin(), entries.end(), [&](const Entry& e) { return e.name == name; }))
            return ReadError{lineNo, "名称“" + std::string(name) + "”重复出现"};
        // Only one CR was taken off the line end, so a second one, or one in mid-text, is still
        // here to be refused.
        if (text.find('\r') != std::string_view::npos)
            return ReadError{lineNo, "“" + std::string(name) + "”的文本中含有换行符"};
        if (std::find(std::begin(kRecordFieldNames), std::end(kRecordFieldNames), name) != std::end(kRecordFieldNames))
            if (const std::size_t n = characterCount(text); n > kRecordFieldMaxCharacters)
                return ReadError{lineNo, "“" + std::string(name) + "”最多 " +
                                             std::to_string(kRecordFieldMaxCharacters) + " 个字符，这里有 " +
                                             std::to_string(n) + " 个"};
        entries.push_back({std::string(name), std::string(text), lineNo});
    }
    return entries;
}

std::size_t characterCount(std::string_view text)
{
    // Every byte but a continuation byte starts a character.
    return std::size_t(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string* recordField(RecordFields& fields, std::string_view name)
{
    if (name == kRecordFieldNames[0])
        return &fields.project;
    if (name == kRecordFieldNames[1])
        return &fields.designer;
    if (name == kRecordFieldNames[2])
        return &fields.checker;
    return nullptr;
}

const std::string* recordField(const RecordFields& fields, std::string_view name)
{
    // The cast holds only while the other overload does nothing but take an address; the pointer
    // handed back is const again.
    return recordField(const_cast<RecordFields&>(fields), name);
}

void appendRecordEntries(std::vector<Entry>& entries, const RecordFields& fields)
{
    // Same order as kRecordFieldNames, whose index i is used below. Lengths are not checked here,
    // though parse() refuses a text over kRecordFieldMaxCharacters.
    const std::string* texts[] = {&fields.project, &fields.designer, &fields.checker};
    for (std::size_t i = 0; i < std::size(texts); ++i)
        if (!texts[i]->empty())
            entries.push_back({std::string(kRecordFieldNames[i]), *texts[i]});
}

std::string format(std::string_view marker, const std::vector<Entry>& entries)
{
    std::string out(marker);
    out += '\n';
    for (const Entry& e : entries) {
        // A name holding '=' would be split at that sign when read back. In a text it does no
        // harm: x=a=b reads as x and a=b.
        out += e.name;
        out += '=';
        out += e.text;
        out += '\n';
    }
    return out;
}

}  // namespace common::casefile
