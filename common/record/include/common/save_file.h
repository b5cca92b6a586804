#pragma once
// Saving a file from a window, whole or not at all, through the programs' one
// writer (common/whole_file.h): a failed or interrupted save leaves any earlier
// file as it was, and a target that is no regular file is refused.

#include <QByteArrayView>
#include <QString>

namespace common {

// Writes `bytes` to `path`; false with *error set (the reason)
// when the file cannot be written whole.
bool saveFile(const QString& path, QByteArrayView bytes, QString* error = nullptr);

}  // namespace common
