#pragma once
// Writing a file whole or not at all: the bytes go to a temporary file beside the
// target, which replaces the target only once everything is written, so that a
// failed save leaves any earlier file as it was.

#include <QByteArrayView>
#include <QString>

namespace common {

// Writes `bytes` to `path`; false with *error set (Qt's description of the fault)
// when the file cannot be written whole.
bool saveFile(const QString& path, QByteArrayView bytes, QString* error = nullptr);

}  // namespace common
