/*
 * Writes a byte range to a Qt path through writeFileAtomically and hands back that call's Result
 * unchanged.
 */
#include "common/save_file.h"

#include <string>

#include <QFile>

#include "common/whole_file.h"

namespace common {

Result<void> saveFile(const QString& path, QByteArrayView bytes)
{
    return writeFileAtomically(QFile::encodeName(path).toStdString(),
                               std::string_view(bytes.data(), std::size_t(bytes.size())));
}

}  // namespace common
