#include "common/command_line.h"

#include <algorithm>
#include <charconv>

namespace common {

std::optional<unsigned> wholeNumber(std::string_view text, std::size_t maxDigits, unsigned lo, unsigned hi)
{
    if (text.empty() || text.size() > maxDigits ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi)
        return std::nullopt;
    return n;
}

}  // namespace common
