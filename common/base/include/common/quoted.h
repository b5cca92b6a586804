#pragma once
// A name or value in double quotes, as the batch tools' usage messages cite what
// the user typed.

#include <string>
#include <string_view>

namespace common {

inline std::string quoted(std::string_view text)
{
    std::string q;
    q.reserve(text.size() + 2);
    q += '"';
    q.append(text);
    q += '"';
    return q;
}

}  // namespace common
