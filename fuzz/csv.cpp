// The CSV reader of the batch tools' sweeps. Any text either reads into records or
// gives an error with a line that lies in the text; records that read write back
// with the CSV writer and read again to the same fields.
#include "common/csv.h"

#include <algorithm>
#include <string>

#include "fuzz_input.h"

namespace csv = common::csv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t lines = 1 + static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n')) +
                              static_cast<std::size_t>(std::count(text.begin(), text.end(), '\r'));
    const auto parsed = csv::parse(text);
    if (!parsed) {
        const csv::ReadError& e = parsed.error();
        fuzz::check(e.line >= 1 && e.line <= lines, "an error names a line of the text", std::to_string(e.line));
        fuzz::check(!e.message.empty(), "an error says what is wrong");
        return 0;
    }
    const auto& records = *parsed;
    std::string written;
    std::size_t previous = 0;
    for (const csv::Record& r : records) {
        fuzz::check(r.line > previous && r.line <= lines, "records start on rising lines", std::to_string(r.line));
        fuzz::check(!r.fields.empty(), "a record has a field");
        previous = r.line;
        written += csv::formatRecord(r.fields);
    }
    // A byte-order mark that opens the first field would be taken for the file's own.
    if (!records.empty() && records.front().fields.front().rfind("\xEF\xBB\xBF", 0) == 0)
        return 0;
    const auto again = csv::parse(written);
    fuzz::check(again.ok(), "written records read again");
    const auto& reread = *again;
    fuzz::check(reread.size() == records.size(), "as many records read again");
    for (std::size_t k = 0; k < records.size(); ++k)
        fuzz::check(reread[k].fields == records[k].fields, "the same fields read again", std::to_string(k));
    return 0;
}
