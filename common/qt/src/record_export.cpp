#include "common/record_export.h"

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "common/record_pdf.h"

namespace common {

QFuture<QString> exportRecordInBackground(QObject* receiver, std::string html, QString path,
                                          std::function<void(bool ok, const QString& error)> done)
{
    QFuture<QString> future = QtConcurrent::run([html = std::move(html), path]() -> QString {
        const auto written = writeRecordFile(html, path);
        if (written)
            return QString();
        const QString error = QString::fromLocal8Bit(written.error().message.c_str());
        return error.isEmpty() ? QStringLiteral("写入失败") : error;
    });
    auto* watcher = new QFutureWatcher<QString>(receiver);
    QObject::connect(watcher, &QFutureWatcher<QString>::finished, receiver, [watcher, done = std::move(done)] {
        const QString error = watcher->result();
        watcher->deleteLater();
        done(error.isEmpty(), error);
    });
    watcher->setFuture(future);
    return future;
}

}  // namespace common
