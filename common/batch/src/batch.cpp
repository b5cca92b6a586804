/*
 * Carries a run from argv to an exit status around a calculation supplied as callbacks. runProcess
 * puts checked streams on descriptors 0 and 1, calls the tool's function, and has the last word on
 * the status when standard output cannot be closed properly. A sweep reads and checks its header,
 * then checks its cases, and after that writes its output header and lets worker threads run the
 * cases while rows leave in input order. Input problems travel back as a SweepStop, which decides
 * between a usage error and a failed stream. Total counts feed the progress display, not the
 * control flow.
 */
#include "common/batch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <filesystem>
#include <iostream>
#include <new>

#include "common/command_line.h"
#include "common/csv.h"
#include "common/parallel.h"
#include "common/quoted.h"
#include "common/streams.h"
#include "common/whole_file.h"

namespace common::batch {

// The numbers in this text are typed by hand, so a change to ExitStatus has to be repeated here.
std::string_view exitStatusHelp()
{
    return "Exit status: 0 done; 1 a case ended without a result (a fault, no solution, no\n"
           "thickness, a spent budget; with --csv: any case); 2 usage error, or a file or\n"
           "stream that could not be read or written.\n";
}

int usageError(std::ostream& err, std::string_view tool, std::string_view message)
{
    // The message may quote file names or CSV fields, so it goes through printable; the tool's
    // name is written as it is.
    err << tool << ": " << printable(message) << "\n"
        << "See '" << tool << " --help' for the usage.\n";
    err.flush();
    return kFailed;
}

int failure(std::ostream& err, std::string_view tool, std::string_view message)
{
    err << tool << ": " << printable(message) << "\n";
    err.flush();
    return kFailed;
}

// Four digits are enough for 1024; a longer text such as "00008" is refused for its length,
// whatever its value.
std::optional<unsigned> jobsFromText(std::string_view text) { return wholeNumber(text, 4, 1, kMaxJobs); }

std::string jobsError(std::string_view text)
{
    return "--jobs takes a whole number from 1 to " + std::to_string(kMaxJobs) + ", not " + common::quoted(text);
}

// The scan settles the grammar first, because from_chars on its own would also take "inf", "nan"
// and a leading minus. For "1e-06" the mantissa has one digit, the exponent two, and i ends at 5,
// the length of the text. ".5" and "5." pass with one mantissa digit each, while "." and "1e" are
// refused.
std::optional<double> secondsFromText(std::string_view text)
{
    // Digits with at most one point (one digit at least), then an optional exponent:
    // every form the tools print a number of seconds in ("0.5", "1e-06") reads back.
    auto digits = [&](std::size_t& i) {
        const std::size_t from = i;
        while (i < text.size() && text[i] >= '0' && text[i] <= '9')
            ++i;
        return i - from;
    };
    std::size_t i = 0;
    std::size_t mantissa = digits(i);
    if (i < text.size() && text[i] == '.') {
        ++i;
        // Digits on both sides of the point are added up, so either side may be empty but not
        // both.
        mantissa += digits(i);
    }
    if (mantissa > 0 && i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        if (digits(i) == 0)
            return std::nullopt;
    }
    // i short of the end means trailing characters, such as the "s" of "30s".
    if (mantissa == 0 || i != text.size() || text.size() > 32)
        return std::nullopt;
    double seconds = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    // A value too small or too large for a double gives an error code here, and "0" fails the test
    // for a positive number. The upper limit also keeps the conversion to clock ticks in Budget
    // within range.
    if (ec != std::errc() || end != text.data() + text.size() || !(seconds > 0) || seconds > kMaxSeconds)
        return std::nullopt;
    return seconds;
}

std::string secondsError(std::string_view text)
{
    return "--max-seconds takes a positive number of seconds up to 1000000000 (such as 30, 0.5 or 1e-06), not " +
           quoted(text);
}

Option jobsOption(std::string_view missing, std::function<void(unsigned)> set)
{
    // An empty value is not treated as missing, so "--jobs=" reaches the function below and gets
    // the message about the range instead of `missing`.
    return {"--jobs", missing, true, false,
            [set = std::move(set)](const std::string& text) -> Result<void, UsageError> {
                const auto jobs = jobsFromText(text);
                if (!jobs)
                    return UsageError{jobsError(text)};
                set(*jobs);
                return {};
            }};
}

Option maxSecondsOption(std::optional<double>& seconds)
{
    // The option keeps a reference to `seconds`, so the caller's variable must outlive it. A
    // refused text leaves that variable empty, even if an earlier --max-seconds had set it.
    return {"--max-seconds", "--max-seconds needs a number of seconds", true, false,
            [&seconds](const std::string& text) -> Result<void, UsageError> {
                seconds = secondsFromText(text);
                if (!seconds)
                    return UsageError{secondsError(text)};
                return {};
            }};
}

Budget::Budget(std::optional<double> seconds) : seconds_(seconds)
{
    // The end is fixed once, on a clock that does not follow changes of the system time. With
    // nanosecond ticks the largest budget, 1e9 s, is 1e18 ticks, which fits a signed 64-bit count
    // (about 9.2e18).
    if (seconds_)
        end_ = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(*seconds_));
}

bool Budget::expired() const { return seconds_ && std::chrono::steady_clock::now() >= end_; }

std::string Budget::message() const
{
    char text[64];
    // %g keeps six significant digits: 0.5 prints as "0.5", 0.000001 as "1e-06" and 123456789 as
    // "1.23457e+08".
    std::snprintf(text, sizeof text, "%g", seconds_.value_or(0));
    return std::string("the case ran longer than ") + text + " s";
}

Watchdog::Watchdog(std::optional<double> seconds)
{
    if (!seconds)
        return;
    try {
        thread_ = std::thread([this, seconds] {
            std::unique_lock lock(mutex_);
            // wait_for returns the predicate's value, so false means the time ran out with no stop
            // requested. The predicate also absorbs spurious wake-ups and a stop that was set
            // before the wait began.
            if (!wake_.wait_for(lock, std::chrono::duration<double>(*seconds), [this] { return stop_; }))
                fired_.store(true);
        });
    } catch (const std::system_error&) {
    }
}

// Ends the wait early and joins, so the thread cannot touch the members after they are gone, and
// destroying a Watchdog does not take the rest of its time.
Watchdog::~Watchdog()
{
    {
        // stop_ changes under the mutex so that the change cannot fall between the thread's test
        // of it and its going to sleep, where the notification would be lost.
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_all();
    // Not joinable when there were no seconds or the thread could not be started.
    if (thread_.joinable())
        thread_.join();
}

Result<std::string, CaseFileError> readCaseFile(const std::string& path)
{
    auto read = readFileBounded(path, kMaxCaseFileBytes);
    if (read)
        return std::move(read).value();
    const FileReadError& fault = read.error();
    if (!fault.tooLarge)
        return CaseFileError{"cannot read " + path + ": " + fault.message, false};
    const auto line = std::count(fault.head.begin(), fault.head.end(), '\n') + 1;
    return CaseFileError{path + ": line " + std::to_string(line) + ": the case file is longer than " +
                             std::to_string(kMaxCaseFileBytes) + " bytes",
                         true};
}

bool writeOutputFile(std::ostream& err, std::string_view tool, const std::string& path,
                     const std::function<std::string()>& bytes)
{
    // The content is made before the writer is called, so an exception from `bytes` leaves the
    // path untouched.
    const auto written = writeFileAtomically(path, bytes());
    if (written)
        return true;
    failure(err, tool, "cannot write " + path + ": " + written.error().message);
    return false;
}

// Compares each pair once and stops at the first clash. Two inputs may name the same file, and an
// empty path, an option not given, clashes with nothing.
Result<void> distinctFiles(const std::vector<NamedFile>& files)
{
    auto same = [](const std::string& a, const std::string& b) {
        struct stat sa {
        }, sb{};
        // Device and inode see through symbolic and hard links, but need both files to exist.
        if (::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0)
            return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
        std::error_code ea, eb;
        // An output often does not exist yet, so its path is compared after resolving the part
        // that does: with a folder "out" present, "out/a.csv" and "out/../out/a.csv" are equal. If
        // resolving fails, the texts are compared as given.
        const auto ca = std::filesystem::weakly_canonical(a, ea);
        const auto cb = std::filesystem::weakly_canonical(b, eb);
        return ea || eb ? a == b : ca == cb;
    };
    for (std::size_t i = 0; i < files.size(); ++i)
        for (std::size_t j = i + 1; j < files.size(); ++j) {
            const NamedFile& a = files[i];
            const NamedFile& b = files[j];
            if ((a.output || b.output) && !a.path.empty() && !b.path.empty() && same(a.path, b.path))
                return Error{std::string(a.role) + " and " + std::string(b.role) + " name the same file " +
                             common::quoted(b.path)};
        }
    return {};
}

// ---- ProgressLine ----

ProgressLine::ProgressLine(std::string_view unit, bool quietOnTerminalOutput)
    : unit_(unit), active_(::isatty(2) == 1 && !(quietOnTerminalOutput && ::isatty(1) == 1))
{
    // last_ starts at the same moment, so nothing is drawn in the first 200 ms and a short run
    // shows no line at all.
    start_ = last_ = std::chrono::steady_clock::now();
}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::clear()
{
    if (drawn_) {
        // Back to the first column, then erase to the end of the line. It goes straight to
        // descriptor 2, as show() does, so no stream buffer can delay it.
        constexpr std::string_view erase = "\r\x1B[K";
        [[maybe_unused]] const auto n = ::write(2, erase.data(), erase.size());
        drawn_ = false;
    }
}

// Cheap to call after each case: calls within 200 ms of the last drawing return early.
void ProgressLine::show(long long done, long long total)
{
    if (!active_)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - last_ < std::chrono::milliseconds(200))
        return;
    last_ = now;
    const double elapsed = std::chrono::duration<double>(now - start_).count();
    // The average since the start, not the current speed. With 300 of 1000 cases done in 2 s it is
    // 150/s, and the 700 left give "5 s left".
    const double rate = elapsed > 0 ? double(done) / elapsed : 0;
    char line[160];
    int n = total > 0 ? std::snprintf(line, sizeof line, "\r%lld / %lld %s, %.0f/s", done, total, unit_.c_str(), rate)
                      : std::snprintf(line, sizeof line, "\r%lld %s, %.0f/s", done, unit_.c_str(), rate);
    // snprintf returns the length it wanted, which can exceed the buffer, so n is tested before it
    // serves as an offset.
    if (total > 0 && rate > 0 && n > 0 && std::size_t(n) < sizeof line)
        n += std::snprintf(line + n, sizeof line - std::size_t(n), ", %.0f s left", double(total - done) / rate);
    // Leaves room for the three bytes appended next: n is at most 155, so at most 158 of the 160
    // bytes are sent. A longer text is not drawn.
    if (n > 0 && std::size_t(n) < sizeof line - 4) {
        // Erases what a longer line drawn earlier would leave to the right of this one.
        std::memcpy(line + n, "\x1B[K", 3);
        [[maybe_unused]] const auto w = ::write(2, line, std::size_t(n) + 3);
        drawn_ = true;
    }
}

// ---- Sweeps ----

namespace {

// A record of one empty field counts as a blank line, so a sweep with a single column skips a case
// whose value is empty.
bool blank(const csv::Record& record) { return record.fields.size() == 1 && record.fields.front().empty(); }

// What a case holds while it is in flight: its fields, and the same again in its
// output row, which repeats them.
std::size_t heldBytes(const SweepCase& c)
{
    std::size_t bytes = 0;
    // The fixed 16 per field makes records of many empty fields count too. Fields "abc" and "de"
    // give 19 + 18 = 37, doubled to 74.
    for (const std::string& f : c.fields)
        bytes += f.size() + 16;
    return 2 * bytes;
}

// The records after the header, each checked against it; blank lines are skipped.
class CaseReader {
public:
    // Keeps references to the stream and the rules, so both must outlive the reader. `columns` may
    // be 0 while the header is unread; expect() must then set it before next().
    CaseReader(std::istream& in, const SweepRules& rules, std::size_t columns)
        : reader_(in), rules_(rules), columns_(columns)
    {
    }

    csv::Reader& records() { return reader_; }
    void expect(std::size_t columns) { columns_ = columns; }
    std::size_t columns() const { return columns_; }

    // Gives the next accepted case, or nothing at the end of the input, at a malformed record or
    // after a failed read. Callers tell these apart with checkRead() first and error() second.
    std::optional<SweepCase> next()
    {
        // The first error is final: no case after a refused record is handed out.
        if (error_)
            return std::nullopt;
        while (auto record = reader_.next()) {
            if (blank(*record))
                continue;
            const std::string where = "line " + std::to_string(record->line) + ": ";
            // Tested before checkCase, so the rules can index the fields by column without
            // checking their number.
            if (record->fields.size() != columns_) {
                error_ = where + std::to_string(record->fields.size()) + " fields, the header has " +
                         std::to_string(columns_);
                return std::nullopt;
            }
            if (auto checked = rules_.checkCase(record->fields); !checked) {
                error_ = where + checked.error().message;
                return std::nullopt;
            }
            return SweepCase{record->line, std::move(record->fields)};
        }
        // The CSV reader also gives no record when it meets malformed text, so the end of the loop
        // alone does not prove the end of the input.
        if (const auto& e = reader_.error())
            error_ = "line " + std::to_string(e->line) + ": " + e->message;
        return std::nullopt;
    }

    const std::optional<std::string>& error() const { return error_; }

private:
    csv::Reader reader_;
    const SweepRules& rules_;
    std::size_t columns_;
    std::optional<std::string> error_;
};

}  // namespace

Result<void> checkRead(const std::istream& in)
{
    // A descriptor buffer knows the errno; for other streams, such as a string stream, the bad bit
    // is what remains. Reaching the end of the input is no fault.
    if (const auto* buffer = dynamic_cast<const FdInBuf*>(in.rdbuf()); buffer && buffer->error() != 0)
        return Error{reasonOf(buffer->error())};
    if (in.bad())
        return Error{"read error"};
    return {};
}

Result<void> checkWritten(const std::ostream& out)
{
    if (const auto* buffer = dynamic_cast<const FdOutBuf*>(out.rdbuf()); buffer && buffer->error() != 0)
        return Error{reasonOf(buffer->error())};
    if (!out)
        return Error{"write error"};
    return {};
}

namespace {

// Why a sweep stops before or after its run: a misuse of the input (status 2, with the
// pointer to --help) or a stream that failed.
struct SweepStop {
    bool usage;
    std::string message;
};

SweepStop readStop(const std::istream& in)
{
    // Call this after checkRead has failed: it takes the reason from that result's error.
    return {false, "cannot read standard input: " + checkRead(in).error().message};
}

int report(std::ostream& err, std::string_view tool, const SweepStop& stop)
{
    return stop.usage ? usageError(err, tool, stop.message) : failure(err, tool, stop.message);
}

void skipBlankLines(csv::Reader& records, std::optional<csv::Record>& record)
{
    // The record is stored before it is tested, so on return it holds the first record that is not
    // blank, or nothing at the end or at a fault.
    while ((record = records.next()) && blank(*record)) {
    }
}

// The header, after any blank lines: no column twice, and what the rules ask of it.
Result<std::vector<std::string>, SweepStop> readHeader(std::istream& in, const SweepRules& rules, CaseReader& cases)
{
    std::optional<csv::Record> first;
    skipBlankLines(cases.records(), first);
    // Comes before the tests on the record, because a failed read also ends the input and would
    // otherwise be reported as a missing header.
    if (!checkRead(in))
        return readStop(in);
    if (!first) {
        if (const auto& e = cases.records().error())
            return SweepStop{true, "line " + std::to_string(e->line) + ": " + e->message};
        return SweepStop{true, "no header record on standard input"};
    }
    std::vector<std::string> header = std::move(first->fields);
    // Each name is searched for among those before it: in "a,b,a" the third finds the first and is
    // refused. Names are compared exactly, so two empty names clash as well.
    for (std::size_t i = 0; i < header.size(); ++i)
        if (std::find(header.begin(), header.begin() + std::ptrdiff_t(i), header[i]) !=
            header.begin() + std::ptrdiff_t(i))
            return SweepStop{true, "header column " + common::quoted(header[i]) + " appears more than once"};
    if (auto checked = rules.checkHeader(header); !checked)
        return SweepStop{true, checked.error().message};
    return header;
}

// Standard input is a file: every case is checked before any runs, then the reader
// starts again at the first case. Gives the number of cases.
Result<long long, SweepStop> checkWholeInput(std::istream& in, const SweepRules& rules,
                                             std::optional<CaseReader>& cases, std::istream::pos_type start)
{
    long long total = 0;
    while (cases->next())
        ++total;
    if (!checkRead(in))
        return readStop(in);
    if (cases->error())
        return SweepStop{true, *cases->error()};
    // Saved now because emplace below destroys the reader that holds it.
    const std::size_t columns = cases->columns();
    // Reading to the end can leave the stream's fail bit set, and seekg does nothing while it is.
    in.clear();
    in.seekg(start);
    // A new reader, because the old one stands at the end of the input. The header is read again
    // just to step over it, and next() will repeat the checks on each case during the run.
    cases.emplace(in, rules, columns);
    std::optional<csv::Record> header;
    skipBlankLines(cases->records(), header);
    if (!in || !header)
        return SweepStop{false, "standard input could not be read a second time"};
    return total;
}

// Standard input is a pipe: the cases ahead are checked, as many as the bounds on
// their count and bytes let the sweep hold. Gives the number of cases when that was
// all of them, 0 when it is not known yet.
Result<long long, SweepStop> checkAhead(std::istream& in, CaseReader& cases, std::deque<SweepCase>& ahead)
{
    std::size_t held = 0;
    // The bytes are tested before a case is read, so the last one may go past the bound and a
    // single huge case is still taken.
    while (ahead.size() < kCheckAhead && held < kMaxHeldBytes) {
        auto c = cases.next();
        if (!c) {
            if (!checkRead(in))
                return readStop(in);
            if (cases.error())
                return SweepStop{true, *cases.error()};
            // The input ended within the bounds: three cases give 3, and the deque then holds the
            // entire sweep.
            return static_cast<long long>(ahead.size());
        }
        held += heldBytes(*c);
        ahead.push_back(std::move(*c));
    }
    if (!checkRead(in))
        return readStop(in);
    return 0;
}

// Runs the cases on `jobs` threads and writes each row in the input's order as soon
// as its turn comes. Gives the exit status of the rows.
int runCases(const SweepRules& rules, CaseReader& cases, std::deque<SweepCase>& ahead, std::ostream& out,
             long long total, unsigned jobs)
{
    // The cases checked ahead go first, then reading continues where checkAhead stopped, which
    // keeps the input's order. Neither this nor `emit` takes a lock on what it shares, so both
    // depend on runInOrder not overlapping their calls.
    auto next = [&]() -> std::optional<SweepCase> {
        if (!ahead.empty()) {
            std::optional<SweepCase> c = std::move(ahead.front());
            ahead.pop_front();
            return c;
        }
        return cases.next();
    };
    // Turns an exception into a row, so one failing case does not end the sweep. bad_alloc is
    // caught first because it derives from std::exception.
    auto work = [&](const SweepCase& c) -> SweepRow {
        try {
            return rules.run(c);
        } catch (const std::bad_alloc&) {
            return rules.errorRow(c, "out of memory");
        } catch (const std::exception& e) {
            return rules.errorRow(c, e.what());
        } catch (...) {
            return rules.errorRow(c, "unknown failure");
        }
    };
    int status = kDone;
    long long done = 0;
    // Its destructor clears the line when this function returns, before runSweep prints any
    // message.
    ProgressLine progress("cases", true);
    auto emit = [&](const SweepCase&, SweepRow& row) {
        out << csv::formatRecord(row.fields);
        // Once set, the status stays: later cases with a result do not bring it back to kDone.
        if (row.withoutResult)
            status = kWithoutResult;
        progress.show(++done, total);
        return bool(out);  // a failed write ends the sweep; the process reports it
    };
    const unsigned threads = std::max(jobs, 1u);
    // Both limits bound the window: 8 threads allow 512 cases in flight, fewer when their records
    // are long.
    runInOrder(threads, WindowLimit{kCasesPerThread * threads, kMaxHeldBytes}, heldBytes, next, work, emit);
    return status;
}

}  // namespace

int runSweep(const SweepRules& rules, std::istream& in, std::ostream& out, std::ostream& err, unsigned jobs)
{
    const std::string_view tool = rules.tool;
    if (sameRegularFile(in, out))
        return usageError(err, tool,
                          "standard output is the file standard input reads: the sweep would read back its own "
                          "results (write them to another file)");

    // A position to come back to, when standard input is a file.
    const std::istream::pos_type start = in.tellg();
    // A pipe has no position to return to; this choice decides between checking the entire input
    // and checking a bounded part ahead.
    const bool seekable = start != std::istream::pos_type(-1);
    if (!seekable)
        in.clear();

    // Optional so that checkWholeInput can replace the reader in place for the second pass.
    std::optional<CaseReader> cases;
    cases.emplace(in, rules, 0);
    const auto header = readHeader(in, rules, *cases);
    if (!header)
        return report(err, tool, header.error());
    cases->expect(header->size());
    std::deque<SweepCase> ahead;
    // For a file `ahead` stays empty and the run reads straight from `cases`.
    const auto total = seekable ? checkWholeInput(in, rules, cases, start) : checkAhead(in, *cases, ahead);
    if (!total)
        return report(err, tool, total.error());

    // The first output comes after the checks, so an input refused by them leaves standard output
    // empty.
    out << rules.preamble << csv::formatRecord(rules.outputHeader());
    const int status = runCases(rules, *cases, ahead, out, *total, jobs);
    // Pushes out the rows still buffered, so that a write that fails this late shows in the
    // stream's state below.
    out.flush();
    // No message here: runProcess closes the output buffer and prints the reason.
    if (!out)
        return kFailed;
    // Comes before the test for a malformed record, since a failed read can cut a record short and
    // make it look malformed.
    if (!checkRead(in))
        return report(err, tool, readStop(in));
    // Reached when a record beyond those checked ahead is refused. The usage error's status
    // replaces that of the rows already written.
    if (cases->error())
        return usageError(
            err, tool, *cases->error() + " (the sweep stopped there; the records of the cases before it were written)");
    return status;
}

namespace {

// A view, not a copy: the text given to runProcess must stay valid until the process ends.
std::string_view g_tool;  // named in the message of a process ended by want of memory

// Memory that runs out where an exception cannot be caught (inside a library that
// does not pass exceptions on, such as the PDF writer's page compression) ends the
// process as any other want of memory does: a message, the temporary files gone,
// exit status 2. Anything else that ends in std::terminate aborts as usual.
[[noreturn]] void endOnTerminate()
{
    // The exception's type can be learned only by throwing it again; anything but bad_alloc falls
    // through to the abort at the end.
    if (const std::exception_ptr thrown = std::current_exception()) {
        try {
            std::rethrow_exception(thrown);
        } catch (const std::bad_alloc&) {
            // Done by hand because _exit below runs no destructors or exit handlers; standard
            // output still held in the buffer is dropped too.
            removeTemporaryFiles();
            // Written without taking memory: there is none to take.
            static constexpr std::string_view kMessage = ": out of memory\n";
            [[maybe_unused]] const auto tool = ::write(2, g_tool.data(), g_tool.size());
            [[maybe_unused]] const auto message = ::write(2, kMessage.data(), kMessage.size());
            ::_exit(kFailed);
        } catch (...) {
        }
    }
    std::abort();
}

}  // namespace

int runProcess(std::string_view tool, int argc, char** argv, const Run& run)
{
    // Comes before anything that could open a file, since a new file would take the lowest free
    // descriptor, possibly 0, 1 or 2.
    guardStandardDescriptors();
    // Set before the handler is installed, because the handler reads it.
    g_tool = tool;
    std::set_terminate(endOnTerminate);
    // The buffers are declared before their streams, so they are destroyed after them.
    FdInBuf inBuffer(0);
    FdOutBuf outBuffer(1);
    std::istream in(&inBuffer);
    std::ostream out(&outBuffer);
    const std::vector<std::string> args(argv + 1, argv + argc);
    // Starts as a failure, so the handlers below need only print their message.
    int status = kFailed;
    try {
        status = run(args, in, out, std::cerr);
    } catch (const std::bad_alloc&) {
        failure(std::cerr, tool, "out of memory");
    } catch (const std::exception& e) {
        failure(std::cerr, tool, e.what());
    }
    out.flush();
    // Closing can reveal a fault that the writes did not, so it is checked as well. A fault
    // overrides the status of a run that had succeeded, and after a sweep stopped by a failed
    // write this is where the reason is printed.
    if (!outBuffer.close()) {
        failure(std::cerr, tool, "cannot write standard output: " + reasonOf(outBuffer.error()));
        status = kFailed;
    }
    return status;
}

}  // namespace common::batch
