/*
 * Reads CSV text into records and writes records back, quoting only where needed. The parser makes
 * one pass with a shared position and line count, and stops at the first malformed quoted field
 * with an error that names a line. Blank lines are not skipped: each gives a record with one empty
 * field, which the caller has to deal with.
 */
#include "common/csv.h"

namespace common::csv {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::variant<std::vector<Record>, ReadError> parse(std::string_view text)
{
    // Left in place, the mark would become part of the first field's text.
    if (text.substr(0, kByteOrderMark.size()) == kByteOrderMark)
        text.remove_prefix(kByteOrderMark.size());

    std::vector<Record> records;
    std::size_t pos = 0;
    std::size_t line = 1;
    const std::size_t n = text.size();

    // Consumes a record end (LF, CRLF or CR) at pos, if there is one.
    auto takeLineBreak = [&]() {
        if (pos < n && text[pos] == '\r') {
            ++pos;
            // CRLF is one line end, so the line count rises once.
            if (pos < n && text[pos] == '\n')
                ++pos;
            ++line;
            return true;
        }
        if (pos < n && text[pos] == '\n') {
            ++pos;
            ++line;
            return true;
        }
        return false;
    };

    while (pos < n) {
        Record record;
        // Kept from the start of the record, since quoted fields can span lines and move `line`
        // on.
        record.line = line;
        for (;;) {
            std::string field;
            if (pos < n && text[pos] == '"') {
                // An unclosed quote runs to the end of the text, so the error names the line it
                // opened on.
                const std::size_t openedOn = line;
                ++pos;
                for (;;) {
                    if (pos >= n)
                        return ReadError{openedOn, "quoted field is not closed"};
                    const char c = text[pos];
                    if (c == '"') {
                        if (pos + 1 < n && text[pos + 1] == '"') {
                            field += '"';
                            pos += 2;
                            continue;
                        }
                        ++pos;
                        break;
                    }
                    // In a quoted CRLF only the LF counts, so the pair adds one line; both bytes
                    // stay in the field.
                    if (c == '\n' || (c == '\r' && !(pos + 1 < n && text[pos + 1] == '\n')))
                        ++line;
                    field += c;
                    ++pos;
                }
                if (pos < n && text[pos] != ',' && text[pos] != '\r' && text[pos] != '\n')
                    return ReadError{line, "text after the closing quote of a field"};
            } else {
                // A quote inside an unquoted field is ordinary text.
                while (pos < n && text[pos] != ',' && text[pos] != '\r' && text[pos] != '\n')
                    field += text[pos++];
            }
            record.fields.push_back(std::move(field));
            if (pos < n && text[pos] == ',') {
                ++pos;
                // Another field follows even if nothing is left: "a," gives "a" and an empty
                // field.
                continue;
            }
            takeLineBreak();
            break;
        }
        records.push_back(std::move(record));
    }
    return records;
}

std::string quoteField(std::string_view text)
{
    // parse keeps outer spaces without quotes; the quotes protect them from readers that trim.
    const bool needsQuotes = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                             (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!needsQuotes)
        return std::string(text);
    std::string quoted = "\"";
    // Inner quotes are doubled: a"b becomes "a""b".
    for (const char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    quoted += '"';
    return quoted;
}

std::string formatRecord(const std::vector<std::string>& fields)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i > 0)
            out += ',';
        out += quoteField(fields[i]);
    }
    out += '\n';
    return out;
}

}  // namespace common::csv
