#include "common/save_file.h"

#include <QSaveFile>

namespace common {

bool saveFile(const QString& path, QByteArrayView bytes, QString* error)
{
    QSaveFile file(path);
    // Unbuffered, every write reaches the file at once and one cut short (a full disk)
    // shows in its count; the rest is written again, which tells why it failed. A
    // short write left to the buffer's flush in commit() would pass unnoticed.
    if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        qsizetype done = 0;
        while (done < bytes.size()) {
            const qint64 n = file.write(bytes.data() + done, bytes.size() - done);
            if (n <= 0)
                break;
            done += qsizetype(n);
        }
        if (done == bytes.size() && file.commit())
            return true;
    }
    if (error)
        *error = file.errorString();
    return false;
}

}  // namespace common
