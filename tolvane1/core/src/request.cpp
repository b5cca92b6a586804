/*
 * Turns name and text pairs into the calculation's input texts and runs the chosen calculation on
 * them. Settings are applied in order, so a repeated name keeps its last text, and the first
 * unknown name ends the request before anything is calculated.
 */
#include "tolvane1/request.h"

#include "tolvane1/fields.h"

namespace tolvane1 {

common::Result<FieldTexts, UnknownField> readFields(const std::vector<FieldSetting>& settings)
{
    FieldTexts in;
    for (const FieldSetting& s : settings) {
        std::string* text = inputText(in, s.first);
        if (!text)
            return UnknownField{s.first};
        *text = s.second;
    }
    return in;
}

common::Result<Outcome, UnknownField> runRequest(const Request& request)
{
    auto read = readFields(request.fields);
    if (!read)
        return std::move(read).error();
    return runFields(request.kind, *read, request.options);
}

std::optional<CalculationKind> calculationFromName(std::string_view word)
{
    if (word == "equal")
        return CalculationKind::EqualTemperature;
    if (word == "cooling")
        return CalculationKind::CoolingPipe;
    return std::nullopt;
}

}  // namespace tolvane1
