/*
 * Runs the write on a worker thread and hands its result to `done` through a watcher parented to
 * `receiver`: if the receiver is destroyed first, the watcher goes with it and `done` never runs,
 * though the write itself continues.
 */
#include "common/record_export.h"

#include <new>

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "common/record_pdf.h"

namespace common {

QFuture<Result<void>> exportRecordInBackground(QObject* receiver, record::Document document, QString path,
                                               std::function<void(const Result<void>& written)> done)
{
    QFuture<Result<void>> future = QtConcurrent::run([document = std::move(document), path]() -> Result<void> {
        try {
            auto written = writeRecordFile(document, path);
            if (!written && written.error().message.empty())
                return Error{"写入失败"};
            return written;
        } catch (const std::bad_alloc&) {
            return Error{"内存不足"};
        }
    });
    auto* watcher = new QFutureWatcher<Result<void>>(receiver);
    QObject::connect(watcher, &QFutureWatcher<Result<void>>::finished, receiver, [watcher, done = std::move(done)] {
        const Result<void> written = watcher->result();
        watcher->deleteLater();
        done(written);
    });
    // Set only after `finished` is connected, so that a write ending at once is still reported.
    watcher->setFuture(future);
    return future;
}

}  // namespace common
