#include "exchanger_app.h"

#include <QApplication>
#include <QFont>
#include <QTimer>

#include "exchanger_dialog.h"
#include "program_icon.h"

namespace second::app {

void ExchangerApp::prepareApplication()
{
    // The dialog is laid out for 9 pt Song; UMing has the same 12-pixel CJK cell.
    QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("AR PL UMing CN")});
    QFont::insertSubstitutions(QStringLiteral("隶书"), {QStringLiteral("AR PL UKai CN")});
    QFont::insertSubstitutions(QStringLiteral("华文新魏"), {QStringLiteral("AR PL UKai CN")});
    QApplication::setFont(QFont(QStringLiteral("宋体"), 9));
    QApplication::setApplicationName(QStringLiteral("second"));
    QApplication::setWindowIcon(programIcon());
}

int ExchangerApp::run(const QString& casePath)
{
    prepareApplication();
    ExchangerDialog dialog;  // no parent: it is the main window
    // Opened once the dialog is up, so that a refusal shows over it.
    if (!casePath.isEmpty())
        QTimer::singleShot(0, &dialog, [&dialog, casePath] { dialog.openCaseFile(casePath); });
    dialog.exec();  // its result is not looked at
    return 0;       // the program ends once the dialog has closed
}

}  // namespace second::app
