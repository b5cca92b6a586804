/*
 * Tries the folder relative to the executable before the source path fixed at build time; the
 * application object must exist, since it supplies the executable's folder.
 */
#include "common/examples.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace common {

QString examplesFolder()
{
    const QString installed =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/process-heat-calculators/examples");
    for (const QString& folder : {installed, QStringLiteral(CALC_SOURCE_EXAMPLES_DIR)})
        if (QFileInfo(folder).isDir())
            return QDir::cleanPath(folder);
    return {};
}

}  // namespace common
