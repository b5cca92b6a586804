/*
 * Reads and writes a whole case, which holds input texts, record fields and cost texts, as one
 * casefile text. Each parsed entry is routed by name to the group that recognises it, and writing
 * refuses the case at the first text that cannot be stored. A reader can start from an existing
 * case, whose texts stay wherever the content has no entry.
 */
#include "tolvane1/case_file.h"

#include <vector>

#include "tolvane1/fields.h"

namespace tolvane1 {

namespace {

std::vector<std::string_view> entryNames()
{
    std::vector<std::string_view> names;
    for (const InputFieldInfo& f : kInputFields)
        names.push_back(f.name);
    for (std::string_view name : common::casefile::kRecordFieldNames)
        names.push_back(name);
    for (std::string_view name : kCostFieldNames)
        names.push_back(name);
    return names;
}

// The message shows the caption of an input field and falls back to the plain entry name for
// record and cost texts, which have no input caption to show.
CaseWriteError unstorable(std::string_view name)
{
    const InputFieldInfo* f = findInputField(name);
    const std::string_view shown = f ? f->caption : name;
    return {std::string(name), "“" + std::string(shown) + "”的文本含有换行或无效字符，不能保存。"};
}

}  // namespace

common::Result<Case, common::casefile::ReadError> readCaseOver(std::string_view content, Case base)
{
    auto parsed = common::casefile::parse(content, kCaseMarker, entryNames());
    if (!parsed)
        return std::move(parsed).error();
    // Each lookup returns null for a name outside its group, so the chain ends at inputText, whose
    // result is dereferenced unchecked. A name added to entryNames() therefore needs a lookup here
    // that knows it.
    for (const common::casefile::Entry& e : *parsed) {
        if (std::string* text = common::casefile::recordField(base.record, e.name))
            *text = e.text;
        else if (std::string* cost = costField(base.cost, e.name))
            *cost = e.text;
        else
            *inputText(base.fields, e.name) = e.text;
    }
    return base;
}

common::Result<Case, common::casefile::ReadError> readCase(std::string_view content)
{
    return readCaseOver(content, Case{});
}

common::Result<std::string, CaseWriteError> writeCase(const Case& c)
{
    std::vector<common::casefile::Entry> entries;
    for (const InputFieldInfo& f : kInputFields) {
        const std::string& text = c.fields.*(f.text);
        if (!common::casefile::storable(text))
            return unstorable(f.name);
        entries.push_back({std::string(f.name), text});
    }
    for (std::string_view name : common::casefile::kRecordFieldNames) {
        if (!common::casefile::storable(*common::casefile::recordField(c.record, name)))
            return unstorable(name);
    }
    for (std::string_view name : kCostFieldNames)
        if (!common::casefile::storable(*costField(c.cost, name)))
            return unstorable(name);
    common::casefile::appendRecordEntries(entries, c.record);
    // Empty costs get no entry, unlike input texts, which are added whether empty or not. When
    // such a text is read over a base whose cost.rate is "0.1", that "0.1" stays.
    for (std::string_view name : kCostFieldNames)
        if (const std::string& text = *costField(c.cost, name); !text.empty())
            entries.push_back({std::string(name), text});
    return common::casefile::format(kCaseMarker, entries);
}

}  // namespace tolvane1
