#pragma once
// The one driver of both batch tools for what is no calculation: the process around
// a run (standard streams checked to the last byte), usage errors, exit statuses,
// --jobs and --max-seconds, case files and output files named on the command line,
// and CSV sweeps streamed in bounded memory. A tool brings its names, its header
// checks and its calculation; the rules are the same in both.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "common/command_line.h"
#include "common/result.h"

namespace common::batch {

// ---- Exit statuses, the same in both tools ----
enum ExitStatus : int {
    kDone = 0,           // every case ended with a result
    kWithoutResult = 1,  // a case ended without one (fault, no solution, budget, ...)
    kFailed = 2,         // usage error, or a file or stream that could not be read or written
};

// The paragraph both --help texts end with.
std::string_view exitStatusHelp();

// ---- Limits, one named constant each ----
inline constexpr unsigned kMaxJobs = 1024;          // --jobs N
inline constexpr std::size_t kCheckAhead = 10000;   // sweep cases checked before output from a pipe
inline constexpr std::size_t kCasesPerThread = 64;  // sweep cases in flight per thread
// The bytes of sweep records held at once, input and output rows together, however
// long the records and whatever --jobs is: cases checked ahead from a pipe and cases
// in flight stop there (one case is always taken).
inline constexpr std::size_t kMaxHeldBytes = std::size_t(64) << 20;
inline constexpr double kMaxSeconds = 1e9;  // --max-seconds S

// ---- Messages ----

// "TOOL: MESSAGE" and a line pointing to --help on `err`; returns kFailed.
int usageError(std::ostream& err, std::string_view tool, std::string_view message);
// "TOOL: MESSAGE" on `err`; returns kFailed.
int failure(std::ostream& err, std::string_view tool, std::string_view message);

// ---- Options with values ----

// TEXT of --jobs: 1 to kMaxJobs; nothing otherwise.
std::optional<unsigned> jobsFromText(std::string_view text);
std::string jobsError(std::string_view text);

// TEXT of --max-seconds: a positive number of digits with one optional point and an
// optional exponent (every form the tools print: "30", "0.5", "1e-06"), at most
// kMaxSeconds; nothing otherwise.
std::optional<double> secondsFromText(std::string_view text);
std::string secondsError(std::string_view text);

// The options both tools read alike, each also joined ("--jobs=N"): --jobs N, whose
// value goes to `set` (`missing` is the usage error without one), and --max-seconds S.
Option jobsOption(std::string_view missing, std::function<void(unsigned)> set);
Option maxSecondsOption(std::optional<double>& seconds);

// A time budget: expired() once `seconds` have passed since it was made (never
// without seconds). Its flag can be handed to code that polls an atomic.
class Budget {
public:
    explicit Budget(std::optional<double> seconds);
    bool expired() const;
    std::optional<double> seconds() const { return seconds_; }
    // "the case ran longer than S s"
    std::string message() const;

private:
    std::optional<double> seconds_;
    std::chrono::steady_clock::time_point end_;
};

// Sets a flag once `seconds` have passed, from a thread of its own, for code that
// polls an atomic (a sizing's cancel). Without seconds, or when the system gives no
// thread, the flag is never set.
class Watchdog {
public:
    explicit Watchdog(std::optional<double> seconds);
    ~Watchdog();
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;
    const std::atomic<bool>* flag() const { return &fired_; }
    bool fired() const { return fired_.load(); }

private:
    std::atomic<bool> fired_{false};
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    std::thread thread_;
};

// ---- Files named on the command line ----

// Why a case file named on the command line could not be read, as the tool says it:
// "cannot read FILE: reason", or, too large (a usage error, not a failed read),
// "FILE: line N: the case file is longer than ..." naming the line the bound cuts.
struct CaseFileError {
    std::string message;
    bool tooLarge = false;
};

// The bytes of a case file, at most kMaxCaseFileBytes.
Result<std::string, CaseFileError> readCaseFile(const std::string& path);

// Writes an output file whole through the one writer; false after printing
// "TOOL: cannot write FILE: reason" on `err`. `bytes` makes the content (a record in
// whichever form the path asks for).
bool writeOutputFile(std::ostream& err, std::string_view tool, const std::string& path,
                     const std::function<std::string()>& bytes);

// Files of one run by their role ("--case", "--record", ...). Fails with the message
// of a usage error when an output names the same file as an input or another output.
struct NamedFile {
    std::string_view role;
    std::string path;
    bool output = false;
};
Result<void> distinctFiles(const std::vector<NamedFile>& files);

// ---- Progress on a terminal ----

// A line on standard error, redrawn at most a few times a second and cleared at the
// end; nothing at all when standard error is not a terminal (nor, with
// `quietOnTerminalOutput`, when standard output is one, where rows would mix with it).
class ProgressLine {
public:
    explicit ProgressLine(std::string_view unit, bool quietOnTerminalOutput = false);
    ~ProgressLine();
    // `total` 0 when unknown.
    void show(long long done, long long total);
    bool active() const { return active_; }
    // Removes the line, before other output goes to the terminal.
    void clear();

private:
    std::string unit_;
    bool active_ = false;
    bool drawn_ = false;
    std::chrono::steady_clock::time_point start_, last_;
};

// ---- CSV sweeps ----

struct SweepCase {
    std::size_t line = 0;             // where the record starts
    std::vector<std::string> fields;  // as read, one per header column
};

struct SweepRow {
    std::vector<std::string> fields;  // the output record
    bool withoutResult = false;
};

struct SweepRules {
    std::string_view tool;
    std::string preamble;  // written before the header (e.g. a byte-order mark)
    // Accepts the header, or refuses it with the message of a usage error.
    std::function<Result<void>(const std::vector<std::string>& header)> checkHeader;
    // Accepts one case's fields (already as many as the header's columns), or refuses
    // them with the message of a usage error.
    std::function<Result<void>(const std::vector<std::string>& fields)> checkCase;
    // The output header, after checkHeader accepted the input's.
    std::function<std::vector<std::string>()> outputHeader;
    // One case; called from several threads at once.
    std::function<SweepRow(const SweepCase&)> run;
    // The row of a case whose run threw, with the reason.
    std::function<SweepRow(const SweepCase&, std::string_view reason)> errorRow;
};

// Runs the sweep read from `in` on `jobs` threads, one output record per case in
// input order, holding neither input nor output whole (at most kMaxHeldBytes of
// records). Blank lines are skipped anywhere, the header's line included. The input
// is checked whole before any case runs when it can be read twice (a regular file)
// or holds at most kCheckAhead cases within kMaxHeldBytes; a longer input from a
// pipe is checked as it is read and a malformed record stops the sweep after the
// records before it. An output that is the input's own file is a usage error before
// anything runs. Returns the exit status.
int runSweep(const SweepRules& rules, std::istream& in, std::ostream& out, std::ostream& err, unsigned jobs);

// ---- The process ----

using Run =
    std::function<int(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err)>;

// main() of a batch tool: guards the standard descriptors, runs on checked standard
// streams, and turns a failed write or close of standard output, a failed read of
// standard input and any escaped exception into a message and kFailed.
int runProcess(std::string_view tool, int argc, char** argv, const Run& run);

// Whether every read of `in` succeeded; the fault's reason (a standard input's) otherwise.
Result<void> checkRead(const std::istream& in);
// Whether every write to `out` succeeded; the fault's reason otherwise.
Result<void> checkWritten(const std::ostream& out);

}  // namespace common::batch
