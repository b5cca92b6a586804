#include "batch.h"

#include <ostream>

#include "common/batch.h"
#include "common/command_line.h"
#include "common/parallel.h"
#include "common/quoted.h"
#include "common/record_file.h"
#include "common/record_html.h"
#include "common/round_trip.h"
#include "common/streams.h"
#include "common/version.h"
#include "common/whole_file.h"
#include "tolvane1/case_file.h"
#include "tolvane1/fields.h"
#include "tolvane1/number_text.h"
#include "tolvane1/profile.h"
#include "tolvane1/record.h"
#include "tolvane1/request.h"
#include "tolvane1/sizing.h"

namespace tolvane1::cli {

// The window's field table gives the names.
const std::array<std::string_view, 11> kInputNames = [] {
    std::array<std::string_view, 11> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = kInputFields[i].name;
    return names;
}();

const std::array<std::string_view, 15> kResultNames = [] {
    std::array<std::string_view, 15> names;
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = kResultFields[i].name;
    return names;
}();

namespace {

const char* const kUsage =
    "Usage: tolvane1-calc equal|cooling [--case FILE] [--record FILE.pdf|.html|.txt]\n"
    "                     [--profile FILE.csv] [--max-seconds S] [NAME=TEXT]...\n"
    "       tolvane1-calc size equal|cooling LAYER FIELD<=LIMIT [--step S] [--max M]\n"
    "                     [--case FILE] [--record FILE.pdf|.html|.txt] [--max-seconds S]\n"
    "                     [NAME=TEXT]...\n"
    "       tolvane1-calc size equal|cooling LAYER economic [FIELD<=LIMIT] cost.NAME=TEXT...\n"
    "                     [--step S] [--max M] [--curve FILE.csv] [--case FILE]\n"
    "                     [--record FILE.pdf|.html|.txt] [--max-seconds S] [NAME=TEXT]...\n"
    "       tolvane1-calc --csv [--jobs N] [--max-seconds S] [NAME=TEXT]...\n"
    "                     < cases.csv > results.csv\n"
    "       tolvane1-calc --help|--version\n"
    "\n"
    "Runs the equal-temperature calculation (equal) or the cooling-pipe calculation\n"
    "(cooling) of the pipe insulation calculator on one case, as a click in a freshly\n"
    "opened window would.\n"
    "\n"
    "NAME is an input field of the window:\n"
    "  Txttin txtTw txtu txtw txtL1 txtd1 txtb txtb1 txtb2 Combo1 Combo2\n"
    "A field not given holds the empty text. TEXT runs to the end of the argument and\n"
    "may hold '='. Arguments apply in command-line order: a NAME given again, or a\n"
    "--case file after it, overrides its earlier TEXT.\n"
    "\n"
    "Output: one line NAME=TEXT per field write, in the window's order (TEXT empty for a\n"
    "cleared field). A calculation that stops prints, after the writes made before the\n"
    "stop, error=KIND: MESSAGE with KIND one of type-mismatch, division-by-zero,\n"
    "overflow, invalid-operation, and MESSAGE the window's message (the fault, then\n"
    "the step that failed and the inputs it involves).\n"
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
    "--jobs N  With --csv: run the cases on N threads, 1 to 1024 (default: one per\n"
    "       processor core; fewer when the system gives no more). The output is the\n"
    "       same for every N.\n"
    "--max-seconds S  Stops a calculation that runs longer than S seconds (a number\n"
    "       such as 30, 0.5 or 1e-06; with --csv for each case, with size for the\n"
    "       whole grid): it ends with error=budget: MESSAGE (the case's error column\n"
    "       in a sweep, which goes on), exit status 1, and writes no --profile and\n"
    "       no --record. No limit without it. Only the cooling calculation can be\n"
    "       stopped part-way; the others end quickly.\n"
    "\n"
    "size   Insulation sizing: the thinnest LAYER (txtb1 or txtb2) on the grid 0, S, 2S,\n"
    "       ... up to M (defaults 0.001 and 0.5 m) whose calculation ends without a fault\n"
    "       and whose FIELD (txtt03, txtt3, txtt3p, txtQ_rate, txtQ_lv; txtt3 and\n"
    "       txtt3p with cooling only) is at or below LIMIT, compared on the computed\n"
    "       value. Each grid thickness is given to the calculation as the text with\n"
    "       S's decimals (0.037). Prints LAYER=TEXT, then the field lines of the\n"
    "       calculation at that thickness; with no such thickness prints\n"
    "       error=no-thickness: MESSAGE and exits with 1. Grid points whose\n"
    "       calculation stopped are listed on standard error. Quote the criterion\n"
    "       for the shell: 'txtt03<=50'. Runs the grid on every core, thin to thick,\n"
    "       and stops at the answer (with --record, whose chart shows the whole\n"
    "       curve: the whole grid; grid points beyond the answer then are listed too).\n"
    "       FIELD may also be q_area, the total heat loss txtQ1 over the outer\n"
    "       surface A (W/m2).\n"
    "\n"
    "economic  The economic thickness: of the grid points whose calculation ends\n"
    "       without a fault (and whose FIELD is at or below LIMIT, when given), the one\n"
    "       of least annual cost; the thinnest of equals. With the total heat loss Q\n"
    "       (txtQ1 as computed, W), D0 = txtd1 + 2 txtb, D1 = D0 + 2 txtb1,\n"
    "       D2 = D1 + 2 txtb2, L = txtL1:\n"
    "         heat cost   = Q H 3.6e-6 P                          (yuan/a)\n"
    "         investment  = C1 pi/4 (D1^2 - D0^2) L + C2 pi/4 (D2^2 - D1^2) L\n"
    "                       + CP pi D2 L                            (yuan)\n"
    "         annual cost = heat cost + S investment                (yuan/a)\n"
    "       The costs, as cost.NAME=TEXT arguments or case-file lines:\n"
    "         cost.heat P (yuan/GJ), cost.hours H (h/a), cost.inner C1 and\n"
    "         cost.outer C2 (yuan/m3, laying included), cost.cover CP (yuan/m2 of\n"
    "         outer surface, default 0), and either cost.rate S or cost.interest i\n"
    "         with cost.years n, S = i (1+i)^n / ((1+i)^n - 1) (1/n for i = 0).\n"
    "       A missing, non-numeric or negative cost is a usage error naming it.\n"
    "       After the lines of the sizing prints economic.annual_cost=,\n"
    "       economic.heat_cost=, economic.investment= and economic.rate= (S), each\n"
    "       the shortest text that reads back to the same number. Like NAME=TEXT,\n"
    "       cost.* arguments override a --case given before them.\n"
    "--curve FILE.csv  economic only: also writes the grid as CSV: a header\n"
    "       LAYER,annual_cost,heat_cost,investment (then FIELD with a limit) and one\n"
    "       line per grid point, numbers that read back to the same bits; a point\n"
    "       whose calculation stopped has empty cells.\n"
    "\n"
    "--case FILE      Takes the inputs from a case file (first line\n"
    "                 '# Tolvane1 case 1', then NAME=TEXT lines; at most 1 MiB);\n"
    "                 NAME=TEXT arguments after it override the file's texts,\n"
    "                 those before it are overridden. Not with --csv.\n"
    "--profile FILE   cooling only: also writes every segment along the pipe to FILE\n"
    "                 as CSV (UTF-8 with byte-order mark; k, x, t_s, t1c, t2, t3,\n"
    "                 lambda1m, lambda2m, K, t_end, q_seg, q_sum with Chinese\n"
    "                 headings and units; numbers that read back to the same bits).\n"
    "                 Standard output is the same as without it.\n"
    "--record FILE    equal, cooling and size: also writes the calculation record,\n"
    "                 as PDF for a name ending in .pdf (A4, fonts embedded; no\n"
    "                 display needed), as HTML (UTF-8, self-contained) for .html,\n"
    "                 as plain UTF-8 text for .txt (for a terminal or a mail);\n"
    "                 any other suffix is a usage error. record.project=TEXT,\n"
    "                 record.designer=TEXT and record.checker=TEXT fill its title\n"
    "                 block (工程名称, 设计, 校核), at most 200 characters each; like\n"
    "                 NAME=TEXT, they override a --case given before them.\n"
    "\n"
    "Files are written whole or not at all: through a new temporary file in the same\n"
    "folder, renamed over FILE at the end, so an interrupted or failed run leaves an\n"
    "earlier FILE as it was. A FILE that is a folder, a device, a FIFO or a symbolic\n"
    "link is refused; an output that names the same file as an input or another\n"
    "output is a usage error.\n"
    "\n";

constexpr std::string_view kTool = "tolvane1-calc";

// The case's texts as a request names them, in the window's order.
std::vector<FieldSetting> namedFields(const FieldTexts& in)
{
    std::vector<FieldSetting> named;
    named.reserve(kInputFields.size());
    for (const InputFieldInfo& f : kInputFields)
        named.emplace_back(std::string(f.name), in.*(f.text));
    return named;
}

// Every name comes from the window's field table, so the request cannot name an
// unknown field.
Outcome runCase(CalculationKind kind, const FieldTexts& in, RequestOptions options)
{
    return runRequest(Request{kind, namedFields(in), std::move(options)}).value();
}

// A calculation its budget stopped writes none of its files: a partial profile or
// record would replace the earlier one and look whole. Says so on standard error.
void tellNotWritten(std::ostream& err, const std::string& profilePath, const std::string& recordPath)
{
    std::string files;
    for (const std::string* path : {&profilePath, &recordPath})
        if (!path->empty())
            files += (files.empty() ? "" : " and ") + common::quoted(*path);
    if (!files.empty())
        err << kTool << ": --max-seconds stopped the calculation: " << files
            << " not written (an earlier file stays as it was)\n";
}

// Writes the record whole or not at all, as PDF, HTML or text by the name's suffix; a file
// that cannot be written is reported.
bool writeRecord(const std::string& path, const common::record::Document& document, std::ostream& err)
{
    const auto written = common::writeBatchRecord(path, document);
    if (written)
        return true;
    common::batch::failure(err, kTool, "cannot write " + path + ": " + written.error().message);
    return false;
}

// outcomeLines(), with a stop by the budget said as such.
std::string linesOf(const Outcome& outcome, const BudgetWatch& watch)
{
    if (!outcome.fault || !watch.stopped(*outcome.fault))
        return outcomeLines(outcome);
    Outcome writes = outcome;
    writes.fault.reset();
    return outcomeLines(writes) + "error=" + watch.stopText(*outcome.fault) + "\n";
}

// The case file's own name (no folders) for the record's running header.
std::string caseFileName(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

using common::quoted;

}  // namespace

BudgetWatch::BudgetWatch(std::optional<double> seconds) : budget_(seconds) {}

bool BudgetWatch::operator()(long long done, long long total)
{
    done_ = done;
    total_ = total;
    spent_ = budget_.expired();
    return !spent_;
}

bool BudgetWatch::stopped(const Fault& fault) const { return spent_ && fault.kind == FaultKind::Cancelled; }

std::string BudgetWatch::stopText(const Fault& fault) const
{
    if (!stopped(fault))
        return faultText(fault);
    return "budget: " + budget_.message() + " (stopped after " + std::to_string(done_) + " of " +
           std::to_string(total_) + " segments)";
}

namespace {

using Step = common::Result<void, UsageError>;

// The options of the command line, each setting its part of `command`.
std::vector<common::Option> optionsOf(Command& command)
{
    // --case, --profile, --record, --step, --max and --curve: a value that is not empty, never joined.
    auto file = [&command](std::string_view name, std::string_view missing, auto set) {
        return common::Option{name, missing, false, true, [&command, name, set](const std::string& value) -> Step {
                                  if ((name == "--step" || name == "--max" || name == "--curve") && !command.size)
                                      return UsageError{std::string(name) + " belongs to size"};
                                  return set(value);
                              }};
    };
    return {
        {"--csv", "", false, false,
         [&command](const std::string&) -> Step {
             command.csv = true;
             return {};
         }},
        common::batch::jobsOption("--jobs needs a number of threads", [&command](unsigned n) { command.jobs = n; }),
        common::batch::maxSecondsOption(command.maxSeconds),
        file("--case", "--case needs a value",
             [&command](const std::string& path) -> Step {
                 // The file gives every input: what was set before it is overridden.
                 command.casePath = path;
                 command.settings.clear();
                 command.recordSettings.clear();
                 command.costSettings.clear();
                 return {};
             }),
        file("--profile", "--profile needs a value",
             [&command](const std::string& path) -> Step {
                 command.profilePath = path;
                 return {};
             }),
        file("--record", "--record needs a value",
             [&command](const std::string& path) -> Step {
                 if (!common::recordFormat(path))
                     return UsageError{"--record takes a name ending in .pdf, .html or .txt, not " + quoted(path)};
                 command.recordPath = path;
                 return {};
             }),
        file("--step", "--step needs a value",
             [&command](const std::string& step) -> Step {
                 command.size->step = step;
                 return {};
             }),
        file("--max", "--max needs a value",
             [&command](const std::string& max) -> Step {
                 command.size->max = max;
                 return {};
             }),
        file("--curve", "--curve needs a value",
             [&command](const std::string& path) -> Step {
                 command.curvePath = path;
                 return {};
             }),
    };
}

// Whether a word is FIELD<=LIMIT (a NAME=TEXT has no '<' before its first '=').
bool criterionWord(const std::string& arg)
{
    const std::size_t le = arg.find("<=");
    return le != std::string::npos && arg.find('=') == le + 1;
}

// The word `position` places after "size" (3: the calculation, 2: the layer, 1: the
// criterion FIELD<=LIMIT or "economic").
Step readSizeWord(const std::string& arg, int position, Command& command)
{
    if (position == 1 && arg == "economic") {
        command.size->economic = true;
        command.size->criterion.clear();
        return {};
    }
    if (position == 3) {
        command.calculation = calculationFromName(arg);
        if (!command.calculation)
            return UsageError{"size needs the calculation first (equal or cooling), not " + quoted(arg)};
    } else if (position == 2) {
        command.size->layer = arg;
    } else {
        const std::size_t le = arg.find("<=");
        if (le == std::string::npos)
            return UsageError{"the criterion " + quoted(arg) + " is not FIELD<=LIMIT"};
        command.size->criterion = arg.substr(0, le);
        const auto limit = readDoubleText(std::string_view(arg).substr(le + 2));
        if (!limit)
            return UsageError{"the limit of " + quoted(arg) + " is not a number"};
        command.size->limit = *limit;
    }
    return {};
}

// A calculation word, or NAME=TEXT: an input field or a record.* text. A later one of
// a name overrides an earlier one, as typing into a field again does.
Step readWordOrSetting(const std::string& arg, Command& command)
{
    const std::size_t eq = arg.find('=');
    if (arg.starts_with("-") && eq == std::string::npos)
        return UsageError{"unknown option " + quoted(arg)};
    if (eq == std::string::npos) {
        const auto calculation = calculationFromName(arg);
        if (!calculation)
            return UsageError{quoted(arg) + " is neither a calculation (equal, cooling) nor NAME=TEXT"};
        if (command.calculation)
            return UsageError{"more than one calculation given"};
        command.calculation = calculation;
        return {};
    }
    std::string name = arg.substr(0, eq);
    CostTexts costProbe;
    if (costField(costProbe, name)) {
        std::erase_if(command.costSettings, [&](const FieldSetting& s) { return s.first == name; });
        command.costSettings.emplace_back(std::move(name), arg.substr(eq + 1));
        return {};
    }
    common::casefile::RecordFields probe;
    if (common::casefile::recordField(probe, name)) {
        if (const std::size_t n = common::casefile::characterCount(arg.substr(eq + 1));
            n > common::casefile::kRecordFieldMaxCharacters)
            return UsageError{name + " has " + std::to_string(n) + " characters; at most " +
                              std::to_string(common::casefile::kRecordFieldMaxCharacters) + " are taken"};
        std::erase_if(command.recordSettings, [&](const RecordSetting& s) { return s.first == name; });
        command.recordSettings.emplace_back(std::move(name), arg.substr(eq + 1));
        return {};
    }
    if (!findInputField(name))
        return UsageError{quoted(name) + " is not an input field"};
    std::erase_if(command.settings, [&](const FieldSetting& s) { return s.first == name; });
    command.settings.emplace_back(std::move(name), arg.substr(eq + 1));
    return {};
}

// What the options and words must agree on once all are read.
Step checkTogether(const Command& command, int sizeWordsLeft)
{
    if (sizeWordsLeft > 0)
        return UsageError{"size needs equal|cooling LAYER FIELD<=LIMIT or equal|cooling LAYER economic"};
    if (!command.costSettings.empty() && !(command.size && command.size->economic))
        return UsageError{"cost.* texts belong to an economic sizing (size equal|cooling LAYER economic)"};
    if (!command.curvePath.empty() && !command.size->economic)
        return UsageError{"--curve belongs to an economic sizing (size equal|cooling LAYER economic)"};
    if (command.csv && (command.calculation || command.size))
        return UsageError{"--csv takes the calculation from the mode column, not from the command line"};
    if (command.csv && (!command.casePath.empty() || !command.profilePath.empty() || !command.recordPath.empty()))
        return UsageError{"--case, --profile and --record apply to one case, not to --csv"};
    if (command.csv && !command.recordSettings.empty())
        return UsageError{"record.* texts belong to one case's record, not to --csv"};
    if (!command.profilePath.empty() && (command.size || command.calculation != CalculationKind::CoolingPipe))
        return UsageError{"--profile needs the cooling calculation"};
    if (!command.csv && !command.calculation)
        return UsageError{"no calculation given (equal or cooling)"};
    if (!command.csv && command.jobs)
        return UsageError{"--jobs applies to --csv only"};
    return {};
}

}  // namespace

common::Result<Command, UsageError> parseCommandLine(const std::vector<std::string>& args)
{
    int sizeWordsLeft = 0;        // words still expected after "size"
    bool limitMayFollow = false;  // just after "economic": an optional FIELD<=LIMIT
    return common::readCommand<Command>(
        args, optionsOf,
        [&](const std::string& arg, Command& command) -> Step {
            if (arg == "size" && !command.size && !command.calculation) {
                command.size = SizeArguments{};
                sizeWordsLeft = 3;
                return {};
            }
            if (sizeWordsLeft > 0) {
                auto word = readSizeWord(arg, sizeWordsLeft--, command);
                limitMayFollow = word && command.size->economic;
                return word;
            }
            if (std::exchange(limitMayFollow, false) && criterionWord(arg))
                return readSizeWord(arg, 1, command);
            return readWordOrSetting(arg, command);
        },
        [&](const Command& command) { return checkTogether(command, sizeWordsLeft); });
}

const char* usageText()
{
    static const std::string text = std::string(kUsage) + std::string(common::batch::exitStatusHelp());
    return text.c_str();
}

std::string faultText(const Fault& fault)
{
    // The message as the window shows it: the fault, then its step and inputs.
    const std::string message = fullMessage(fault);
    std::string text = std::string(faultKindName(fault.kind)) + ": ";
    for (std::size_t i = 0; i < message.size(); ++i) {
        const char c = message[i];
        if (c == '\r' && i + 1 < message.size() && message[i + 1] == '\n')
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

int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)
{
    // --version anywhere on the line, unless --help is there too.
    if (common::helpOrVersion(args) == common::HelpOrVersion::Version) {
        out << "tolvane1-calc " << common::kVersion << "\n";
        return 0;
    }
    const auto parsed = parseCommandLine(args);
    if (!parsed)
        return common::batch::usageError(err, kTool, parsed.error().message);
    const Command& command = *parsed;
    if (command.help) {
        out << usageText();
        return 0;
    }
    if (command.csv)
        return runSweep(in, out, err, command.settings, command.jobs.value_or(common::defaultJobs()),
                        command.maxSeconds);
    if (auto distinct = common::batch::distinctFiles({{"--case", command.casePath, false},
                                                      {"--profile", command.profilePath, true},
                                                      {"--record", command.recordPath, true},
                                                      {"--curve", command.curvePath, true}});
        !distinct)
        return common::batch::usageError(err, kTool, distinct.error().message);

    FieldTexts inputs;
    common::casefile::RecordFields recordFields;
    CostTexts costs;
    if (!command.casePath.empty()) {
        const auto content = common::batch::readCaseFile(command.casePath);
        if (!content)
            return content.error().tooLarge ? common::batch::usageError(err, kTool, content.error().message)
                                            : common::batch::failure(err, kTool, content.error().message);
        auto read = readCase(*content);
        if (!read)
            return common::batch::usageError(err, kTool,
                                             command.casePath + ": " + common::casefile::describe(read.error()));
        inputs = std::move(read->fields);
        recordFields = std::move(read->record);
        costs = std::move(read->cost);
    }
    for (const FieldSetting& s : command.settings)
        *inputText(inputs, s.first) = s.second;
    for (const RecordSetting& s : command.recordSettings)
        *common::casefile::recordField(recordFields, s.first) = s.second;
    for (const FieldSetting& s : command.costSettings)
        *costField(costs, s.first) = s.second;
    if (command.size)
        return runSize(command, inputs, out, err, recordFields, costs);
    return runOne(command, inputs, out, err, recordFields);
}

int runOne(const Command& command, const FieldTexts& inputs, std::ostream& out, std::ostream& err,
           const common::casefile::RecordFields& recordFields)
{
    const CalculationKind kind = *command.calculation;
    // The profile goes to its file segment by segment, every one of them, and takes
    // the place of an earlier profile only once whole; the record keeps its own
    // bounded store.
    common::AtomicFile profileFile;
    const bool profiling = !command.profilePath.empty();
    if (profiling) {
        if (auto opened = profileFile.open(command.profilePath); !opened)
            return common::batch::failure(err, kTool,
                                          "cannot write " + command.profilePath + ": " + opened.error().message);
        profileFile.write(profileCsvHeader());
    }
    ProfileStore profile;
    RecordData record;
    const bool keepProfile = !command.recordPath.empty();
    SegmentFn segment;
    if (profiling || keepProfile)
        segment = [&](const SegmentRow& r) {
            if (profiling)
                profileFile.write(profileCsvRecord(r));
            if (keepProfile)
                profile.add(r);
        };
    BudgetWatch watch(command.maxSeconds);
    common::batch::ProgressLine progressLine("segments");
    const ProgressFn progress = [&](long long done, long long total) {
        progressLine.show(done, total);
        return watch(done, total);
    };
    const Outcome outcome =
        runCase(kind, inputs,
                RequestOptions{command.maxSeconds || progressLine.active() ? progress : ProgressFn{}, segment, nullptr,
                               &record.details});
    progressLine.clear();
    out << linesOf(outcome, watch);
    out.flush();
    if (!common::batch::checkWritten(out))
        return common::batch::kFailed;  // no file beside a lost result; the process says why
    if (outcome.fault && watch.stopped(*outcome.fault)) {
        profileFile.discard();
        tellNotWritten(err, command.profilePath, command.recordPath);
        return 1;
    }
    if (profiling)
        if (auto committed = profileFile.commit(); !committed)
            return common::batch::failure(err, kTool,
                                          "cannot write " + command.profilePath + ": " + committed.error().message);
    if (!command.recordPath.empty()) {
        record.calculation = kind;
        record.inputs = inputs;
        record.outcome = outcome;
        record.profile = kind == CalculationKind::CoolingPipe ? &profile : nullptr;
        record.date = common::record::localDateText();
        record.recordFields = recordFields;
        record.caseName = caseFileName(command.casePath);
        if (!writeRecord(command.recordPath, recordDocument(record), err))
            return 2;
    }
    return outcome.fault ? 1 : 0;
}

std::string economicCurveCsv(const SizingRequest& request, const SizingResult& result)
{
    const bool limited = !request.criterion.empty();
    std::string csv = request.layer;
    csv += ",annual_cost,heat_cost,investment";
    if (limited) {
        csv += ',';
        csv += request.criterion;
    }
    csv += '\n';
    for (const SizingPoint& p : result.points) {
        csv += p.thickness;
        const bool costed = p.costs && !p.fault;
        for (double value :
             {p.costs ? p.costs->annual : 0.0, p.costs ? p.costs->heat : 0.0, p.costs ? p.costs->investment : 0.0}) {
            csv += ',';
            if (costed)
                csv += common::roundTripText(value);
        }
        if (limited) {
            csv += ',';
            if (!p.fault)
                csv += common::roundTripText(p.value);
        }
        csv += '\n';
    }
    return csv;
}

int runSize(const Command& command, const FieldTexts& inputs, std::ostream& out, std::ostream& err,
            const common::casefile::RecordFields& recordFields, const CostTexts& costs)
{
    SizingRequest request;
    request.calculation = *command.calculation;
    request.layer = command.size->layer;
    request.criterion = command.size->criterion;
    request.limit = command.size->limit;
    request.step = command.size->step;
    request.max = command.size->max;
    request.inputs = inputs;
    if (command.size->economic)
        request.economic = costs;

    const common::batch::Watchdog watchdog(command.maxSeconds);
    SizingControl control;
    control.cancel = watchdog.flag();
    // Standard output is the answer alone: a limit search stops once it is certain.
    // The record draws the whole curve.
    control.thinAfterAnswer = command.recordPath.empty();
    common::batch::ProgressLine progressLine("grid points");
    control.progress = [&](std::size_t done, std::size_t total, const SizingPoint&) {
        progressLine.show(static_cast<long long>(done), static_cast<long long>(total));
    };
    auto ran = runSizing(request, control);
    progressLine.clear();
    if (!ran)
        return common::batch::usageError(err, kTool, ran.error().message);
    const SizingResult& result = *ran;
    for (const SizingPoint& p : result.points)
        if (p.fault && !(result.cancelled && p.fault->kind == FaultKind::Cancelled))
            err << kTool << ": " << request.layer << "=" << p.thickness
                << " stopped: " << common::printable(faultText(*p.fault)) << "\n";
    if (result.cancelled && watchdog.fired()) {
        out << "error=budget: the sizing ran longer than " << *command.maxSeconds << " s\n";
        out.flush();
        tellNotWritten(err, command.curvePath, command.recordPath);
        return 1;
    }

    RecordData record;
    record.calculation = request.calculation;
    record.inputs = inputs;
    record.sizing = &request;
    record.sizingResult = &result;
    record.date = common::record::localDateText();
    record.recordFields = recordFields;
    record.caseName = caseFileName(command.casePath);
    ProfileStore profile;
    int status = 1;
    if (result.answer) {
        const std::string& thickness = result.points[*result.answer].thickness;
        *inputText(record.inputs, request.layer) = thickness;
        record.outcome =
            runCase(request.calculation, record.inputs,
                    RequestOptions{{}, [&](const SegmentRow& r) { profile.add(r); }, nullptr, &record.details});
        if (request.calculation == CalculationKind::CoolingPipe)
            record.profile = &profile;
        out << request.layer << "=" << thickness << "\n" << outcomeLines(record.outcome);
        if (const auto& costs = result.points[*result.answer].costs; costs && result.costs)
            out << "economic.annual_cost=" << common::roundTripText(costs->annual) << "\n"
                << "economic.heat_cost=" << common::roundTripText(costs->heat) << "\n"
                << "economic.investment=" << common::roundTripText(costs->investment) << "\n"
                << "economic.rate=" << common::roundTripText(result.costs->rate) << "\n";
        status = record.outcome.fault ? 1 : 0;
    } else {
        out << "error=no-thickness: " << noThicknessMessage(request) << "\n";
    }
    out.flush();
    if (!common::batch::checkWritten(out))
        return common::batch::kFailed;
    if (!command.curvePath.empty())
        if (auto written = common::writeFileAtomically(command.curvePath, economicCurveCsv(request, result)); !written)
            return common::batch::failure(err, kTool,
                                          "cannot write " + command.curvePath + ": " + written.error().message);
    if (!command.recordPath.empty() && !writeRecord(command.recordPath, recordDocument(record), err))
        return 2;
    return status;
}

}  // namespace tolvane1::cli
