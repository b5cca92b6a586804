#include "batch.h"

#include "common/version.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <optional>
#include <string_view>

namespace second::batch {

const std::array<int, 26> kEditFields = {
    1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007,  // streams, duty, temperature difference
    1020, 1021, 1022, 1023, 1024, 1025, 1026,        // tube geometry, area, Ucal, baffles
    1028, 1029, 1030, 1031, 1032, 1033,              // wall conductivity, Re, Nu, Ureq
    1044,                                            // wall temperature
    1085, 1086, 1087, 1089,                          // losses, volume, compactness
};

namespace {

const char* const kUsage =
    "Usage: second-calc [NAME=TEXT]... [mode=设计|校核|none] [arrangement=1016|1017|none]\n"
    "                   [--client-width N]\n"
    "       second-calc --help|--version\n"
    "\n"
    "Runs one click of \"计算\" of the exchanger designer, from the dialog's start-up\n"
    "state, and prints what the dialog would show.\n"
    "\n"
    "NAME           an edit field by its control number: 1000-1007, 1020-1026,\n"
    "               1028-1033, 1044, 1085, 1086, 1087, 1089. A field not given holds\n"
    "               the empty text. TEXT runs to the end of the argument.\n"
    "mode           the item of the mode list: 设计 (design, the default), 校核\n"
    "               (rating), or none (no item selected: the click does nothing).\n"
    "arrangement    the checked radio button: 1016 顺流 (the default), 1017 叉流, or\n"
    "               none (neither checked).\n"
    "--client-width N\n"
    "               the dialog's client width in pixels, the right edge of the\n"
    "               schematic: a whole number from 1 to 1000000 (default 726).\n"
    "\n"
    "Output: one line NAME=TEXT per field write, in the dialog's order; the line\n"
    "warning=no-solution when no search point met the wall-temperature check with a\n"
    "usable deviation; after a design calculation the schematic, one line per drawing\n"
    "call in drawing order:\n"
    "  draw rect L T R B\n"
    "  draw arc L T R B XS YS XE YE\n"
    "  draw ellipse L T R B\n"
    "(pixels, right and bottom exclusive; an arc runs counter-clockwise from XS,YS to\n"
    "XE,YE).\n"
    "\n"
    "A later NAME, mode, arrangement or --client-width overrides an earlier one.\n"
    "\n"
    "Exit status: 0 done; 2 usage error.\n";

std::string quoted(std::string_view text)
{
    std::string q;
    q.reserve(text.size() + 2);
    q += '"';
    q.append(text);
    q += '"';
    return q;
}

// A field number written as the dialog numbers it: plain decimal digits, no sign,
// no leading zero.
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

std::optional<int> clientWidthFrom(std::string_view text)
{
    if (text.empty() || text.size() > 7 ||
        !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return std::nullopt;
    int width = 0;
    std::from_chars(text.data(), text.data() + text.size(), width);
    if (width < 1 || width > kMaxClientWidth)
        return std::nullopt;
    return width;
}

}  // namespace

bool isEditField(int id)
{
    return std::find(kEditFields.begin(), kEditFields.end(), id) != kEditFields.end();
}

std::variant<Command, UsageError> parseCommandLine(const std::vector<std::string>& args)
{
    Command command;
    if (std::find_if(args.begin(), args.end(), [](const std::string& a) {
            return a == "--help" || a == "-h";
        }) != args.end()) {
        command.help = true;  // help wins over anything else on the line
        return command;
    }

    // A later argument overrides an earlier one of the same name, as typing into a
    // field again does.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];

        std::optional<std::string_view> widthText;
        if (arg == "--client-width") {
            if (i + 1 == args.size())
                return UsageError{"--client-width needs a number"};
            widthText = args[++i];
        } else if (arg.starts_with("--client-width=")) {
            widthText = std::string_view(arg).substr(std::string_view("--client-width=").size());
        }
        if (widthText) {
            const auto width = clientWidthFrom(*widthText);
            if (!width)
                return UsageError{"client width " + quoted(*widthText) +
                                  " is not a whole number from 1 to 1000000"};
            command.clientWidth = *width;
            continue;
        }

        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos)
            return UsageError{arg.starts_with("-") ? "unknown option " + quoted(arg)
                                                   : quoted(arg) + " is not NAME=TEXT"};
        const std::string_view name = std::string_view(arg).substr(0, eq);
        const std::string_view value = std::string_view(arg).substr(eq + 1);

        if (name == "mode") {
            if (value == "设计")
                command.mode = Mode::Design;
            else if (value == "校核")
                command.mode = Mode::Rating;
            else if (value == "none")
                command.mode = Mode::None;
            else
                return UsageError{"mode " + quoted(value) + " is none of 设计, 校核, none"};
            continue;
        }
        if (name == "arrangement") {
            if (value == "1016")
                command.arrangement = Arrangement::Aligned;
            else if (value == "1017")
                command.arrangement = Arrangement::Staggered;
            else if (value == "none")
                command.arrangement = Arrangement::None;
            else
                return UsageError{"arrangement " + quoted(value) + " is none of 1016, 1017, none"};
            continue;
        }
        const auto id = editFieldNumber(name);
        if (!id)
            return UsageError{quoted(name) + " is not an edit field of the dialog"};
        command.fields[*id] = std::string(value);
    }
    return command;
}

const char* usageText() { return kUsage; }

std::string primitiveLine(const DrawPrimitive& p)
{
    std::string line = "draw ";
    switch (p.kind) {
    case DrawPrimitive::Kind::Rect: line += "rect"; break;
    case DrawPrimitive::Kind::Arc: line += "arc"; break;
    case DrawPrimitive::Kind::Ellipse: line += "ellipse"; break;
    }
    auto append = [&line](int v) {
        line += ' ';
        line += std::to_string(v);
    };
    for (int v : {p.left, p.top, p.right, p.bottom})
        append(v);
    if (p.kind == DrawPrimitive::Kind::Arc)
        for (int v : {p.xStart, p.yStart, p.xEnd, p.yEnd})
            append(v);
    return line;
}

std::string outcomeLines(const Outcome& outcome)
{
    std::string lines;
    for (const FieldWrite& w : outcome.writes)
        lines += std::to_string(w.id) + "=" + w.text + "\n";
    if (outcome.noSolution)
        lines += "warning=no-solution\n";
    if (outcome.drawing)
        for (const DrawPrimitive& p : *outcome.drawing)
            lines += primitiveLine(p) + "\n";
    return lines;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    // --version anywhere on the line, unless --help is there too.
    if (std::find(args.begin(), args.end(), "--version") != args.end()
        && std::find(args.begin(), args.end(), "--help") == args.end()
        && std::find(args.begin(), args.end(), "-h") == args.end()) {
        out << "second-calc " << common::kVersion << "\n";
        return 0;
    }
    const auto parsed = parseCommandLine(args);
    if (const auto* e = std::get_if<UsageError>(&parsed)) {
        err << "second-calc: " << e->message << "\n\n" << kUsage;
        return 2;
    }
    const Command& command = std::get<Command>(parsed);
    if (command.help) {
        out << kUsage;
        return 0;
    }
    const Outcome outcome =
        calculate(command.fields, command.mode, command.arrangement, command.clientWidth);
    out << outcomeLines(outcome);
    out.flush();
    return 0;
}

}  // namespace second::batch
