#include "common/qt_translations.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTranslator>

namespace common {
namespace {

// The file list of a file dialog asks for the type of an entry ("Folder", "Drive")
// under the context QAbstractFileIconProvider, which qtbase_zh_CN does not hold;
// the very same texts are there under QFileDialog, and are taken from there.
class FileTypeTexts : public QTranslator {
public:
    explicit FileTypeTexts(QTranslator& qt) : QTranslator(&qt), qt_(qt) {}

    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        Q_UNUSED(disambiguation);
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0)
            return QString();
        return qt_.translate("QFileDialog", source, nullptr, n);
    }
    bool isEmpty() const override { return false; }

private:
    const QTranslator& qt_;
};

}  // namespace

QTranslator* installQtChineseTranslation(const QString& directory)
{
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), directory) ||
        !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return nullptr;
    }
    // Owned by the translator: deleting it takes both out of the application.
    QCoreApplication::installTranslator(new FileTypeTexts(*translator));
    return translator;
}

void useChineseLocale()
{
    // LC_ALL comes first wherever Qt looks for the system locale.
    qputenv("LC_ALL", "zh_CN.UTF-8");
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::SimplifiedChineseScript, QLocale::China));
}

}  // namespace common
