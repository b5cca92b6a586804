/*
 * Turns an argument list into a Command, then either prints one calculation and optionally writes
 * its record, or hands the Command to the sweep driver. Arguments are applied from left to right
 * to one Command, so a case file replaces what stood before it and is itself changed by what
 * follows. Rules that involve several options are tested after that pass. Both paths build a
 * Request from the same Command and attach a progress hook that can stop the search. Failures
 * travel as message texts up to run, which turns them into an exit status.
 */
#include "batch.h"

#include <algorithm>
#include <iostream>
#include <iterator>
#include <optional>
#include <string_view>

#include "common/batch.h"
#include "common/command_line.h"
#include "common/csv.h"
#include "common/parallel.h"
#include "common/quoted.h"
#include "common/record_file.h"
#include "common/record_html.h"
#include "common/version.h"
#include "common/whole_file.h"
#include "second/case_file.h"
#include "second/fields.h"
#include "second/record.h"
#include "second/request.h"
#include "second/sweep.h"

namespace second::cli {

namespace csv = common::csv;

namespace {

// The same word serves as a NAME on the command line and as the name kept in Command::settings,
// from which a sweep takes its fixed columns.
constexpr std::string_view kModeName = "mode";
constexpr std::string_view kArrangementName = "arrangement";
constexpr std::string_view kTool = "second-calc";

// The text must end with the heading of the field list, because usageText appends the rows
// straight after it. The limits and defaults in it are typed by hand: 726, 1000000 and the list of
// result columns have to be changed here together with the code.
const char* const kUsage =
    "Usage: second-calc [--case FILE] [NAME=TEXT]... [mode=设计|校核|none]\n"
    "                   [arrangement=1016|1017|none] [--client-width N]\n"
    "                   [--record FILE.pdf|.html|.txt] [--runners-up] [--max-seconds S]\n"
    "       second-calc --csv [--jobs N] [--bom] [--max-seconds S] [--case FILE]\n"
    "                   [NAME=TEXT]...\n"
    "                   < cases.csv > results.csv\n"
    "       second-calc --help|--version\n"
    "\n"
    "Runs one click of \"计算\" of the exchanger designer, from the dialog's start-up\n"
    "state, and prints what the dialog would show.\n"
    "\n"
    "NAME           an edit field by its control number (the list below). A field\n"
    "               not given holds the empty text. TEXT runs to the end of the\n"
    "               argument.\n"
    "mode           the item of the mode list: 设计 (design, the default), 校核\n"
    "               (rating), or none (no item selected: the click does nothing).\n"
    "arrangement    the checked radio button: 1016 顺流 (the default), 1017 叉流, or\n"
    "               none (neither checked).\n"
    "--case FILE    starts from a case file saved by the dialog (first line\n"
    "               \"# second case 1\", then NAME=TEXT lines; at most 1 MiB);\n"
    "               arguments after it override its texts, those before it are\n"
    "               overridden by it.\n"
    "--client-width N\n"
    "               the dialog's client width in pixels, the right edge of the\n"
    "               schematic: a whole number from 1 to 1000000 (default 726).\n"
    "--record FILE.pdf|FILE.html|FILE.txt\n"
    "               also writes the calculation record (计算书) of the case: as PDF\n"
    "               for a name ending in .pdf (A4, fonts embedded; no display\n"
    "               needed), as one self-contained HTML page for .html, as plain\n"
    "               UTF-8 text for .txt (for a terminal or a mail); any other\n"
    "               suffix is a usage error. The file is written whole or not at\n"
    "               all (through a new temporary file in the same folder, renamed\n"
    "               over FILE at the end); a FILE that is a folder, a device, a\n"
    "               FIFO or a symbolic link is refused, and so is the --case file's\n"
    "               own name. record.project=TEXT, record.designer=TEXT and\n"
    "               record.checker=TEXT fill its title block (工程名称, 设计, 校核),\n"
    "               at most 200 characters each; like NAME=TEXT, they override a\n"
    "               --case given before them.\n"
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
    "Arguments apply in command-line order: a later NAME, mode, arrangement,\n"
    "--client-width or --case overrides an earlier one.\n"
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
    "               is a usage error. The input is checked before any case runs,\n"
    "               and nothing is written then, when it is a file or holds at most\n"
    "               10000 cases; a longer input from a pipe is run as it is read,\n"
    "               without being held whole: a malformed record there stops the\n"
    "               sweep after the records of the cases before it, with status 2.\n"
    "--jobs N       runs the cases on N threads, 1 to 1024 (default: every core;\n"
    "               fewer when the system gives no more); the output order stays\n"
    "               the input order.\n"
    "--bom          starts the output with a UTF-8 byte-order mark, for spreadsheets.\n"
    "--max-seconds S\n"
    "               stops a click whose search runs longer than S seconds (a\n"
    "               number such as 30, 0.5 or 1e-06; with --csv for each case): it\n"
    "               ends, having written no field, with error=budget: MESSAGE (in a\n"
    "               sweep the case's warning column holds budget: MESSAGE, and the\n"
    "               sweep goes on), exit status 1, and writes no --record. No limit\n"
    "               without it.\n"
    "\n"
    "A click writes no field and gives warning=no-solution when no search point met\n"
    "the wall-temperature check with a usable deviation: that case ended without a\n"
    "result (exit status 1).\n"
    "\n"
    "The edit fields (caption, unit):\n";

// The words of the sweep's faults.
std::string headerMessage(const SweepHeaderError& e)
{
    // The switch has no default, so a compiler that warns about unhandled enumerators will point
    // here when a kind is added. AlsoFixed leaves through the return below, which also gives the
    // function a value on its last path.
    switch (e.kind) {
    case SweepHeaderError::Kind::Repeated: return "header column " + common::quoted(e.name) + " appears more than once";
    case SweepHeaderError::Kind::NotAnInput:
        return "header column " + common::quoted(e.name) + " is neither mode, arrangement nor an edit field";
    case SweepHeaderError::Kind::AlsoFixed: break;
    }
    return common::quoted(e.name) + " is both a header column and given as NAME=TEXT";
}

// Shared by the command line and the sweep's mode column, so a wrong word is refused with the same
// text in both.
std::string modeMessage(std::string_view word)
{
    return "mode " + common::quoted(word) + " is none of 设计, 校核, none";
}

std::string arrangementMessage(std::string_view word)
{
    return "arrangement " + common::quoted(word) + " is none of 1016, 1017, none";
}

// Chooses between two kinds: whatever is not Mode is worded as an arrangement, so a third kind
// would need its own case here.
std::string wordMessage(const SweepWordError& e)
{
    return e.kind == SweepWordError::Kind::Mode ? modeMessage(e.word) : arrangementMessage(e.word);
}

// Applies NAME=TEXT to a case; the message of a usage error otherwise.
std::optional<std::string> applySetting(std::string_view name, std::string_view value, FieldTexts& fields, Mode& mode,
                                        Arrangement& arrangement)
{
    // The two words are tried before the field numbers. The target is assigned after the word has
    // been recognised, so a refused value such as mode=x leaves the earlier mode in place.
    if (name == kModeName) {
        const auto m = modeFromWord(value);
        if (!m)
            return modeMessage(value);
        mode = *m;
        return std::nullopt;
    }
    // The numbers 1016 and 1017 are values of this name and not names themselves: 1016=1 falls
    // through to the field lookup and is refused there.
    if (name == kArrangementName) {
        const auto a = arrangementFromWord(value);
        if (!a)
            return arrangementMessage(value);
        arrangement = *a;
        return std::nullopt;
    }
    // One spelling per field is taken: 1001 is found, while 01001 and +1001 are not. Code that
    // compares names as text relies on this.
    const auto id = editFieldNumber(name);
    if (!id)
        return common::quoted(name) + " is not an edit field of the dialog";
    // Assigning through the index replaces an earlier text of the same field. An empty text is
    // stored too, so 1089= leaves an entry holding "" and not a missing one.
    fields[*id] = std::string(value);
    return std::nullopt;
}

// The texts as a request names them. Every number is an edit field's (the settings
// and the case file admit no other), so the request names no unknown field.
std::vector<FieldSetting> namedFields(const FieldTexts& fields)
{
    // The numbers go back to decimal text because a request names its fields by text, as a sweep's
    // header columns do.
    std::vector<FieldSetting> named;
    named.reserve(fields.size());
    for (const auto& [id, text] : fields)
        named.emplace_back(std::to_string(id), text);
    return named;
}

// The click through the core's request entry, as the server and the fuzz targets run it.
Outcome runClick(const FieldTexts& fields, Mode mode, Arrangement arrangement, int clientWidth, RequestOptions options)
{
    // The result is unwrapped without a test, which holds as long as the fields come from
    // namedFields and so carry edit-field numbers.
    return runRequest(Request{namedFields(fields), mode, arrangement, clientWidth, std::move(options)}).value();
}

// The click's progress hook under a budget: the clock is read once per grid row.
// No hook without a budget.
SearchProgress budgetHook(const common::batch::Budget& budget)
{
    // An empty function tells the search that there is nothing to ask, so a run without
    // --max-seconds does not read the clock here.
    if (!budget.seconds())
        return {};
    // The hook returns true to go on and false to stop. It holds a reference to the budget, so the
    // budget must outlive the run; both callers keep it in a local variable declared before the
    // request is run.
    return [&budget](int, int) { return !budget.expired(); };
}

// "budget: the case ran longer than S s (stopped after N of M grid rows)"
std::string budgetText(const common::batch::Budget& budget, const Outcome& outcome)
{
    // The row counts come from the outcome and not from the clock, so they tell how far the search
    // got. For the design search of the tests the total is 141, giving "... of 141 grid rows)".
    return "budget: " + budget.message() + " (stopped after " + std::to_string(outcome.rowsDone) + " of " +
           std::to_string(outcome.rowsTotal) + " grid rows)";
}

using Step = common::Result<void, UsageError>;

// Reads a --case file into `command`: every field, the mode, the arrangement and the
// record's title block (its errors are usage errors naming the line).
Step readCaseInto(const std::string& path, Command& command)
{
    // The file is read and parsed completely before `command` is touched, so a failure in either
    // step leaves the earlier arguments as they were.
    const auto content = common::batch::readCaseFile(path);
    // A file over the size limit counts as misuse, and other read failures set readFault. run
    // reports the two through different functions.
    if (!content)
        return UsageError{content.error().message, !content.error().tooLarge};
    const auto read = readCase(*content);
    if (!read)
        return UsageError{"case file " + common::quoted(path) + ": " + common::casefile::describe(read.error())};
    const Case& c = *read;
    // The loop walks the known fields and not the file's entries, so a field the file leaves out
    // is reset to empty. With 1001=80 before a file that lacks 1001, the case runs with 1001
    // empty. Afterwards `command.fields` has an entry for every known field.
    for (const FieldInfo& f : kFields) {
        const auto it = c.fields.find(f.id);
        command.fields[f.id] = it == c.fields.end() ? std::string() : it->second;
    }
    // These are replaced as a whole, the title block included. The client width, the budget and
    // the output options are left as they are.
    command.mode = c.mode;
    command.arrangement = c.arrangement;
    command.record = c.record;
    command.casePath = path;
    // What came before the file is overridden, and a sweep echoes no fixed column
    // that did not run.
    command.settings.clear();
    return {};
}

// The options of the command line, each setting its part of `command`; every option
// with a value takes it joined too ("--jobs=4").
std::vector<common::Option> optionsOf(Command& command)
{
    // The flag is set through a reference to a member of `command`, and its handler ignores the
    // text it is given.
    auto flag = [](std::string_view name, bool& set) {
        return common::Option{name, "", false, false, [&set](const std::string&) -> Step {
                                  set = true;
                                  return {};
                              }};
    };
    // The handlers keep references into `command`, so it must stay where it is while the list is
    // in use. The third member says whether the option takes a value. The fourth is true where an
    // empty value is refused with the second member's message: --record= gives "--record needs a
    // file name", while --client-width= passes "" to its handler, which words its own refusal.
    return {
        {"--client-width", "--client-width needs a number", true, false,
         [&command](const std::string& text) -> Step {
             // The upper limit of 1000000 also makes the narrowing to int below lossless.
             const auto width = common::wholeNumber(text, 7, 1, kMaxClientWidth);
             if (!width)
                 return UsageError{"client width " + common::quoted(text) + " is not a whole number from 1 to 1000000"};
             command.clientWidth = int(*width);
             return {};
         }},
        common::batch::jobsOption("--jobs needs a number", [&command](unsigned n) { command.jobs = n; }),
        common::batch::maxSecondsOption(command.maxSeconds),
        {"--record", "--record needs a file name", true, true,
         [&command](const std::string& path) -> Step {
             // The suffix is tested while the line is read, so a wrong name is refused before a
             // long search and not after it.
             if (!common::recordFormat(path))
                 return UsageError{"--record takes a name ending in .pdf, .html or .txt, not " + common::quoted(path)};
             command.recordPath = path;
             return {};
         }},
        {"--case", "--case needs a file name", true, true,
         [&command](const std::string& path) { return readCaseInto(path, command); }},
        flag("--csv", command.csv),
        flag("--bom", command.bom),
        flag("--runners-up", command.runnersUp),
    };
}

// NAME=TEXT: a field number, mode, arrangement or a record.* text. A later one of a
// name overrides an earlier one, as typing into a field again does.
Step readSetting(const std::string& arg, Command& command)
{
    // The first equals sign divides the argument, so 1000=a=b gives field 1000 the text "a=b".
    const std::size_t eq = arg.find('=');
    // Options with a handler are not expected here, so what still starts with two dashes is
    // unknown, --csv=1 included. One dash with an equals sign goes on as a name: -x=1 is refused
    // later as "-x" is not an edit field.
    if (eq == std::string::npos || arg.starts_with("--"))
        return UsageError{arg.starts_with("-") ? "unknown option " + common::quoted(arg)
                                               : common::quoted(arg) + " is not NAME=TEXT"};
    const std::string name = arg.substr(0, eq);
    const std::string value = arg.substr(eq + 1);
    // Title texts are looked up first and return early. They therefore stay out of `settings`, and
    // a sweep does not echo them as columns.
    if (std::string* text = common::casefile::recordField(command.record, name)) {
        // A text over the limit is refused whole and not cut, and the text set earlier stays.
        if (const std::size_t n = common::casefile::characterCount(value);
            n > common::casefile::kRecordFieldMaxCharacters)
            return UsageError{name + " has " + std::to_string(n) + " characters; at most " +
                              std::to_string(common::casefile::kRecordFieldMaxCharacters) + " are taken"};
        *text = value;  // the record's title block, no input of the calculation
        return {};
    }
    // This comes before `settings` is changed, so a refused value leaves no entry behind.
    if (auto message = applySetting(name, value, command.fields, command.mode, command.arrangement))
        return UsageError{*message};
    // Erasing and appending moves a repeated name to the end: 1001=1 1002=5 1001=2 leaves 1002=5,
    // 1001=2. The sweep's fixed columns come out in that order. Comparing the names as text is
    // enough because a field has one accepted spelling.
    std::erase_if(command.settings, [&](const FieldSetting& s) { return s.first == name; });
    command.settings.emplace_back(name, value);
    return {};
}

// What the options must agree on once all are read.
Step checkTogether(const Command& command)
{
    // These combinations cannot be judged while reading, since --csv may come after the options it
    // excludes or permits.
    if (command.csv && (command.recordPath || command.runnersUp))
        return UsageError{"--record and --runners-up take one case, not a --csv sweep"};
    // Zero stands for --jobs not given. That is unambiguous because the option takes numbers from
    // 1 up.
    if (!command.csv && (command.bom || command.jobs != 0))
        return UsageError{"--jobs and --bom belong to --csv"};
    return {};
}

}  // namespace

common::Result<Command, UsageError> parseCommandLine(const std::vector<std::string>& args)
{
    // readCommand works through the arguments with the three functions above. A line holding
    // --help succeeds with `help` set even beside a bad argument, as in 1027=1 --help.
    return common::readCommand<Command>(args, optionsOf, readSetting, checkTogether);
}

const char* usageText()
{
    // The text is built on the first call, and the language makes that initialisation safe between
    // threads. Being static, it keeps the returned pointer valid for later calls.
    static const std::string text = [] {
        std::string t = kUsage;
        for (const FieldInfo& f : kFields) {
            t += "  " + std::to_string(f.id) + "  " + f.caption;
            // A field without a unit has an empty string here, and the test keeps an empty pair of
            // brackets out of its row.
            if (*f.recordUnit)
                t += std::string("（") + f.recordUnit + "）";
            t += "\n";
        }
        t += "\n";
        t += common::batch::exitStatusHelp();
        return t;
    }();
    return text.c_str();
}

std::string primitiveLine(const DrawPrimitive& p)
{
    // The words and the order of the numbers are an output format that other programs may parse,
    // and the tests compare it byte for byte.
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
    // Four edges are printed for every kind. The start and end points follow for arcs alone, so a
    // rectangle has four numbers and an arc eight, as in "draw arc 461 -15 491 15 476 15 491 0".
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
    // Writes keep the order in which the click made them and are not sorted by number. A write of
    // the empty text is printed as well, for instance "1033=", so a cleared field can be told from
    // an untouched one.
    for (const FieldWrite& w : outcome.writes)
        lines += std::to_string(w.id) + "=" + w.text + "\n";
    if (outcome.noSolution)
        lines += "warning=no-solution\n";
    // The drawing is optional: a rating has none and ends after its fields.
    if (outcome.drawing)
        for (const DrawPrimitive& p : *outcome.drawing)
            lines += primitiveLine(p) + "\n";
    return lines;
}

std::string runnerUpLines(const Outcome& outcome)
{
    std::string lines;
    // The rank is the position in the list returned by runnersUpValues, counted from 1, so that
    // function decides the order. An empty list prints nothing.
    int rank = 0;
    for (const std::vector<double>& values : runnersUpValues(outcome)) {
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
    // Empty until checkHeader has accepted a header. The callbacks below dereference it without a
    // test, so they depend on the driver calling checkHeader first.
    std::optional<SweepColumns> columns;
    // Every case starts from the command line's fields, mode, arrangement and width.
    const Request base{namedFields(command.fields), command.mode, command.arrangement, command.clientWidth, {}};

    common::batch::SweepRules rules;
    rules.tool = kTool;
    // These three bytes are the UTF-8 form of the byte-order mark.
    if (command.bom)
        rules.preamble = "\xEF\xBB\xBF";
    // The driver has refused a repeated column already.
    rules.checkHeader = [&](const std::vector<std::string>& names) -> common::Result<void> {
        // The fixed settings are passed along so that a column given in both places can be
        // refused.
        auto read = SweepColumns::read(names, command.settings, false);
        if (!read)
            return common::Error{headerMessage(read.error())};
        columns.emplace(std::move(read).value());
        return {};
    };
    rules.checkCase = [&](const std::vector<std::string>& fields) -> common::Result<void> {
        // Mode and arrangement words can fail here. Other texts are accepted as typed, as in the
        // dialog, and are left for the calculation to read.
        if (auto checked = columns->check(fields); !checked)
            return common::Error{wordMessage(checked.error())};
        return {};
    };
    rules.outputHeader = [&] { return columns->outputHeader(); };
    // Cases may run on several threads at once. `columns` and `base` are only read here, while the
    // request, the budget and the outcome belong to one call.
    rules.run = [&](const common::batch::SweepCase& c) {
        Request request = columns->request(base, c.fields);
        // A new budget for each case keeps a slow case from using up the time of the next one.
        const common::batch::Budget budget(command.maxSeconds);
        request.options.progress = budgetHook(budget);
        // Every name is an edit field's: the header and the settings were checked.
        const Outcome outcome = runRequest(request).value();
        // The text stays empty unless the budget ended the search, and sweepWarning gets it
        // together with the outcome to fill the warning column.
        const std::string stop = outcome.stopped ? budgetText(budget, outcome) : std::string();
        // The second member marks a case without a result. Such a row is still written and the
        // sweep continues, but the exit status becomes 1.
        return common::batch::SweepRow{columns->row(c.fields, outcome.writes, sweepWarning(outcome, stop)),
                                       outcome.noSolution || outcome.stopped};
    };
    // A case that failed keeps its place in the output: its inputs are echoed, no writes are
    // given, and the reason goes into the warning column. The row therefore has the same columns
    // as the others.
    rules.errorRow = [&](const common::batch::SweepCase& c, std::string_view reason) {
        return common::batch::SweepRow{columns->row(c.fields, {}, "failure: " + std::string(reason)), true};
    };
    const unsigned jobs = command.jobs == 0 ? common::defaultJobs() : command.jobs;
    return common::batch::runSweep(rules, in, out, err, jobs);
}

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    // --version anywhere on the line, unless --help is there too.
    if (common::helpOrVersion(args) == common::HelpOrVersion::Version) {
        out << "second-calc " << common::kVersion << "\n";
        return 0;
    }
    // Parsing comes before the help test because `help` is a member of the parsed Command.
    const auto parsed = parseCommandLine(args);
    if (!parsed) {
        const UsageError& e = parsed.error();
        // A case file that could not be read is reported as a failure, without being treated as
        // misuse of the command line.
        return e.readFault ? common::batch::failure(err, kTool, e.message)
                           : common::batch::usageError(err, kTool, e.message);
    }
    const Command& command = *parsed;
    if (command.help) {
        out << usageText();
        return 0;
    }
    if (command.csv)
        return runSweep(in, out, err, command);
    // Tested before the search, so a --record that names the --case file is refused with nothing
    // printed and the case file untouched. An option that was not given is passed as an empty
    // name.
    if (auto distinct = common::batch::distinctFiles(
            {{"--case", command.casePath, false}, {"--record", command.recordPath.value_or(""), true}});
        !distinct)
        return common::batch::usageError(err, kTool, distinct.error().message);

    // Declared before the run because the progress hook refers to it, and still needed afterwards
    // for the message.
    const common::batch::Budget budget(command.maxSeconds);
    const Outcome outcome = runClick(command.fields, command.mode, command.arrangement, command.clientWidth,
                                     {.collect = true, .progress = budgetHook(budget)});
    if (outcome.stopped) {
        // Nothing was written; no record of a click without its results.
        out << "error=" << budgetText(budget, outcome) << "\n";
        // Buffered text can hide a write error. Flushing first brings it into the stream's state,
        // where checkWritten can see it.
        out.flush();
        return common::batch::checkWritten(out) ? common::batch::kWithoutResult : common::batch::kFailed;
    }
    out << outcomeLines(outcome);
    // Printed after the usual lines and before the flush, so the one check below covers both.
    if (command.runnersUp)
        out << runnerUpLines(outcome);
    out.flush();
    if (!common::batch::checkWritten(out))
        return common::batch::kFailed;  // no record beside a lost result; the process says why
    if (command.recordPath) {
        RecordContext context;
        context.fields = command.record;
        // Keeps what follows the last slash: in cases/a.scase the slash is at index 5, and
        // substr(6) gives a.scase. Without a slash find_last_of returns npos, and adding 1 wraps
        // to 0, so the whole name is kept. An empty path stays empty.
        context.caseName = command.casePath.substr(command.casePath.find_last_of('/') + 1);
        // The results have been printed by now, so a failure here adds a message and changes the
        // exit status without taking them back.
        if (const auto written = common::writeBatchRecord(
                *command.recordPath, recordDocument(outcome, common::record::localDateText(), context));
            !written) {
            common::batch::failure(err, kTool, "cannot write " + *command.recordPath + ": " + written.error().message);
            return common::batch::kFailed;
        }
    }
    // A case without a solution still gets its record if one was asked for; the status alone sets
    // it apart.
    return outcome.noSolution ? common::batch::kWithoutResult : common::batch::kDone;
}

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err)
{
    return run(args, std::cin, out, err);
}

}  // namespace second::cli
