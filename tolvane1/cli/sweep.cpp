// The CSV sweep of the batch tool: cases read as a stream, run on several threads in
// windows, written in input order. Neither the input nor the output is ever held whole.
//
// A usage error in the input writes nothing when the whole input can be checked before
// any case runs: a seekable input (a file on standard input) is read twice, first only
// to check it; any other input (a pipe) is read ahead and checked for up to
// kCheckAhead cases before anything is written. Past that, a pipe is checked as it is
// read, and a malformed record stops the sweep after the records of the cases before
// it (exit status 2 as for every usage error).
#include <algorithm>
#include <deque>
#include <istream>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "batch.h"
#include "common/csv.h"
#include "common/quoted.h"
#include "common/parallel.h"
#include "tolvane1/fields.h"

namespace tolvane1::batch {

namespace {

namespace csv = common::csv;

constexpr std::string_view kModeColumn = "mode";
constexpr std::string_view kErrorColumn = "error";

// Cases read and checked before the first output when the input cannot be rewound.
constexpr std::size_t kCheckAhead = 10000;
// Cases in flight per thread: enough that one slow case seldom idles the others, few
// enough that a window's records and results stay small.
constexpr std::size_t kCasesPerThread = 64;

using common::quoted;

struct Case {
    Calculation calculation;
    std::vector<std::string> fields;
};

// The records after the header, each checked against it; blank lines are skipped.
class CaseReader {
public:
    CaseReader(std::istream& in, std::size_t columns, std::size_t modeColumn)
        : reader_(in), columns_(columns), modeColumn_(modeColumn)
    {
    }

    csv::Reader& records() { return reader_; }
    void expect(std::size_t columns, std::size_t modeColumn)
    {
        columns_ = columns;
        modeColumn_ = modeColumn;
    }

    std::optional<Case> next()
    {
        if (error_)
            return std::nullopt;
        while (auto record = reader_.next()) {
            if (record->fields.size() == 1 && record->fields.front().empty())
                continue;  // blank line
            const std::string where = "line " + std::to_string(record->line) + ": ";
            if (record->fields.size() != columns_) {
                error_ = where + std::to_string(record->fields.size()) + " fields, the header has " +
                         std::to_string(columns_);
                return std::nullopt;
            }
            const auto calculation = calculationFromWord(record->fields[modeColumn_]);
            if (!calculation) {
                error_ = where + "mode " + quoted(record->fields[modeColumn_]) + " is neither equal nor cooling";
                return std::nullopt;
            }
            return Case{*calculation, std::move(record->fields)};
        }
        if (const auto& e = reader_.error())
            error_ = "line " + std::to_string(e->line) + ": " + e->message;
        return std::nullopt;
    }

    const std::optional<std::string>& error() const { return error_; }

private:
    csv::Reader reader_;
    std::size_t columns_;
    std::size_t modeColumn_;
    std::optional<std::string> error_;
};

struct CaseResult {
    std::string record;
    bool stopped = false;
};

}  // namespace

int runSweep(std::istream& in, std::ostream& out, std::ostream& err, const std::vector<Setting>& settings,
             unsigned jobs)
{
    auto usageError = [&](const std::string& message) {
        err << "tolvane1-calc: " << message << "\n\n" << usageText();
        return 2;
    };

    // A position to come back to, when standard input is a file.
    const std::istream::pos_type start = in.tellg();
    const bool seekable = start != std::istream::pos_type(-1);
    if (!seekable)
        in.clear();

    // The header first; the cases' reader takes over from it (columns are set below).
    std::optional<CaseReader> cases;
    cases.emplace(in, 0, 0);
    auto first = cases->records().next();
    if (!first) {
        if (const auto& e = cases->records().error())
            return usageError("line " + std::to_string(e->line) + ": " + e->message);
        return usageError("no header record on standard input");
    }
    const std::vector<std::string> header = std::move(first->fields);

    // Header: the mode column and input names, each once, none fixed on the command line.
    std::optional<std::size_t> modeColumn;
    for (std::size_t i = 0; i < header.size(); ++i) {
        const std::string& name = header[i];
        if (std::find(header.begin(), header.begin() + static_cast<std::ptrdiff_t>(i), name) !=
            header.begin() + static_cast<std::ptrdiff_t>(i))
            return usageError("header column " + quoted(name) + " appears more than once");
        if (name == kModeColumn) {
            modeColumn = i;
            continue;
        }
        if (!findInputField(name))
            return usageError("header column " + quoted(name) + " is neither mode nor an input field");
        for (const Setting& s : settings)
            if (s.first == name)
                return usageError(quoted(name) + " is both a header column and given as NAME=TEXT");
    }
    if (!modeColumn)
        return usageError("the header has no mode column");

    cases->expect(header.size(), *modeColumn);
    std::deque<Case> ahead;
    if (seekable) {
        // Check every case before running any, then come back for the run.
        while (cases->next()) {
        }
        if (cases->error())
            return usageError(*cases->error());
        in.clear();
        in.seekg(start);
        cases.emplace(in, header.size(), *modeColumn);
        if (!in || !cases->records().next()) {
            err << "tolvane1-calc: standard input could not be read a second time\n";
            return 2;
        }
    } else {
        while (ahead.size() < kCheckAhead) {
            auto c = cases->next();
            if (!c)
                break;
            ahead.push_back(std::move(*c));
        }
        if (cases->error())
            return usageError(*cases->error());
    }

    std::vector<std::string> outHeader = header;
    for (const Setting& s : settings)
        outHeader.push_back(s.first);
    outHeader.insert(outHeader.end(), kResultNames.begin(), kResultNames.end());
    outHeader.emplace_back(kErrorColumn);
    out << csv::formatRecord(outHeader);

    auto next = [&]() -> std::optional<Case> {
        if (!ahead.empty()) {
            std::optional<Case> c = std::move(ahead.front());
            ahead.pop_front();
            return c;
        }
        return cases->next();
    };

    auto work = [&](const Case& c) {
        InputTexts inputs;
        for (const Setting& s : settings)
            *inputText(inputs, s.first) = s.second;
        for (std::size_t i = 0; i < header.size(); ++i)
            if (i != *modeColumn)
                *inputText(inputs, header[i]) = c.fields[i];

        const Outcome outcome = runCalculation(c.calculation, inputs);

        // A fresh window: a result field keeps the empty text unless this case wrote it.
        std::map<std::string, std::string, std::less<>> results;
        for (const FieldWrite& w : outcome.writes)
            results[w.field] = w.text;

        std::vector<std::string> row = c.fields;
        for (const Setting& s : settings)
            row.push_back(s.second);
        for (std::string_view name : kResultNames) {
            const auto it = results.find(name);
            row.push_back(it == results.end() ? std::string() : it->second);
        }
        row.push_back(outcome.fault ? faultText(*outcome.fault) : std::string());
        return CaseResult{csv::formatRecord(row), outcome.fault.has_value()};
    };

    int status = 0;
    auto emit = [&](const Case&, CaseResult& r) {
        out << r.record;
        if (r.stopped)
            status = 1;
    };

    const unsigned threads = std::max(jobs, 1u);
    common::runInOrder(threads, kCasesPerThread * threads, next, work, emit);
    out.flush();

    if (cases->error()) {
        err << "tolvane1-calc: " << *cases->error()
            << "\n(the sweep stopped there; the records of the cases before it were written)\n\n"
            << usageText();
        return 2;
    }
    return status;
}

}  // namespace tolvane1::batch
