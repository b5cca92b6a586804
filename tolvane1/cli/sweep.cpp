// The CSV sweep of the batch tool on the common sweep driver: the header's names, the
// mode of each case, and the calculation of one case. Reading, checking, streaming,
// threads and the exit status are the driver's.
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "batch.h"
#include "common/batch.h"
#include "common/quoted.h"
#include "tolvane1/fields.h"
#include "tolvane1/request.h"

namespace tolvane1::cli {

namespace {

constexpr std::string_view kModeColumn = "mode";
constexpr std::string_view kErrorColumn = "error";

using common::quoted;

}  // namespace

int runSweep(std::istream& in, std::ostream& out, std::ostream& err, const std::vector<FieldSetting>& settings,
             unsigned jobs, std::optional<double> maxSeconds)
{
    std::vector<std::string> header;
    std::size_t modeColumn = 0;

    common::batch::SweepRules rules;
    rules.tool = "tolvane1-calc";
    // The mode column and input names, none fixed on the command line.
    rules.checkHeader = [&](const std::vector<std::string>& names) -> std::optional<std::string> {
        std::optional<std::size_t> mode;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const std::string& name = names[i];
            if (name == kModeColumn) {
                mode = i;
                continue;
            }
            if (!findInputField(name))
                return "header column " + quoted(name) + " is neither mode nor an input field";
            for (const FieldSetting& s : settings)
                if (s.first == name)
                    return quoted(name) + " is both a header column and given as NAME=TEXT";
        }
        if (!mode)
            return std::string("the header has no mode column");
        header = names;
        modeColumn = *mode;
        return std::nullopt;
    };
    rules.checkCase = [&](const std::vector<std::string>& fields) -> std::optional<std::string> {
        if (!calculationFromName(fields[modeColumn]))
            return "mode " + quoted(fields[modeColumn]) + " is neither equal nor cooling";
        return std::nullopt;
    };
    rules.outputHeader = [&] {
        std::vector<std::string> names = header;
        for (const FieldSetting& s : settings)
            names.push_back(s.first);
        names.insert(names.end(), kResultNames.begin(), kResultNames.end());
        names.emplace_back(kErrorColumn);
        return names;
    };
    // The case's own fields and fixed inputs, then the results and the error column.
    auto rowOf = [&](const common::batch::SweepCase& c, const std::map<std::string, std::string, std::less<>>& results,
                     std::string error) {
        std::vector<std::string> row = c.fields;
        for (const FieldSetting& s : settings)
            row.push_back(s.second);
        for (std::string_view name : kResultNames) {
            const auto it = results.find(name);
            row.push_back(it == results.end() ? std::string() : it->second);
        }
        row.push_back(std::move(error));
        return row;
    };
    rules.run = [&](const common::batch::SweepCase& c) {
        // The header and the settings were checked to name input fields only.
        Request request;
        request.kind = *calculationFromName(c.fields[modeColumn]);
        request.fields = settings;
        for (std::size_t i = 0; i < header.size(); ++i)
            if (i != modeColumn)
                request.fields.emplace_back(header[i], c.fields[i]);

        BudgetWatch watch(maxSeconds);
        if (maxSeconds)
            request.options.progress = [&](long long done, long long total) { return watch(done, total); };
        const Outcome outcome = runRequest(request).value();

        // A fresh window: a result field keeps the empty text unless this case wrote it.
        std::map<std::string, std::string, std::less<>> results;
        for (const FieldWrite& w : outcome.writes)
            results[w.field] = w.text;
        std::string error;
        if (outcome.fault)
            error = watch.stopText(*outcome.fault);
        return common::batch::SweepRow{rowOf(c, results, std::move(error)), outcome.fault.has_value()};
    };
    rules.errorRow = [&](const common::batch::SweepCase& c, std::string_view reason) {
        return common::batch::SweepRow{rowOf(c, {}, "failure: " + std::string(reason)), true};
    };
    return common::batch::runSweep(rules, in, out, err, jobs);
}

}  // namespace tolvane1::cli
