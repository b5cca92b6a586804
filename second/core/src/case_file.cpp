/*
 * Converts a Case to case-file text and back. Reading hands the list of accepted entry names to
 * the shared parser, then sorts each parsed entry into the mode, the arrangement, a record text or
 * a numbered field. Writing goes the other way: fields in kFields order, then mode, arrangement
 * and record entries. Either direction returns an error at the first problem instead of a partial
 * result.
 */
#include "second/case_file.h"

#include <vector>

#include "second/fields.h"

namespace second {
namespace {

const std::vector<std::string>& names()
{
    // Built once, on the first call. The static vector owns the strings, so the string_views that
    // readCase takes of them stay valid.
    static const std::vector<std::string> all = [] {
        std::vector<std::string> v;
        for (const FieldInfo& f : kFields)
            v.push_back(std::to_string(f.id));
        v.push_back("mode");
        v.push_back("arrangement");
        for (std::string_view name : common::casefile::kRecordFieldNames)
            v.emplace_back(name);
        return v;
    }();
    return all;
}

}  // namespace

common::Result<Case, common::casefile::ReadError> readCase(std::string_view content)
{
    const std::vector<std::string_view> allowed(names().begin(), names().end());
    auto parsed = common::casefile::parse(content, kCaseMarker, allowed);
    if (!parsed)
        return std::move(parsed).error();
    Case c;
    for (const auto& e : *parsed) {
        if (e.name == "mode") {
            const auto mode = modeFromWord(e.text);
            // An unknown word is an error tied to the entry's line; "none" is a known word and
            // passes.
            if (!mode)
                return common::casefile::ReadError{e.line, "mode 应为 设计、校核 或 none，而不是“" + e.text + "”"};
            c.mode = *mode;
        } else if (e.name == "arrangement") {
            const auto arrangement = arrangementFromWord(e.text);
            if (!arrangement)
                return common::casefile::ReadError{e.line,
                                                   "arrangement 应为 1016、1017 或 none，而不是“" + e.text + "”"};
            c.arrangement = *arrangement;
        } else if (std::string* text = common::casefile::recordField(c.record, e.name)) {
            *text = e.text;
        } else {
            // std::stoi throws on a name that is not a number, so this branch relies on `allowed`:
            // after the named entries, only decimal ids from kFields are left.
            c.fields[std::stoi(e.name)] = e.text;
        }
    }
    return c;
}

common::Result<std::string, CaseWriteError> writeCase(const Case& c)
{
    std::vector<common::casefile::Entry> entries;
    for (const FieldInfo& f : kFields) {
        const auto it = c.fields.find(f.id);
        // A field absent from the map is written as empty text, so each id in kFields gets an
        // entry.
        const std::string text = it == c.fields.end() ? std::string() : it->second;
        if (!common::casefile::storable(text))
            return CaseWriteError{f.id, std::string("“") + f.caption + "”的文本含有换行符或不是 UTF-8，无法保存"};
        entries.push_back({std::to_string(f.id), text});
    }
    entries.push_back({"mode", modeWord(c.mode)});
    entries.push_back({"arrangement", arrangementWord(c.arrangement)});
    for (std::string_view name : common::casefile::kRecordFieldNames) {
        // Record texts have no field id, so the error carries 0 and names the entry in its
        // message.
        if (!common::casefile::storable(*common::casefile::recordField(c.record, name)))
            return CaseWriteError{0, "“" + std::string(name) + "”的文本含有换行符或不是 UTF-8，无法保存"};
    }
    common::casefile::appendRecordEntries(entries, c.record);
    return common::casefile::format(kCaseMarker, entries);
}

}  // namespace second
