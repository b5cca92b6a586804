#include "tolvane1/request.h"

#include "tolvane1/fields.h"

namespace tolvane1 {

std::variant<InputTexts, UnknownInput> readInputs(const std::vector<InputSetting>& inputs)
{
    InputTexts in;
    for (const InputSetting& s : inputs) {
        std::string* text = inputText(in, s.first);
        if (!text)
            return UnknownInput{s.first};
        *text = s.second;
    }
    return in;
}

std::variant<Outcome, UnknownInput> runRequest(const Request& request)
{
    auto read = readInputs(request.inputs);
    if (const auto* unknown = std::get_if<UnknownInput>(&read))
        return *unknown;
    return runInputs(request.kind, std::get<InputTexts>(read), request.options);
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
