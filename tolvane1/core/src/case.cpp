/*
 * Turns a set of input texts plus record fields into case text and back, with the shared casefile
 * module doing the parsing and formatting. Both directions go through the same input-field and
 * record-field name tables. Reading overlays the entries found on a base, so a name absent from
 * the content keeps the base's text; readCase is the same path started from a default-constructed
 * base.
 */
#include "tolvane1/case.h"

#include <vector>

#include "tolvane1/fields.h"

namespace tolvane1 {

namespace {

std::vector<std::string_view> inputNames()
{
    std::vector<std::string_view> names;
    for (const InputFieldInfo& f : kInputFields)
        names.push_back(f.name);
    for (std::string_view name : common::casefile::kRecordFieldNames)
        names.push_back(name);
    return names;
}

}  // namespace

std::variant<InputTexts, common::casefile::ReadError> readCaseOver(std::string_view content, InputTexts base,
                                                                   common::casefile::RecordFields* record)
{
    auto parsed = common::casefile::parse(content, kCaseMarker, inputNames());
    if (auto* error = std::get_if<common::casefile::ReadError>(&parsed))
        return *error;
    // Without a caller's record, record entries land here and are dropped; they must still match,
    // or they would fall through to the input lookup below.
    common::casefile::RecordFields ignored;
    for (const common::casefile::Entry& e : std::get<std::vector<common::casefile::Entry>>(parsed)) {
        // The inputText result is dereferenced unchecked, which relies on parse passing only names
        // from inputNames().
        if (std::string* text = common::casefile::recordField(record ? *record : ignored, e.name))
            *text = e.text;
        else
            *inputText(base, e.name) = e.text;
    }
    return base;
}

std::variant<InputTexts, common::casefile::ReadError> readCase(std::string_view content,
                                                               common::casefile::RecordFields* record)
{
    return readCaseOver(content, InputTexts{}, record);
}

std::variant<std::string, UnstorableText> writeCase(const InputTexts& in, const common::casefile::RecordFields& record)
{
    std::vector<common::casefile::Entry> entries;
    for (const InputFieldInfo& f : kInputFields) {
        const std::string& text = in.*(f.text);
        if (!common::casefile::storable(text))
            return UnstorableText{std::string(f.name)};
        entries.push_back({std::string(f.name), text});
    }
    // Record texts are checked before any are appended, so a refusal names the field and returns
    // no partial text.
    for (std::string_view name : common::casefile::kRecordFieldNames) {
        if (!common::casefile::storable(*common::casefile::recordField(record, name)))
            return UnstorableText{std::string(name)};
    }
    common::casefile::appendRecordEntries(entries, record);
    return common::casefile::format(kCaseMarker, entries);
}

}  // namespace tolvane1
