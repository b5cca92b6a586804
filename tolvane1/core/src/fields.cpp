/*
 * Finds field descriptors by exact, case-sensitive name in linear table scans, and uses them to
 * reach input texts and build captions.
 */
#include "tolvane1/fields.h"

namespace tolvane1 {

const InputFieldInfo* findInputField(std::string_view name)
{
    for (const InputFieldInfo& f : kInputFields) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

const FieldInfo* findResultField(std::string_view name)
{
    for (const FieldInfo& f : kResultFields) {
        if (f.name == name)
            return &f;
    }
    return nullptr;
}

std::string* inputText(FieldTexts& in, std::string_view name)
{
    const InputFieldInfo* f = findInputField(name);
    // The pointer aims into the caller's `in` and must not outlive it; an unknown name gives null.
    return f ? &(in.*(f->text)) : nullptr;
}

std::string captionWithUnit(const FieldInfo& f)
{
    std::string text(f.caption);
    // Without a unit, the caption stays bare instead of ending in empty brackets.
    if (!f.unit.empty()) {
        text += "（";
        text += f.unit;
        text += "）";
    }
    return text;
}

}  // namespace tolvane1
