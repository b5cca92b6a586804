/*
 * Turns command line text into checked values. wholeNumber parses one bounded number, while
 * readCommandLine walks the arguments from left to right, giving each to the first table entry
 * that matches, or else to `other`. Handlers run as their arguments are met, so what earlier ones
 * did stands when a later one fails, and the first error ends the walk.
 */
#include "common/command_line.h"

#include <algorithm>
#include <charconv>

namespace common {

std::optional<unsigned> wholeNumber(std::string_view text, std::size_t maxDigits, unsigned lo, unsigned hi)
{
    // Leading zeros count as digits: with maxDigits 4, "0007" gives 7 but "00007" is refused.
    if (text.empty() || text.size() > maxDigits ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    unsigned n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec != std::errc() || end != text.data() + text.size() || n < lo || n > hi)
        return std::nullopt;
    return n;
}

Result<void, UsageError> readCommandLine(const std::vector<std::string>& args, std::span<const Option> options,
                                         const std::function<Result<void, UsageError>(const std::string& arg)>& other)
{
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // A joined option needs '=' right after its name: "--jobs=8" matches "--jobs", "--jobs8"
        // does not.
        const auto named = std::find_if(options.begin(), options.end(), [&](const Option& o) {
            return arg == o.name ||
                   (o.joined && arg.size() > o.name.size() && arg.starts_with(o.name) && arg[o.name.size()] == '=');
        });
        if (named == options.end()) {
            if (auto done = other(arg); !done)
                return done;
            continue;
        }
        std::string value;
        // An empty `missing` text marks a flag: it takes no value and its apply gets an empty
        // string.
        if (!named->missing.empty()) {
            if (arg != named->name)
                value = arg.substr(named->name.size() + 1);
            else if (i + 1 < args.size())
                value = args[++i];
            else
                return UsageError{std::string(named->missing)};
            if (value.empty() && named->emptyIsMissing)
                return UsageError{std::string(named->missing)};
        }
        if (auto done = named->apply(value); !done)
            return done;
    }
    return {};
}

}  // namespace common
