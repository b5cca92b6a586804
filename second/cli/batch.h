#pragma once
// The batch companion of the exchanger designer: the command line, the printing
// of one calculation, its record and runners-up, and sweeps of cases read as
// comma-separated text. Every case runs through the same entry point as a click
// on "计算" in the dialog, starting from the start-up state (every field empty,
// mode "设计", arrangement "顺流").

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "common/case_file.h"
#include "common/command_line.h"
#include "common/result.h"
#include "second/calculation.h"
#include "second/outcome.h"
#include "second/request.h"

namespace second::cli {

struct Command {
    bool help = false;
    bool csv = false;
    bool bom = false;
    bool runnersUp = false;
    unsigned jobs = 0;                 // 0: every core
    std::optional<double> maxSeconds;  // --max-seconds S, for the click or each case of a sweep
    std::optional<std::string> recordPath;
    std::string casePath;  // the last --case FILE, named in the record's running header
    FieldTexts fields;
    Mode mode = Mode::Design;
    Arrangement arrangement = Arrangement::Aligned;
    int clientWidth = kDefaultClientWidth;
    // The NAME=TEXT arguments in the order given, each a field number, "mode" or
    // "arrangement", a later one replacing an earlier one of the same name (a
    // sweep's fixed columns). A case file's entries are not among them.
    std::vector<FieldSetting> settings;
    // The record's title block: the last case file's record.* lines, then the
    // record.*=TEXT arguments after it.
    common::casefile::RecordFields record;
};

// A misuse, or a --case file that could not be read (readFault).
using UsageError = common::UsageError;

// Reads a --case file when it meets one (its errors are usage errors naming the line).
common::Result<Command, UsageError> parseCommandLine(const std::vector<std::string>& args);

const char* usageText();

// "draw rect L T R B", "draw arc L T R B XS YS XE YE" or "draw ellipse L T R B".
std::string primitiveLine(const DrawPrimitive& p);

// One "NNNN=TEXT" line per field write, "warning=no-solution" when the best record
// stayed empty, then the schematic's primitives in drawing order.
std::string outcomeLines(const Outcome& outcome);

// "runner-up=RANK DI DO TW UCAL UREQ DEVIATION" (design) or
// "runner-up=RANK THO TW QCAL QD DEVIATION" (rating), best first.
std::string runnerUpLines(const Outcome& outcome);

// Runs the cases of a comma-separated sweep read from `in`, writing one record per
// case to `out` in input order, through the common sweep driver. Returns the exit
// status (common/batch.h).
int runSweep(std::istream& in, std::ostream& out, std::ostream& err, const Command& command);

// The whole tool: arguments without the program name. Returns the exit status.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);  // stdin as input

}  // namespace second::cli
