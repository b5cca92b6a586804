// second_screenshot: renders the dialog offscreen and saves PNGs for the
// documentation: the dialog after a design calculation (FILE, by default
// second-dialog.png in the current folder) and, beside it, the context menu, the
// 备选方案 window and the dialog with a mistyped input marked (second-menu.png,
// second-runners-up.png, second-mistyped.png), the results greyed after an input
// changed (second-stale-results.png), plus that click's calculation record
// (second-record.html).
#include <cstdio>
#include <cstring>
#include <utility>

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableWidget>

#include "exchanger_app.h"
#include "exchanger_dialog.h"
#include "runners_up_window.h"
#include "second/fields.h"

namespace {

const char* const kUsage =
    "Usage: second_screenshot [FILE]\n"
    "\n"
    "Works out a design case in the second dialog, offscreen, and saves a picture of\n"
    "the dialog as PNG to FILE, or to second-dialog.png in the current folder when no\n"
    "FILE is given. Beside it go second-menu.png, second-runners-up.png,\n"
    "second-stale-results.png, second-mistyped.png and the record second-record.html.\n"
    "Prints the path written.\n";

bool save(QWidget* widget, const QString& path)
{
    QApplication::processEvents();
    if (widget->grab().save(path))
        return true;
    std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path));
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (help || argc > 2) {
        std::fputs(kUsage, help ? stdout : stderr);
        return help ? 0 : 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("second-dialog.png");
    const QDir dir = QFileInfo(path).dir();

    second::app::ExchangerApp::prepareApplication();
    second::app::ExchangerDialog dialog;
    dialog.setMessageSink([](const QString& text) { std::fprintf(stderr, "%s\n", qUtf8Printable(text)); });
    dialog.show();

    // A typical design case: hot water 80 -> 50 °C in the tubes, 20 t/h of cold water
    // 20 -> 40 °C in the shell, 3 m tubes, 100 tubes, 5 baffles, steel wall.
    const std::pair<int, const char*> design[] = {
        {second::field::hotInlet, "80"},   {second::field::hotOutlet, "50"},  {second::field::coldFlow, "20000"},
        {second::field::coldInlet, "20"},  {second::field::coldOutlet, "40"}, {second::field::tubeLength, "3000"},
        {second::field::tubeCount, "100"}, {second::field::baffleCount, "5"}, {second::field::wallConductivity, "45"},
    };
    for (const auto& [id, text] : design)
        dialog.field(id)->setText(QString::fromUtf8(text));
    static_cast<QPushButton*>(dialog.control(1027))->click();
    if (!save(&dialog, path))
        return 1;

    // The context menu where the About entry is.
    QMenu* menu = dialog.systemMenu();
    menu->popup(dialog.mapToGlobal(QPoint(600, 600)));
    if (!save(menu, dir.filePath(QStringLiteral("second-menu.png"))))
        return 1;
    menu->hide();

    // The runners-up of this design.
    dialog.showRunnersUp();
    second::app::RunnersUpWindow* runnersUp = dialog.runnersUpWindow();
    runnersUp->table()->selectRow(1);
    if (!save(runnersUp, dir.filePath(QStringLiteral("second-runners-up.png"))))
        return 1;

    // Its calculation record.
    dialog.exportRecordFile(dir.filePath(QStringLiteral("second-record.html")));
    dialog.waitForRecordExport();
    runnersUp->hide();

    // Another cold flow typed in after the click: its results turn grey.
    dialog.field(second::field::coldFlow)->setText(QStringLiteral("25000"));
    if (!save(&dialog, dir.filePath(QStringLiteral("second-stale-results.png"))))
        return 1;
    dialog.field(second::field::coldFlow)->setText(QStringLiteral("20000"));  // typed back: current again

    // A baffle count typed with its unit: read as 5, marked.
    dialog.field(second::field::baffleCount)->setText(QStringLiteral("5块"));
    if (!save(&dialog, dir.filePath(QStringLiteral("second-mistyped.png"))))
        return 1;
    std::printf("%s\n", qUtf8Printable(path));
    return 0;
}
