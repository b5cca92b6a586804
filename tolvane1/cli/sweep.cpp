// The CSV sweep of the batch tool on the common sweep driver and the core's sweep
// rules: here only their words in English and the budget of each case. Reading,
// checking, streaming, threads and the exit status are the driver's.
#include "tolvane1/sweep.h"

#include <optional>
#include <string>
#include <vector>

#include "batch.h"
#include "common/batch.h"
#include "common/quoted.h"
#include "tolvane1/request.h"

namespace tolvane1::cli {

namespace {

using common::quoted;

std::string headerMessage(const SweepHeaderError& e)
{
    switch (e.kind) {
    case SweepHeaderError::Kind::Repeated: return "header column " + quoted(e.name) + " appears more than once";
    case SweepHeaderError::Kind::NotAnInput:
        return "header column " + quoted(e.name) + " is neither mode nor an input field";
    case SweepHeaderError::Kind::AlsoFixed: return quoted(e.name) + " is both a header column and given as NAME=TEXT";
    case SweepHeaderError::Kind::NoModeColumn: break;
    }
    return "the header has no mode column";
}

std::string modeMessage(const SweepModeError& e) { return "mode " + quoted(e.word) + " is neither equal nor cooling"; }

}  // namespace

int runSweep(std::istream& in, std::ostream& out, std::ostream& err, const std::vector<FieldSetting>& settings,
             unsigned jobs, std::optional<double> maxSeconds)
{
    std::optional<SweepColumns> columns;

    common::batch::SweepRules rules;
    rules.tool = "tolvane1-calc";
    // The driver has refused a repeated column already.
    rules.checkHeader = [&](const std::vector<std::string>& names) -> common::Result<void> {
        auto read = SweepColumns::read(names, settings, false);
        if (!read)
            return common::Error{headerMessage(read.error())};
        columns.emplace(std::move(read).value());
        return {};
    };
    rules.checkCase = [&](const std::vector<std::string>& fields) -> common::Result<void> {
        if (auto kind = columns->calculation(fields); !kind)
            return common::Error{modeMessage(kind.error())};
        return {};
    };
    rules.outputHeader = [&] { return columns->outputHeader(); };
    rules.run = [&](const common::batch::SweepCase& c) {
        Request request = columns->request(c.fields, columns->calculation(c.fields).value());
        BudgetWatch watch(maxSeconds);
        if (maxSeconds)
            request.options.progress = [&](long long done, long long total) { return watch(done, total); };
        // The header and the settings were checked to name input fields only.
        const Outcome outcome = runRequest(request).value();
        std::string error = outcome.fault ? watch.stopText(*outcome.fault) : std::string();
        return common::batch::SweepRow{columns->row(c.fields, outcome.writes, std::move(error)),
                                       outcome.fault.has_value()};
    };
    rules.errorRow = [&](const common::batch::SweepCase& c, std::string_view reason) {
        return common::batch::SweepRow{columns->row(c.fields, {}, "failure: " + std::string(reason)), true};
    };
    return common::batch::runSweep(rules, in, out, err, jobs);
}

}  // namespace tolvane1::cli
