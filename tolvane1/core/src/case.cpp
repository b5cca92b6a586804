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
    return names;
}

}  // namespace

std::variant<InputTexts, common::casefile::ReadError> readCaseOver(std::string_view content, InputTexts base)
{
    auto parsed = common::casefile::parse(content, kCaseMarker, inputNames());
    if (auto* error = std::get_if<common::casefile::ReadError>(&parsed))
        return *error;
    for (const common::casefile::Entry& e : std::get<std::vector<common::casefile::Entry>>(parsed))
        *inputText(base, e.name) = e.text;
    return base;
}

std::variant<InputTexts, common::casefile::ReadError> readCase(std::string_view content)
{
    return readCaseOver(content, InputTexts{});
}

std::variant<std::string, UnstorableText> writeCase(const InputTexts& in)
{
    std::vector<common::casefile::Entry> entries;
    for (const InputFieldInfo& f : kInputFields) {
        const std::string& text = in.*(f.text);
        if (!common::casefile::storable(text))
            return UnstorableText{std::string(f.name)};
        entries.push_back({std::string(f.name), text});
    }
    return common::casefile::format(kCaseMarker, entries);
}

}  // namespace tolvane1
