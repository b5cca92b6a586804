#include "second/request.h"

#include <charconv>

#include "second/fields.h"

namespace second {

std::optional<int> editFieldNumber(std::string_view name)
{
    if (name.empty() || name.size() > 4 || name.front() == '0')
        return std::nullopt;
    int id = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (ec != std::errc() || end != name.data() + name.size() || !isEditField(id))
        return std::nullopt;
    return id;
}

std::variant<FieldTexts, UnknownField> readFields(const std::vector<FieldSetting>& fields)
{
    FieldTexts texts;
    for (const FieldSetting& s : fields) {
        const auto id = editFieldNumber(s.first);
        if (!id)
            return UnknownField{s.first};
        texts[*id] = s.second;
    }
    return texts;
}

std::variant<Report, UnknownField> runRequest(const Request& request)
{
    auto read = readFields(request.fields);
    if (const auto* unknown = std::get_if<UnknownField>(&read))
        return *unknown;
    FieldTexts& fields = std::get<FieldTexts>(read);
    if (request.options.collect)
        return calculateReport(fields, request.mode, request.arrangement, request.clientWidth,
                               request.options.progress);
    Report r;
    r.outcome = calculate(fields, request.mode, request.arrangement, request.clientWidth, request.options.progress);
    r.fields = std::move(fields);
    r.mode = request.mode;
    r.arrangement = request.arrangement;
    r.clientWidth = request.clientWidth;
    return r;
}

}  // namespace second
