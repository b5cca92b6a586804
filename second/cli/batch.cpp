#include "batch.h"
#include "common/record_html.h"
#include "common/record_file.h"

#include "common/command_line.h"
#include "common/csv.h"
#include "common/quoted.h"
#include "common/parallel.h"
#include "second/case_file.h"
#include "second/fields.h"
#include "second/record.h"
#include "common/version.h"
#include "common/whole_file.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>

namespace second::batch {

namespace csv = common::csv;

namespace {

constexpr std::string_view kModeName = "mode";
constexpr std::string_view kArrangementName = "arrangement";
constexpr std::string_view kWarningColumn = "warning";
constexpr std::string_view kNoSolution = "no-solution";
constexpr std::size_t kSweepWindow = 256;  // cases read, run and written at a time

const char* const kUsage =
    "Usage: second-calc [--case FILE] [NAME=TEXT]... [mode=设计|校核|none]\n"
    "                   [arrangement=1016|1017|none] [--client-width N]\n"
    "                   [--record FILE.pdf|FILE.html] [--runners-up]\n"
    "       second-calc --csv [--jobs N] [--bom] [--case FILE] [NAME=TEXT]...\n"
    "                   < cases.csv > results.csv\n"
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
    "--case FILE    starts from a case file saved by the dialog (first line\n"
    "               \"# second case 1\", then NAME=TEXT lines); arguments after it\n"
    "               override its texts.\n"
    "--client-width N\n"
    "               the dialog's client width in pixels, the right edge of the\n"
    "               schematic: a whole number from 1 to 1000000 (default 726).\n"
    "--record FILE.pdf|FILE.html\n"
    "               also writes the calculation record (计算书) of the case: as PDF\n"
    "               for a name ending in .pdf (A4, fonts embedded; no display\n"
    "               needed), as one self-contained HTML page for .html; any other\n"
    "               suffix is a usage error. record.project=TEXT,\n"
    "               record.designer=TEXT and record.checker=TEXT fill its title\n"
    "               block (工程名称, 设计, 校核), over a case file's record.* lines.\n"
    "--runners-up   after the usual lines, the ten best points of the search, best\n"
    "               first, one per line:\n"
    "                 runner-up=RANK DI DO TW UCAL UREQ DEVIATION   (设计)\n"
    "                 runner-up=RANK THO TW QCAL QD DEVIATION       (校核)\n"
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
    "--csv          Reads cases from standard input as comma-separated text (UTF-8;\n"
    "               double quotes around fields holding commas, quotes or line\n"
    "               breaks, inner quotes doubled; LF or CRLF line ends; a leading\n"
    "               byte-order mark is ignored; blank lines are skipped). The first\n"
    "               record is the header: any of the edit-field numbers, mode and\n"
    "               arrangement, each at most once. NAME=TEXT arguments fix the\n"
    "               inputs that are not header columns for every case (a --case file\n"
    "               gives the start of every case). Writes a header and one record\n"
    "               per case, in input order: the header's columns, then the\n"
    "               NAME=TEXT inputs in the order given, then the fields a click can\n"
    "               write, in this order:\n"
    "                 1000 1002 1005 1006 1007 1020 1021 1024 1025 1029\n"
    "                 1030 1031 1032 1033 1044 1085 1086 1087 1089\n"
    "               (empty where the case wrote nothing), then 'warning' (empty, or\n"
    "               no-solution). Records end with LF; fields are quoted only where\n"
    "               needed. An unknown or repeated column, a column also given as\n"
    "               NAME=TEXT, a mode or arrangement value other than the words\n"
    "               above, or a record whose field count differs from the header's\n"
    "               is a usage error: the whole input is checked before any case\n"
    "               runs, and nothing is written then.\n"
    "--jobs N       runs the cases on N threads (default: every core); the output\n"
    "               order stays the input order.\n"
    "--bom          starts the output with a UTF-8 byte-order mark, for spreadsheets.\n"
    "\n"
    "Exit status: 0 done; 1 the record could not be written; 2 usage error.\n";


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

// Applies NAME=TEXT to a case; the message of a usage error otherwise.
std::optional<std::string> applySetting(std::string_view name, std::string_view value, FieldTexts& fields,
                                        Mode& mode, Arrangement& arrangement)
{
    if (name == kModeName) {
        const auto m = modeFromWord(value);
        if (!m)
            return "mode " + common::quoted(value) + " is none of 设计, 校核, none";
        mode = *m;
        return std::nullopt;
    }
    if (name == kArrangementName) {
        const auto a = arrangementFromWord(value);
        if (!a)
            return "arrangement " + common::quoted(value) + " is none of 1016, 1017, none";
        arrangement = *a;
        return std::nullopt;
    }
    const auto id = editFieldNumber(name);
    if (!id)
        return common::quoted(name) + " is not an edit field of the dialog";
    fields[*id] = std::string(value);
    return std::nullopt;
}

}  // namespace

std::variant<Command, UsageError> parseCommandLine(const std::vector<std::string>& args)
{
    Command command;
    if (common::helpOrVersion(args) == common::HelpOrVersion::Help) {
        command.help = true;  // help wins over anything else on the line
        return command;
    }

    // A later argument overrides an earlier one of the same name, as typing into a
    // field again does.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];

        // Options with a value, as "--name VALUE" or "--name=VALUE".
        auto valueOf = [&](std::string_view option) -> std::optional<std::string> {
            if (arg == option) {
                if (i + 1 == args.size())
                    return std::nullopt;
                return args[++i];
            }
            return std::string(arg).substr(option.size() + 1);
        };
        auto is = [&](std::string_view option) {
            return arg == option || (arg.starts_with(option) && arg.size() > option.size() &&
                                     arg[option.size()] == '=');
        };

        if (is("--client-width")) {
            const auto text = valueOf("--client-width");
            if (!text)
                return UsageError{"--client-width needs a number"};
            const auto width = common::wholeNumber(*text, 7, 1, kMaxClientWidth);
            if (!width)
                return UsageError{"client width " + common::quoted(*text) +
                                  " is not a whole number from 1 to 1000000"};
            command.clientWidth = int(*width);
            continue;
        }
        if (is("--jobs")) {
            const auto text = valueOf("--jobs");
            if (!text)
                return UsageError{"--jobs needs a number"};
            const auto jobs = common::wholeNumber(*text, 4, 1, 1024);
            if (!jobs)
                return UsageError{"jobs " + common::quoted(*text) + " is not a whole number from 1 to 1024"};
            command.jobs = *jobs;
            continue;
        }
        if (is("--record")) {
            const auto path = valueOf("--record");
            if (!path || path->empty())
                return UsageError{"--record needs a file name"};
            if (!common::recordFormat(*path))
                return UsageError{"--record takes a name ending in .pdf or .html, not " + common::quoted(*path)};
            command.recordPath = *path;
            continue;
        }
        if (is("--case")) {
            const auto path = valueOf("--case");
            if (!path || path->empty())
                return UsageError{"--case needs a file name"};
            const auto content = common::readWholeFile(*path);
            if (!content)
                return UsageError{"cannot read case file " + common::quoted(*path)};
            const auto parsed = parseCase(*content);
            if (const auto* e = std::get_if<common::casefile::ReadError>(&parsed))
                return UsageError{"case file " + common::quoted(*path) + ": " + common::casefile::describe(*e)};
            const Case& c = std::get<Case>(parsed);
            for (const FieldInfo& f : kFields) {
                const auto it = c.fields.find(f.id);
                command.fields[f.id] = it == c.fields.end() ? std::string() : it->second;
            }
            command.mode = c.mode;
            command.arrangement = c.arrangement;
            command.record = c.record;
            command.casePath = *path;
            // What the file set is no fixed sweep column; later arguments still override it.
            continue;
        }
        if (arg == "--csv") {
            command.csv = true;
            continue;
        }
        if (arg == "--bom") {
            command.bom = true;
            continue;
        }
        if (arg == "--runners-up") {
            command.runnersUp = true;
            continue;
        }

        const std::size_t eq = arg.find('=');
        if (eq == std::string::npos || arg.starts_with("--"))
            return UsageError{arg.starts_with("-") ? "unknown option " + common::quoted(arg)
                                                   : common::quoted(arg) + " is not NAME=TEXT"};
        const std::string name = arg.substr(0, eq);
        const std::string value = arg.substr(eq + 1);
        if (std::string* text = common::casefile::recordField(command.record, name)) {
            *text = value;  // the record's title block, no input of the calculation
            continue;
        }
        if (auto message = applySetting(name, value, command.fields, command.mode, command.arrangement))
            return UsageError{*message};
        std::erase_if(command.settings, [&](const Setting& s) { return s.first == name; });
        command.settings.emplace_back(name, value);
    }
    if (command.csv && (command.recordPath || command.runnersUp))
        return UsageError{"--record and --runners-up take one case, not a --csv sweep"};
    if (!command.csv && (command.bom || command.jobs != 0))
        return UsageError{"--jobs and --bom belong to --csv"};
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

std::string runnerUpLines(const Report& report)
{
    std::string lines;
    int rank = 0;
    for (const std::vector<double>& values : runnersUpValues(report)) {
        lines += "runner-up=";
        lines += std::to_string(++rank);
        for (double v : values) {
            lines += ' ';
            lines += writeField(v);
        }
        lines += "\n";
    }
    return lines;
}

int runSweep(std::istream& in, std::ostream& out, std::ostream& err, const Command& command)
{
    auto usageError = [&](const std::string& message) {
        err << "second-calc: " << message << "\n\n" << kUsage;
        return 2;
    };

    std::vector<csv::Record> records;
    csv::Reader reader(in);
    while (std::optional<csv::Record> record = reader.next())
        records.push_back(std::move(*record));
    if (const auto& e = reader.error())
        return usageError("line " + std::to_string(e->line) + ": " + e->message);
    if (records.empty())
        return usageError("no header record on standard input");

    // Header: field numbers, mode and arrangement, each once, none fixed on the command line.
    const std::vector<std::string>& header = records.front().fields;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string& name = header[i];
        if (std::find(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(i), name) !=
            header.begin() + static_cast<std::ptrdiff_t>(i))
            return usageError("header column " + common::quoted(name) + " appears more than once");
        if (name != kModeName && name != kArrangementName && !editFieldNumber(name))
            return usageError("header column " + common::quoted(name) +
                              " is neither mode, arrangement nor an edit field");
        for (const Setting& s : command.settings)
            if (s.first == name)
                return usageError(common::quoted(name) + " is both a header column and given as NAME=TEXT");
    }

    // The edit field of each column; nothing for mode and arrangement.
    std::vector<std::optional<int>> columnField;
    for (const std::string& name : header)
        columnField.push_back(editFieldNumber(name));

    // Every case is checked before any runs, so that a usage error writes nothing. Only
    // mode and arrangement can be malformed; the field texts are taken as they are.
    struct Case {
        Mode mode;
        Arrangement arrangement;
        std::vector<std::string> row;
    };
    std::vector<Case> cases;
    for (std::size_t r = 1; r < records.size(); ++r) {
        csv::Record& record = records[r];
        if (record.fields.size() == 1 && record.fields.front().empty())
            continue;  // blank line
        const std::string where = "line " + std::to_string(record.line) + ": ";
        if (record.fields.size() != header.size())
            return usageError(where + std::to_string(record.fields.size()) + " fields, the header has " +
                              std::to_string(header.size()));
        Case c{command.mode, command.arrangement, std::move(record.fields)};
        FieldTexts none;  // mode and arrangement write no field
        for (std::size_t i = 0; i < header.size(); ++i)
            if (!columnField[i])
                if (auto message = applySetting(header[i], c.row[i], none, c.mode, c.arrangement))
                    return usageError(where + *message);
        cases.push_back(std::move(c));
    }

    if (command.bom)
        out << "\xEF\xBB\xBF";
    std::vector<std::string> outHeader = header;
    for (const Setting& s : command.settings)
        outHeader.push_back(s.first);
    for (int id : fieldsWritten())
        outHeader.push_back(std::to_string(id));
    outHeader.emplace_back(kWarningColumn);
    out << csv::formatRecord(outHeader);

    std::size_t next = 0;
    const unsigned jobs = command.jobs == 0 ? common::defaultJobs() : command.jobs;
    common::runInOrder(
        jobs, kSweepWindow,
        [&]() -> std::optional<std::size_t> {
            if (next == cases.size())
                return std::nullopt;
            return next++;
        },
        [&](const std::size_t& k) {
            const Case& c = cases[k];
            FieldTexts fields = command.fields;
            for (std::size_t i = 0; i < header.size(); ++i)
                if (columnField[i])
                    fields[*columnField[i]] = c.row[i];
            const Outcome outcome = calculate(fields, c.mode, c.arrangement, command.clientWidth);
            std::vector<std::string> row = c.row;
            for (const Setting& s : command.settings)
                row.push_back(s.second);
            // A result column holds the case's last write of its field, or nothing.
            const auto written = fieldsWritten();
            const std::size_t first = row.size();
            row.resize(first + written.size());
            for (const FieldWrite& w : outcome.writes) {
                const auto at = std::find(written.begin(), written.end(), w.id);
                if (at != written.end())
                    row[first + std::size_t(at - written.begin())] = w.text;
            }
            row.emplace_back(outcome.noSolution ? kNoSolution : std::string_view());
            return csv::formatRecord(row);
        },
        [&](const std::size_t&, const std::string& line) { out << line; });
    out.flush();
    return 0;
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    // --version anywhere on the line, unless --help is there too.
    if (common::helpOrVersion(args) == common::HelpOrVersion::Version) {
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
    if (command.csv)
        return runSweep(in, out, err, command);

    const Report report =
        calculateReport(command.fields, command.mode, command.arrangement, command.clientWidth);
    out << outcomeLines(report.outcome);
    if (command.runnersUp)
        out << runnerUpLines(report);
    out.flush();
    if (command.recordPath) {
        std::string reason;
        RecordContext context;
        context.fields = command.record;
        context.caseName = command.casePath.substr(command.casePath.find_last_of('/') + 1);
        if (!common::writeBatchRecord(*command.recordPath,
                                      recordHtml(report, common::record::localDateText(), context), &reason)) {
            err << "second-calc: cannot write " << common::quoted(*command.recordPath) << ": " << reason << "\n";
            return 1;
        }
    }
    return 0;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    return run(args, std::cin, out, err);
}

}  // namespace second::batch
