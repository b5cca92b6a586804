/*
 * Remembers the folder of the last chosen file, with the documents folder and then the home folder
 * as fallbacks.
 */
#include "common/user_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace common {

QString UserFolder::path() const
{
    if (!folder_.isEmpty())
        return folder_;
    // Qt may name a documents folder that does not exist, hence the isDir() test.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

QString UserFolder::file(const QString& name) const { return name.isEmpty() ? path() : QDir(path()).filePath(name); }

void UserFolder::chose(const QString& filePath)
{
    if (!filePath.isEmpty())
        folder_ = QFileInfo(filePath).absolutePath();
}

}  // namespace common
