/*
 * Reads and writes comma-separated records. parse() and Reader::next() share one routine,
 * readRecord(), which sees its input only through peek() and skip(), so a text in memory and a
 * stream follow the same rules. takeByteOrderMark() runs once before the first record, and what it
 * consumed without finding a whole mark becomes the start of the first field. The line count is
 * kept by the caller and runs on from record to record.
 */
#include "common/csv.h"

#include <istream>
#include <streambuf>

namespace common::csv {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// Characters from a text in memory.
class TextSource {
public:
    explicit TextSource(std::string_view text) : text_(text) {}
    // Going through unsigned char keeps byte FF apart from kEnd; as a signed char it would be -1.
    int peek() const { return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : kEnd; }
    void skip() { ++pos_; }
    static constexpr int kEnd = -1;

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Characters from a stream, one at a time through its buffer.
class StreamSource {
public:
    explicit StreamSource(std::streambuf* buffer) : buffer_(buffer) {}
    int peek() const
    {
        using Traits = std::char_traits<char>;
        // sgetc() looks without consuming. The position lives in the stream's buffer, so
        // Reader::next() can make a new source on each call without losing characters.
        const Traits::int_type c = buffer_->sgetc();
        return Traits::eq_int_type(c, Traits::eof()) ? kEnd : static_cast<unsigned char>(Traits::to_char_type(c));
    }
    void skip() { buffer_->sbumpc(); }
    static constexpr int kEnd = -1;

private:
    std::streambuf* buffer_;
};

// Drops a UTF-8 byte-order mark at the start; any other start is left as it is. A
// stream cannot give back what it has read, so a partial mark is kept as text.
template <class Source>
std::string takeByteOrderMark(Source& src)
{
    std::string taken;
    for (const char m : kByteOrderMark) {
        if (src.peek() != static_cast<unsigned char>(m))
            return taken;
        taken += m;
        src.skip();
    }
    return {};
}

// Reads the record that starts at the current character (there must be one): true and
// the record, or false and the error.
template <class Source>
bool readRecord(Source& src, std::size_t& line, Record& record, ReadError& error, std::string pending = {},
                std::size_t maxBytes = std::string::npos)
{
    constexpr int kEnd = Source::kEnd;
    record.line = line;
    record.fields.clear();
    std::size_t bytes = pending.size();
    const std::size_t startLine = line;
    // Past the bound, the record is given up before it holds more memory.
    auto tooLong = [&]() {
        // Called for each byte about to be stored and for each comma, so a row of empty fields is
        // bounded too. With maxBytes 3, ab,c is given up at the c, the fourth count.
        if (++bytes <= maxBytes)
            return false;
        error = ReadError{startLine, "record longer than " + std::to_string(maxBytes) + " bytes"};
        return true;
    };

    // Consumes a record end (LF, CRLF or CR), if there is one.
    auto takeLineBreak = [&]() {
        if (src.peek() == '\r') {
            src.skip();
            if (src.peek() == '\n')
                src.skip();
            ++line;
        } else if (src.peek() == '\n') {
            src.skip();
            ++line;
        }
    };

    for (;;) {
        std::string field = std::move(pending);
        pending.clear();
        // A quote opens a quoted field only as its first character; in ab"c, or after the bytes of
        // a partial mark, it is ordinary text.
        if (field.empty() && src.peek() == '"') {
            const std::size_t openedOn = line;
            src.skip();
            for (;;) {
                const int c = src.peek();
                if (c == kEnd) {
                    error = ReadError{openedOn, "quoted field is not closed"};
                    return false;
                }
                src.skip();
                if (c == '"') {
                    if (src.peek() == '"') {
                        if (tooLong())
                            return false;
                        field += '"';
                        src.skip();
                        continue;
                    }
                    break;
                }
                // CRLF inside quotes is counted once, at its LF; both bytes stay in the field.
                if (c == '\n' || (c == '\r' && src.peek() != '\n'))
                    ++line;
                if (tooLong())
                    return false;
                field += static_cast<char>(c);
            }
            const int after = src.peek();
            if (after != kEnd && after != ',' && after != '\r' && after != '\n') {
                error = ReadError{line, "text after the closing quote of a field"};
                return false;
            }
        } else {
            for (int c; (c = src.peek()) != kEnd && c != ',' && c != '\r' && c != '\n'; src.skip()) {
                if (tooLong())
                    return false;
                field += static_cast<char>(c);
            }
        }
        record.fields.push_back(std::move(field));
        if (src.peek() == ',') {
            src.skip();
            if (tooLong())
                return false;
            // Goes round even when the text ends after the comma, so "a," gives two fields, the
            // second one empty.
            continue;
        }
        takeLineBreak();
        return true;
    }
}

}  // namespace

Result<std::vector<Record>, ReadError> parse(std::string_view text)
{
    TextSource src(text);
    std::string start = takeByteOrderMark(src);
    std::vector<Record> records;
    std::size_t line = 1;
    ReadError error;
    // The second condition matters when the text is nothing but part of a mark: no character is
    // left to peek at, yet those bytes make a record.
    while (src.peek() != TextSource::kEnd || !start.empty()) {
        Record record;
        if (!readRecord(src, line, record, error, std::move(start)))
            return error;
        // A moved-from string has no guaranteed content; cleared, it can neither keep the loop
        // alive nor leak into the next record.
        start.clear();
        records.push_back(std::move(record));
    }
    return records;
}

Reader::Reader(std::istream& in, std::size_t maxRecordBytes) : in_(in), maxRecordBytes_(maxRecordBytes) {}

std::optional<Record> Reader::next()
{
    StreamSource src(in_.rdbuf());
    std::string start;
    if (!started_) {
        started_ = true;
        start = takeByteOrderMark(src);
    }
    // The kept error is tested first, so no record is read after a failure. A partial mark alone
    // still counts as a record, as in parse().
    if (error_ || (src.peek() == StreamSource::kEnd && start.empty()))
        return std::nullopt;
    Record record;
    ReadError error;
    if (!readRecord(src, line_, record, error, std::move(start), maxRecordBytes_)) {
        error_ = error;
        return std::nullopt;
    }
    return record;
}

std::string quoteField(std::string_view text)
{
    // The emptiness test guards front() and back(). Only a space counts as a blank here; a tab at
    // either end brings no quotes.
    const bool needsQuotes = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                             (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!needsQuotes)
        return std::string(text);
    std::string quoted = "\"";
    // Doubles the inner quotes, so a"b is written as "a""b" and readRecord() turns each pair back
    // into one.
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
    // A record without fields comes out as a lone LF, just like one with a single empty field, and
    // parse() reads both as the latter.
    out += '\n';
    return out;
}

}  // namespace common::csv
