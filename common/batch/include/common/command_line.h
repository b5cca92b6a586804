#pragma once
// Pieces of the command lines of the batch tools and the window programs.

#include <cstddef>
#include <optional>
#include <string_view>

namespace common {

// TEXT of "--jobs TEXT" and the like: decimal digits only (no sign, no blanks),
// at most `maxDigits` of them, the value from `lo` to `hi`; nothing otherwise.
std::optional<unsigned> wholeNumber(std::string_view text, std::size_t maxDigits, unsigned lo, unsigned hi);

enum class HelpOrVersion { Neither, Help, Version };

// --help or -h anywhere among `args` wins; else --version anywhere. `args` is any
// range of strings (std::string, const char*, ...), without the program name.
template <class Args>
HelpOrVersion helpOrVersion(const Args& args)
{
    bool version = false;
    for (const auto& arg : args) {
        const std::string_view a(arg);
        if (a == "--help" || a == "-h")
            return HelpOrVersion::Help;
        version = version || a == "--version";
    }
    return version ? HelpOrVersion::Version : HelpOrVersion::Neither;
}

}  // namespace common
