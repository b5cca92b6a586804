#include "batch.h"

#include "common/csv.h"
#include "common/parallel.h"
#include "common/version.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <map>

namespace tolvane1::batch {

namespace csv = common::csv;

const std::array<std::string_view, 11> kInputNames = {
    "Txttin", "txtTw", "txtu", "txtw", "txtL1", "txtd1",
    "txtb",   "txtb1", "txtb2", "Combo1", "Combo2",
};

const std::array<std::string_view, 15> kResultNames = {
    "txtR1_ping", "txtR2_ping", "txtQ1",  "txtQ_lv", "txtQ_rate",
    "txtt_out",   "txtt01",     "Txtt02", "txtt03",  "txtt1",
    "txtt2",      "txtt3",      "txtt1p", "txtt2p",  "txtt3p",
};

namespace {

const char* const kUsage =
    "Usage: tolvane1-calc equal|cooling [NAME=TEXT]...\n"
    "       tolvane1-calc --csv [--jobs N] [NAME=TEXT]... < cases.csv > results.csv\n"
    "       tolvane1-calc --help|--version\n"
    "\n"
    "Runs the equal-temperature calculation (equal) or the cooling-pipe calculation\n"
    "(cooling) of the pipe insulation calculator on one case, as a click in a freshly\n"
    "opened window would.\n"
    "\n"
    "NAME is an input field of the window:\n"
    "  Txttin txtTw txtu txtw txtL1 txtd1 txtb txtb1 txtb2 Combo1 Combo2\n"
    "A field not given holds the empty text. TEXT runs to the end of the argument and\n"
    "may hold '='. A NAME given again overrides its earlier TEXT.\n"
    "\n"
    "Output: one line NAME=TEXT per field write, in the window's order (TEXT empty for a\n"
    "cleared field). A calculation that stops prints, after the writes made before the\n"
    "stop, error=KIND: MESSAGE with KIND one of type-mismatch, division-by-zero,\n"
    "overflow, invalid-operation.\n"
    "\n"
    "--csv  Reads cases from standard input as comma-separated text (UTF-8; double\n"
    "       quotes around fields holding commas, quotes or line breaks, inner quotes\n"
    "       doubled; LF or CRLF line ends; a leading byte-order mark is ignored; blank\n"
    "       lines are skipped). The first record is the header: a column 'mode' (each\n"
    "       case's value 'equal' or 'cooling') and any of the input names, each at most\n"
    "       once. NAME=TEXT arguments fix inputs that are not header columns for every\n"
    "       case. Writes a header and one record per case: the header's columns in its\n"
    "       order, then the NAME=TEXT inputs in the order given, then the fifteen result\n"
    "       fields txtR1_ping txtR2_ping txtQ1 txtQ_lv txtQ_rate txtt_out txtt01 Txtt02\n"
    "       txtt03 txtt1 txtt2 txtt3 txtt1p txtt2p txtt3p, then 'error' (empty, or\n"
    "       KIND: MESSAGE for a case that stopped). A result the case did not write is\n"
    "       empty. Records end with LF; fields are quoted only where needed.\n"
    "       An unknown or repeated column, a missing mode column, a mode other than\n"
    "       equal or cooling, or a record whose field count differs from the header's\n"
    "       is a usage error. The input is checked before any case runs, and nothing\n"
    "       is written then, when it is a file (read twice: checked, then run) or\n"
    "       holds at most 10000 cases. A longer input from a pipe is run as it is\n"
    "       read, without being held whole: a malformed record there stops the sweep\n"
    "       after the records of the cases before it, with status 2.\n"
    "--jobs N  With --csv: run the cases on N threads (default: one per processor\n"
    "       core). The output is the same for every N.\n"
    "\n"
    "Exit status: 0 done; 1 a calculation stopped (with --csv: any case); 2 usage error.\n";

bool isInputName(std::string_view name)
{
    return std::find(kInputNames.begin(), kInputNames.end(), name) != kInputNames.end();
}

constexpr unsigned kMaxJobs = 4096;

// "1" to "4096", digits only.
std::optional<unsigned> jobCount(const std::string& text)
{
    if (text.empty() || text.size() > 4 || !std::all_of(text.begin(), text.end(), [](char c) {
            return c >= '0' && c <= '9';
        }))
        return std::nullopt;
    const unsigned n = static_cast<unsigned>(std::stoul(text));
    if (n < 1 || n > kMaxJobs)
        return std::nullopt;
    return n;
}

std::string quoted(std::string_view text)
{
    std::string q;
    q.reserve(text.size() + 2);
    q += '"';
    q.append(text);
    q += '"';
    return q;
}

}  // namespace

std::optional<Calculation> calculationFromWord(std::string_view word)
{
    if (word == "equal")
        return Calculation::EqualTemperature;
    if (word == "cooling")
        return Calculation::CoolingPipe;
    return std::nullopt;
}

std::string* inputField(InputTexts& in, std::string_view name)
{
    if (name == "Txttin") return &in.Txttin;
    if (name == "txtTw") return &in.txtTw;
    if (name == "txtu") return &in.txtu;
    if (name == "txtw") return &in.txtw;
    if (name == "txtL1") return &in.txtL1;
    if (name == "txtd1") return &in.txtd1;
    if (name == "txtb") return &in.txtb;
    if (name == "txtb1") return &in.txtb1;
    if (name == "txtb2") return &in.txtb2;
    if (name == "Combo1") return &in.Combo1;
    if (name == "Combo2") return &in.Combo2;
    return nullptr;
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
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (arg == "--csv") {
            command.csv = true;
            continue;
        }
        if (arg == "--jobs" || arg.starts_with("--jobs=")) {
            std::string count;
            if (arg == "--jobs") {
                if (++i == args.size())
                    return UsageError{"--jobs needs a number of threads"};
                count = args[i];
            } else {
                count = arg.substr(7);
            }
            const auto jobs = jobCount(count);
            if (!jobs)
                return UsageError{"--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs) +
                                  ", not " + quoted(count)};
            command.jobs = *jobs;
            continue;
        }
        if (arg.starts_with("-") && arg.find('=') == std::string::npos)
            return UsageError{"unknown option " + quoted(arg)};
        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos) {
            const auto calculation = calculationFromWord(arg);
            if (!calculation)
                return UsageError{quoted(arg) + " is neither a calculation (equal, cooling) "
                                  "nor NAME=TEXT"};
            if (command.calculation)
                return UsageError{"more than one calculation given"};
            command.calculation = calculation;
            continue;
        }
        std::string name = arg.substr(0, eq);
        if (!isInputName(name))
            return UsageError{quoted(name) + " is not an input field"};
        // A later NAME=TEXT overrides an earlier one, as typing into a field again does.
        std::erase_if(command.settings, [&](const Setting& s) { return s.first == name; });
        command.settings.emplace_back(std::move(name), arg.substr(eq + 1));
    }
    if (command.csv && command.calculation)
        return UsageError{"--csv takes the calculation from the mode column, not from "
                          "the command line"};
    if (!command.csv && !command.calculation)
        return UsageError{"no calculation given (equal or cooling)"};
    if (!command.csv && command.jobs)
        return UsageError{"--jobs applies to --csv only"};
    return command;
}

const char* usageText() { return kUsage; }

Outcome runCalculation(Calculation calculation, const InputTexts& in)
{
    switch (calculation) {
    case Calculation::EqualTemperature: return runEqualTemperature(in);
    case Calculation::CoolingPipe: return runCoolingPipe(in);
    }
    return {};
}

std::string faultText(const Fault& fault)
{
    std::string text = std::string(faultKindName(fault.kind)) + ": ";
    for (std::size_t i = 0; i < fault.message.size(); ++i) {
        const char c = fault.message[i];
        if (c == '\r' && i + 1 < fault.message.size() && fault.message[i + 1] == '\n')
            continue;  // CRLF is one break
        text += (c == '\r' || c == '\n') ? ' ' : c;
    }
    return text;
}

std::string outcomeLines(const Outcome& outcome)
{
    std::string lines;
    for (const FieldWrite& w : outcome.writes)
        lines += w.field + "=" + w.text + "\n";
    if (outcome.fault)
        lines += "error=" + faultText(*outcome.fault) + "\n";
    return lines;
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
        std::ostream& err)
{
    // --version anywhere on the line, unless --help is there too.
    if (std::find(args.begin(), args.end(), "--version") != args.end()
        && std::find(args.begin(), args.end(), "--help") == args.end()
        && std::find(args.begin(), args.end(), "-h") == args.end()) {
        out << "tolvane1-calc " << common::kVersion << "\n";
        return 0;
    }
    const auto parsed = parseCommandLine(args);
    if (const auto* e = std::get_if<UsageError>(&parsed)) {
        err << "tolvane1-calc: " << e->message << "\n\n" << kUsage;
        return 2;
    }
    const Command& command = std::get<Command>(parsed);
    if (command.help) {
        out << kUsage;
        return 0;
    }
    if (command.csv)
        return runSweep(in, out, err, command.settings, command.jobs.value_or(common::defaultJobs()));

    InputTexts inputs;
    for (const Setting& s : command.settings)
        *inputField(inputs, s.first) = s.second;
    const Outcome outcome = runCalculation(*command.calculation, inputs);
    out << outcomeLines(outcome);
    out.flush();
    return outcome.fault ? 1 : 0;
}

}  // namespace tolvane1::batch
