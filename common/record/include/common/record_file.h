#pragma once
// Writing a calculation record from a batch tool: the file's name decides its
// form. Free of Qt's headers, so that a batch tool's sources need none.

#include <optional>
#include <string>

#include "common/result.h"

namespace common {

namespace record {
struct Document;
}

// The three forms of a record file, chosen by the name's suffix in any case:
// ".pdf", ".html" or ".txt"; nothing for any other name.
enum class RecordFormat { Html, Pdf, Text };
std::optional<RecordFormat> recordFormat(const std::string& path);

// Writes the record named by `path` (".pdf", ".txt" or ".html"; anything else is
// written as HTML), whole or not at all, creating the offscreen QGuiApplication a PDF needs
// when the process has none (no display is used, whatever QT_QPA_PLATFORM says).
// The reason when the file cannot be written.
Result<void> writeBatchRecord(const std::string& path, const record::Document& document);

}  // namespace common
