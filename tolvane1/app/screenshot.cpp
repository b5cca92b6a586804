// Renders the main window offscreen with a realistic cooling-pipe case and
// saves it as a PNG: tolvane1_screenshot [FILE], by default tolvane1-window.png
// in the current folder.
#include "form1.h"
#include "form1_layout.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPixmap>

#include <cstdio>
#include <cstring>

namespace {

const char* const kUsage =
    "Usage: tolvane1_screenshot [FILE]\n"
    "\n"
    "Works out a cooling-pipe case in the Tolvane1 window, offscreen, and saves a\n"
    "picture of the window as PNG to FILE, or to tolvane1-window.png in the current\n"
    "folder when no FILE is given. Prints the path written.\n";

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
    QApplication app(argc, argv);
    tolvane1::form1::installFonts();

    tolvane1::Form1 window;
    window.messageSink = [](const QString&, const QString& message) {
        std::fprintf(stderr, "calculation stopped: %s\n", message.toUtf8().constData());
    };
    const std::pair<const char*, const char*> inputs[] = {
        {"Txttin", "300"}, {"txtTw", "20"},  {"txtu", "10"},   {"txtw", "3"},     {"txtL1", "100"},
        {"txtd1", "0.2"},  {"txtb", "0.005"}, {"txtb1", "0.05"}, {"txtb2", "0.03"},
    };
    for (const auto& [name, text] : inputs)
        window.findChild<QLineEdit*>(QString::fromUtf8(name))->setText(QString::fromUtf8(text));
    window.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(0);
    window.findChild<QComboBox*>(QStringLiteral("Combo2"))->setCurrentIndex(1);

    window.show();
    window.calculateCoolingPipe();
    QApplication::processEvents();

    const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QStringLiteral("tolvane1-window.png");
    if (!window.grab().save(path, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
        return 1;
    }
    std::printf("%s\n", path.toLocal8Bit().constData());
    return 0;
}
