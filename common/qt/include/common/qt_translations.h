#pragma once
// Qt's own simplified-Chinese texts: the standard buttons of message boxes and
// file dialogs (确定, 取消, 是, 否), the line-edit context menu and the file dialogs,
// from qtbase_zh_CN.qm of Debian's qt6-translations-l10n.

#include <QLibraryInfo>
#include <QString>

class QTranslator;

namespace common {

// Loads qtbase_zh_CN from `directory` (by default Qt's translation folder,
// /usr/share/qt6/translations on Debian) and installs it into the running
// application, which owns it; deleting the translator takes the texts out again.
// Returns nullptr when the file is missing or unreadable: the program then starts
// with Qt's English standard texts. Call once a QCoreApplication exists.
QTranslator* installQtChineseTranslation(const QString& directory = QLibraryInfo::path(QLibraryInfo::TranslationsPath));

// Simplified Chinese as the locale of the windows, whatever the system's (C.UTF-8
// included): the default QLocale, and the system locale Qt reads from the
// environment, from which its file dialogs take sizes ("167 字节") and dates.
// Call before the application object exists. The calculations do not depend on
// the C library's locale.
void useChineseLocale();

}  // namespace common
