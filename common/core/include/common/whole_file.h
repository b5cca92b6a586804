#pragma once
// Whole files for the batch tools: a file read at once, and one written whole or
// not at all.

#include <optional>
#include <string>
#include <string_view>

namespace common {

// The bytes of the file at `path`; nothing when it cannot be opened or read.
std::optional<std::string> readWholeFile(const std::string& path);

// Writes `content` to a temporary file beside `path` (`path` + ".part") and renames
// it over `path` once every byte is written, so that a failed write leaves an
// earlier file as it was. False with `error` set to the reason (the system's
// description of the fault) otherwise; no temporary file is left behind then.
bool writeFileAtomically(const std::string& path, std::string_view content, std::string& error);

}  // namespace common
