#pragma once
// Why a file could not be read or written, in the windows' Chinese. The reasons come
// from the C library (in its English, whatever the locale) or from the one writer and
// the bounded reader ("it is a folder", "larger than N bytes", …); the batch tools
// print them as they are, the windows through fileReason.

#include <string>

#include <QString>

namespace common {

// The reason in Chinese; a reason the table does not know stays as it is.
QString fileReason(const std::string& reason);

}  // namespace common
