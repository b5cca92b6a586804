// second_screenshot: renders the dialog offscreen after a design calculation and saves
// it as a PNG: second_screenshot [FILE], by default second-dialog.png in the current
// folder.
#include "exchanger_app.h"
#include "exchanger_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>

#include <cstdio>
#include <cstring>
#include <utility>

namespace {

const char* const kUsage =
    "Usage: second_screenshot [FILE]\n"
    "\n"
    "Works out a design case in the second dialog, offscreen, and saves a picture of\n"
    "the dialog as PNG to FILE, or to second-dialog.png in the current folder when no\n"
    "FILE is given. Prints the path written.\n";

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

    second_app::ExchangerApp::prepareApplication();
    second_app::ExchangerDialog dialog;
    dialog.setMessageSink([](const QString& text) { std::fprintf(stderr, "%s\n", qUtf8Printable(text)); });
    dialog.show();

    // A typical design case: hot water 80 -> 50 °C in the tubes, 20 t/h of cold water
    // 20 -> 40 °C in the shell, 3 m tubes, 100 tubes, 5 baffles, steel wall.
    const std::pair<int, const char*> design[] = {
        {1001, "80"}, {1002, "50"}, {1003, "20000"}, {1004, "20"}, {1005, "40"},
        {1022, "3000"}, {1023, "100"}, {1026, "5"}, {1028, "45"},
    };
    for (const auto& [id, text] : design)
        dialog.field(id)->setText(QString::fromUtf8(text));
    static_cast<QPushButton*>(dialog.control(1027))->click();
    QApplication::processEvents();

    if (!dialog.grab().save(path)) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path));
        return 1;
    }
    std::printf("%s\n", qUtf8Printable(path));
    return 0;
}
