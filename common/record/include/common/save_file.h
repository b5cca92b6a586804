#pragma once
// Saving a file from a window, whole or not at all, through the programs' one
// writer (common/whole_file.h): a failed or interrupted save leaves any earlier
// file as it was, and a target that is no regular file is refused.

#include <QByteArrayView>
#include <QString>

#include "common/result.h"

namespace common {

// Writes `bytes` to `path` whole; the reason when it cannot.
Result<void> saveFile(const QString& path, QByteArrayView bytes);

}  // namespace common
