#pragma once
// Pieces of the command lines of the batch tools and the window programs.

#include <cstddef>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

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

// ---- A batch tool's command line, read from a table of its options ----

// What stops the reading of a command line: a misuse, or a file named on it that
// could not be read (exit status 2 either way; only a misuse points to --help).
struct UsageError {
    std::string message;
    bool readFault = false;
};

// One option of a command line. A flag (`missing` empty) stands alone; an option with
// a value takes the next argument ("--name VALUE") or, where `joined`, the rest of its
// own ("--name=VALUE"). A missing value — none left, or an empty one where
// `emptyIsMissing` — is the usage error `missing`.
struct Option {
    std::string_view name;
    std::string_view missing;
    bool joined = false;
    bool emptyIsMissing = false;
    // Applies the option: its value ("" for a flag); a usage error, or nothing.
    std::function<Result<void, UsageError>(const std::string& value)> apply;
};

// Reads `args` in order: an argument that names an option of `options` is applied
// with its value; every other argument goes to `other`, which may refuse it. The
// first usage error ends the reading.
Result<void, UsageError> readCommandLine(const std::vector<std::string>& args, std::span<const Option> options,
                                         const std::function<Result<void, UsageError>(const std::string& arg)>& other);

// A batch tool's whole command line into its `Command`: --help anywhere wins (the
// command's `help` set, nothing else read); otherwise the options `optionsOf(command)`
// and every other argument through `other(arg, command)`, in order, and last
// `together(command)`, what they must agree on once all are read.
template <class Command, class OptionsOf, class Other, class Together>
Result<Command, UsageError> readCommand(const std::vector<std::string>& args, OptionsOf optionsOf, Other other,
                                        Together together)
{
    Command command;
    if (helpOrVersion(args) == HelpOrVersion::Help) {
        command.help = true;
        return command;
    }
    const std::vector<Option> options = optionsOf(command);
    auto read = readCommandLine(args, options, [&](const std::string& arg) { return other(arg, command); });
    if (read)
        read = together(command);
    if (!read)
        return std::move(read).error();
    return command;
}

}  // namespace common
