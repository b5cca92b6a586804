/*
 * Turns named field settings into a map by field number and runs the calculation on it, with or
 * without the collected details. A bad name ends the request before anything is calculated.
 */
#include "second/request.h"

#include <charconv>

#include "collect.h"
#include "second/exchanger.h"
#include "second/fields.h"

namespace second {

std::optional<int> editFieldNumber(std::string_view name)
{
    // Leading zeros are refused, so 0101 cannot be a second spelling of 101. Trailing characters
    // fail the end test below.
    if (name.empty() || name.size() > 4 || name.front() == '0')
        return std::nullopt;
    int id = 0;
    const auto [end, ec] = std::from_chars(name.data(), name.data() + name.size(), id);
    if (ec != std::errc() || end != name.data() + name.size() || !isEditField(id))
        return std::nullopt;
    return id;
}

common::Result<FieldTexts, UnknownField> readFields(const std::vector<FieldSetting>& fields)
{
    FieldTexts texts;
    for (const FieldSetting& s : fields) {
        const auto id = editFieldNumber(s.first);
        if (!id)
            return UnknownField{s.first};
        // A repeated field keeps its last text, so later settings override earlier ones.
        texts[*id] = s.second;
    }
    return texts;
}

common::Result<Outcome, UnknownField> runRequest(const Request& request)
{
    const auto read = readFields(request.fields);
    if (!read)
        return read.error();
    return runFields(*read, request.mode, request.arrangement, request.clientWidth, request.options);
}

Outcome runFields(const FieldTexts& fields, Mode mode, Arrangement arrangement, int clientWidth,
                  const RequestOptions& options)
{
    Outcome out = options.collect
                      ? collectClick(fields, mode, arrangement, clientWidth, options.progress)
                      : calculateWith(fields, mode, arrangement, clientWidth, DesignSearch::Fast, options.progress);
    // The request's own inputs are set here for both paths, whatever the calculation returned.
    out.fields = fields;
    out.mode = mode;
    out.arrangement = arrangement;
    out.clientWidth = clientWidth;
    return out;
}

}  // namespace second
