#include "common/save_file.h"

#include <string>

#include <QFile>

#include "common/whole_file.h"

namespace common {

bool saveFile(const QString& path, QByteArrayView bytes, QString* error)
{
    const auto written = writeFileAtomically(QFile::encodeName(path).toStdString(),
                                             std::string_view(bytes.data(), std::size_t(bytes.size())));
    if (written)
        return true;
    if (error)
        *error = QString::fromLocal8Bit(written.error().message.data(), qsizetype(written.error().message.size()));
    return false;
}

}  // namespace common
