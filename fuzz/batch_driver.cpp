// The batch tools' arguments and their sweeps' headers and records, through the
// common driver. The first line picks the tool (t: tolvane1-calc, anything else:
// second-calc), the lines up to the first empty one are the arguments, the rest is
// standard input. Arguments are only parsed unless they ask for a sweep (nothing is
// written to disk); a sweep runs on one thread. Whatever the input: no crash, an
// exit status of 0, 1 or 2; a usage error writes no output and two lines of message;
// a sweep that ran writes a header and one record per case, as wide as the header;
// no message carries a raw control character.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "../second/cli/batch.h"
#include "../tolvane1/cli/batch.h"
#include "common/csv.h"
#include "fuzz_input.h"

namespace csv = common::csv;

namespace {

struct Split {
    bool tolvane1 = false;
    std::vector<std::string> args;
    std::string input;
};

Split split(std::string_view text)
{
    Split s;
    std::size_t at = text.find('\n');
    s.tolvane1 = !text.empty() && text.front() == 't';
    while (at != std::string_view::npos) {
        const std::size_t end = text.find('\n', at + 1);
        const std::string_view line = text.substr(at + 1, end == std::string_view::npos ? end : end - at - 1);
        at = end;
        if (line.empty())
            break;
        s.args.emplace_back(line);
    }
    if (at != std::string_view::npos)
        s.input = std::string(text.substr(at + 1));
    return s;
}

void checkMessages(const std::string& err)
{
    fuzz::check(std::none_of(err.begin(), err.end(),
                             [](char c) { return c != '\n' && (static_cast<unsigned char>(c) < 0x20 || c == 0x7F); }),
                "messages carry no raw control character", err);
}

// A run that ended without a usage error: a header and one record per case, each as
// wide as the header.
void checkSweepOutput(const std::string& out, const std::string& input)
{
    const auto parsed = csv::parse(out);
    fuzz::check(parsed.ok(), "the output reads as CSV", out);
    const auto& records = *parsed;
    fuzz::check(!records.empty(), "the output has a header");
    for (const csv::Record& r : records)
        fuzz::check(r.fields.size() == records.front().fields.size(), "records as wide as the header");
    const auto cases = csv::parse(input);
    if (cases) {
        const auto blank = std::count_if(cases->begin(), cases->end(), [](const csv::Record& r) {
            return r.fields.size() == 1 && r.fields.front().empty();
        });
        fuzz::check(records.size() == cases->size() - std::size_t(blank), "one record per case and the header");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const Split s = split(std::string_view(reinterpret_cast<const char*>(data), size));
    std::istringstream in(s.input);
    std::ostringstream out, err;
    int status = 0;
    if (s.tolvane1) {
        const auto parsed = tolvane1::cli::parseCommandLine(s.args);
        const tolvane1::cli::Command* command = parsed ? &*parsed : nullptr;
        if (!command || command->help || !command->csv)
            return 0;
        status = tolvane1::cli::runSweep(in, out, err, command->settings, 1, 0.05);
    } else {
        // --case reads a file: none is named here.
        if (std::any_of(s.args.begin(), s.args.end(), [](const std::string& a) { return a.starts_with("--case"); }))
            return 0;
        auto parsed = second::cli::parseCommandLine(s.args);
        if (!parsed || parsed->help || !parsed->csv)
            return 0;
        parsed->jobs = 1;
        status = second::cli::runSweep(in, out, err, *parsed);
    }
    const std::string message = err.str();
    fuzz::check(status >= 0 && status <= 2, "an exit status of the table", std::to_string(status));
    checkMessages(message);
    if (status == 2) {
        fuzz::check(out.str().empty(), "a usage error writes no output");
        fuzz::check(std::count(message.begin(), message.end(), '\n') == 2, "a usage error takes two lines", message);
    } else {
        fuzz::check(message.empty(), "a sweep that ran says nothing", message);
        checkSweepOutput(out.str(), s.input);
    }
    return 0;
}
