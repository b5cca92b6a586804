// The case-file reader of both programs, with each program's marker and input names.
// Any content either reads into entries or gives an error with a line of the file and
// the "第 N 行：" text; entries that read are storable, name known inputs once each,
// and write back into a file that reads to the same entries.
#include "common/case_file.h"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "second/case_file.h"
#include "second/fields.h"
#include "tolvane1/case_file.h"
#include "tolvane1/fields.h"

namespace casefile = common::casefile;

namespace {

struct Program {
    std::string_view marker;
    std::vector<std::string> names;
};

// The names each program's case files use: Tolvane1's input fields, and second's
// field numbers with its mode and arrangement.
const std::vector<Program>& programs()
{
    static const std::vector<Program> all = [] {
        Program tolvane1{tolvane1::kCaseMarker, {}};
        for (const tolvane1::InputFieldInfo& f : tolvane1::kInputFields)
            tolvane1.names.emplace_back(f.name);
        for (std::string_view name : tolvane1::kCostFieldNames)
            tolvane1.names.emplace_back(name);
        Program second{second::kCaseMarker, {}};
        for (const second::FieldInfo& f : second::kFields)
            second.names.push_back(std::to_string(f.id));
        second.names.insert(second.names.end(), {"mode", "arrangement"});
        return std::vector<Program>{tolvane1, second};
    }();
    return all;
}

void checkProgram(std::string_view content, const Program& p)
{
    const std::size_t lines = 1 + static_cast<std::size_t>(std::count(content.begin(), content.end(), '\n'));
    const std::vector<std::string_view> names(p.names.begin(), p.names.end());
    const auto parsed = casefile::parse(content, p.marker, names);
    if (!parsed) {
        const casefile::ReadError& e = parsed.error();
        fuzz::check(e.line >= 1 && e.line <= lines, "an error names a line of the file", std::to_string(e.line));
        fuzz::check(!e.message.empty(), "an error says what is wrong");
        fuzz::check(casefile::describe(e).rfind("第 " + std::to_string(e.line) + " 行：", 0) == 0,
                    "the error text starts with its line");
        return;
    }
    const auto& entries = *parsed;
    std::set<std::string> seen;
    for (const casefile::Entry& e : entries) {
        fuzz::check(std::find(p.names.begin(), p.names.end(), e.name) != p.names.end(), "a known name", e.name);
        fuzz::check(seen.insert(e.name).second, "each name once", e.name);
        fuzz::check(casefile::storable(e.text), "a text that was read can be stored", e.name);
    }
    const std::string written = casefile::format(p.marker, entries);
    const auto again = casefile::parse(written, p.marker, names);
    fuzz::check(again.ok(), "a written file reads again");
    const auto& reread = *again;
    fuzz::check(reread.size() == entries.size(), "as many entries read again");
    for (std::size_t k = 0; k < entries.size(); ++k) {
        fuzz::check(reread[k].name == entries[k].name && reread[k].text == entries[k].text,
                    "the same entries read again", entries[k].name);
    }
}

}  // namespace

// Each program's own reader on top: what it reads writes back to a file that reads
// to the same inputs, and what it refuses names a line.
void checkTolvane1(std::string_view content)
{
    const auto read = tolvane1::readCase(content);
    if (!read) {
        fuzz::check(read.error().line >= 1, "a Tolvane1 case error names a line");
        return;
    }
    const auto written = tolvane1::writeCase(*read);
    fuzz::check(written.ok(), "a Tolvane1 case that was read can be written");
    const auto again = tolvane1::readCase(*written);
    fuzz::check(again.ok(), "a written Tolvane1 case reads again");
    for (const tolvane1::InputFieldInfo& f : tolvane1::kInputFields)
        fuzz::check(again->fields.*(f.text) == read->fields.*(f.text), "a Tolvane1 case reads back to the same texts",
                    std::string(f.name));
    fuzz::check(again->record == read->record, "a Tolvane1 case reads back to the same record texts");
    fuzz::check(again->cost == read->cost, "a Tolvane1 case reads back to the same cost texts");
}

void checkSecond(std::string_view content)
{
    const auto read = second::readCase(content);
    if (!read) {
        fuzz::check(read.error().line >= 1, "a second case error names a line");
        return;
    }
    const second::Case& c = *read;
    const auto written = second::writeCase(c);
    fuzz::check(written.ok(), "a second case that was read can be written");
    const auto again = second::readCase(*written);
    fuzz::check(again.ok(), "a written second case reads again");
    const second::Case& back = *again;
    // A field the file leaves out reads as the empty text, and is written as such.
    auto text = [](const second::FieldTexts& f, int id) {
        const auto it = f.find(id);
        return it == f.end() ? std::string() : it->second;
    };
    bool same = back.mode == c.mode && back.arrangement == c.arrangement;
    for (const auto& [id, t] : c.fields)
        same = same && text(back.fields, id) == t;
    for (const auto& [id, t] : back.fields)
        same = same && text(c.fields, id) == t;
    fuzz::check(same, "a second case reads back to the same texts");
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    for (const Program& p : programs())
        checkProgram(content, p);
    checkTolvane1(content);
    checkSecond(content);
    return 0;
}
