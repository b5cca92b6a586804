#pragma once
// The batch companion of the pipe calculator: the command line, one case from
// NAME=TEXT arguments, and a sweep of cases read as comma-separated text. Every
// case runs through the same calculation entry points as a click in the window,
// starting from a fresh window (every field empty).

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "common/batch.h"
#include "common/case_file.h"
#include "common/command_line.h"
#include "common/result.h"
#include "tolvane1/calculation.h"
#include "tolvane1/request.h"
#include "tolvane1/sizing.h"

namespace tolvane1::cli {

// The eleven inputs in the window's reading order, and the fifteen result fields in
// the order the cooling-pipe calculation writes them.
extern const std::array<std::string_view, 11> kInputNames;
extern const std::array<std::string_view, 15> kResultNames;

// record.project=TEXT and the other record.* texts of the record's title block.
using RecordSetting = std::pair<std::string, std::string>;

// `size equal|cooling LAYER FIELD<=LIMIT [--step S] [--max M]`, or
// `size equal|cooling LAYER economic [FIELD<=LIMIT] cost.NAME=TEXT... [--curve FILE]`
struct SizeArguments {
    std::string layer;
    bool economic = false;
    std::string criterion;  // empty: an economic sizing without limit
    double limit = 0;
    std::string step = "0.001";
    std::string max = "0.5";
};

struct Command {
    bool help = false;
    bool csv = false;
    std::optional<CalculationKind> calculation;  // set for a single case
    std::vector<FieldSetting> settings;          // NAME=TEXT in the order given
    std::optional<unsigned> jobs;                // --jobs N (with --csv)
    std::optional<double> maxSeconds;            // --max-seconds S
    std::optional<SizeArguments> size;           // a sizing of `calculation`
    std::string casePath;                        // --case FILE: the inputs, under the NAME=TEXT
    std::string profilePath;                     // --profile FILE.csv (cooling)
    std::string recordPath;                      // --record FILE.pdf or FILE.html
    std::vector<RecordSetting> recordSettings;   // record.project= … for the record's title block
    std::vector<FieldSetting> costSettings;      // cost.heat= … of an economic sizing
    std::string curvePath;                       // --curve FILE.csv (economic sizing)
};

// A misuse of the command line (the batch tool reads no file while reading it).
using UsageError = common::UsageError;

common::Result<Command, UsageError> parseCommandLine(const std::vector<std::string>& args);

const char* usageText();

// "KIND: MESSAGE", on one line (line breaks of the message become blanks); MESSAGE
// is the fault's full message, its step and inputs included.
std::string faultText(const Fault& fault);

// The sizing of the command (`command.size` set): prints LAYER=TEXT and the field
// lines at the answer (an economic sizing its economic.* lines after them), or
// error=no-thickness: MESSAGE. Returns the exit status.
int runSize(const Command& command, const FieldTexts& inputs, std::ostream& out, std::ostream& err,
            const common::casefile::RecordFields& recordFields = {}, const CostTexts& costs = {});

// The grid of an economic sizing as --curve writes it: a header line (the layer's
// name, annual_cost, heat_cost, investment, and the limit's field when there is one),
// then one line per grid point; a point whose calculation stopped has empty costs.
std::string economicCurveCsv(const SizingRequest& request, const SizingResult& result);

// One equal or cooling calculation of the command, with its --profile and --record.
int runOne(const Command& command, const FieldTexts& inputs, std::ostream& out, std::ostream& err,
           const common::casefile::RecordFields& recordFields = {});

// A --max-seconds budget watched through the cooling calculation's progress: the
// call operator is the progress function (false once the budget is spent).
class BudgetWatch {
public:
    explicit BudgetWatch(std::optional<double> seconds);
    bool operator()(long long segmentsDone, long long segmentsTotal);
    // Whether the budget is what stopped a case that ended with `fault`.
    bool stopped(const Fault& fault) const;
    // faultText(), or "budget: the case ran longer than S s (stopped after K of N
    // segments)" for a stop by the budget.
    std::string stopText(const Fault& fault) const;

private:
    common::batch::Budget budget_;
    bool spent_ = false;
    long long done_ = 0, total_ = 0;
};

// One "NAME=TEXT" line per field write, then "error=KIND: MESSAGE" for a stop.
std::string outcomeLines(const Outcome& outcome);

// Runs the cases of a comma-separated sweep read from `in` on `jobs` threads and writes
// one record per case to `out`, in input order, through the common sweep driver
// (sweep.cpp). `settings` hold inputs fixed for every case (they must not also be
// header columns); `maxSeconds` bounds each case. Returns the exit status.
int runSweep(std::istream& in, std::ostream& out, std::ostream& err, const std::vector<FieldSetting>& settings,
             unsigned jobs = 1, std::optional<double> maxSeconds = std::nullopt);

// The whole tool: arguments without the program name. Returns the exit status.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace tolvane1::cli
