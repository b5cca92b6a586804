#pragma once
// Comma-separated text as the batch tool reads and writes it: fields separated by
// commas, records by line breaks; a field in double quotes may hold commas, line
// breaks and doubled quotes. Text is UTF-8 and passed through byte for byte.

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace common::csv {

struct Record {
    std::size_t line = 0;  // line on which the record starts, from 1
    std::vector<std::string> fields;
};

struct ReadError {
    std::size_t line = 0;
    std::string message;
};

// Splits a whole text into records. A UTF-8 byte-order mark at the start is dropped;
// records end at LF, CRLF or a lone CR (line breaks inside quotes are kept as they
// are); a line break at the very end does not start another record. A blank line is
// a record with one empty field. Errors: a quoted field that never closes, or text
// between a closing quote and the next comma or line break.
Result<std::vector<Record>, ReadError> parse(std::string_view text);

// The longest record a Reader takes, in bytes of its fields.
inline constexpr std::size_t kMaxRecordBytes = std::size_t(1) << 20;

// Reads the records of a stream one at a time, by the rules of parse(), so that a long
// text never has to be held whole. A record longer than `maxRecordBytes` is an error
// on the line where it starts.
class Reader {
public:
    explicit Reader(std::istream& in, std::size_t maxRecordBytes = kMaxRecordBytes);

    // The next record; nothing at the end of the text, or once a record could not be
    // read (error() tells why; nothing more is read then).
    std::optional<Record> next();
    const std::optional<ReadError>& error() const { return error_; }

private:
    std::istream& in_;
    std::size_t maxRecordBytes_;
    std::size_t line_ = 1;
    bool started_ = false;
    std::optional<ReadError> error_;
};

// One field as written: in double quotes (inner quotes doubled) when it holds a
// comma, a quote, CR or LF, or begins or ends with a blank; as it is otherwise.
std::string quoteField(std::string_view text);

// One record: the quoted fields joined by commas, ended by LF.
std::string formatRecord(const std::vector<std::string>& fields);

}  // namespace common::csv
