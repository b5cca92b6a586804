#include "common/qt_translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace common {

QTranslator* installQtChineseTranslation(const QString& directory)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), directory)
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    return translator;
}

void useChineseLocale()
{
    // LC_ALL comes first wherever Qt looks for the system locale.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
}

}  // namespace common
