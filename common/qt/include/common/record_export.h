#pragma once
// Exporting a record from a window: the file (PDF, HTML or text by its suffix) is laid
// out and written on a worker thread, so that the window stays responsive; the
// outcome comes back on the window's thread.

#include <functional>
#include <string>

#include <QFuture>
#include <QString>

#include "common/record_document.h"
#include "common/result.h"

class QObject;

namespace common {

// Starts writing the record `document` to `path`; `done` runs on `receiver`'s thread when the
// write ends (written, or the reason), unless the receiver is gone by then. The
// future ends with the same; waiting on it and then processing events delivers
// `done` (tests do that).
QFuture<Result<void>> exportRecordInBackground(QObject* receiver, record::Document document, QString path,
                                               std::function<void(const Result<void>& written)> done);

}  // namespace common
