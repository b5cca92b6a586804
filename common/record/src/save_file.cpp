#include "common/save_file.h"

#include <string>

#include <QFile>

#include "common/whole_file.h"

namespace common {

bool saveFile(const QString& path, QByteArrayView bytes, QString* error)
{
    std::string reason;
    if (writeFileAtomically(QFile::encodeName(path).toStdString(),
                            std::string_view(bytes.data(), std::size_t(bytes.size())), reason))
        return true;
    if (error)
        *error = QString::fromLocal8Bit(reason.data(), qsizetype(reason.size()));
    return false;
}

}  // namespace common
