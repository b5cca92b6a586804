// Renders the main window offscreen with a realistic cooling-pipe case, then the
// profile window of that case and the sizing dialog with a worked sizing, and saves
// them as PNGs: tolvane1_screenshot [window.png [profile.png [sizing.png]]], by
// default tolvane1-window.png, tolvane1-profile.png and tolvane1-sizing.png in the
// current folder.
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QPixmap>
#include <QTimer>

#include "pipe_window.h"
#include "pipe_window_layout.h"
#include "profile_window.h"
#include "sizing_dialog.h"

namespace {

const char* const kUsage =
    "Usage: tolvane1_screenshot [WINDOW.png [PROFILE.png [SIZING.png]]]\n"
    "\n"
    "Works out a cooling-pipe case in the Tolvane1 window, offscreen, and saves a\n"
    "picture of the window, of that case's profile window and of the sizing dialog\n"
    "with a worked sizing as PNGs to the paths given, or to tolvane1-window.png,\n"
    "tolvane1-profile.png and tolvane1-sizing.png in the current folder for those not\n"
    "given. Beside the window's picture it saves tolvane1-stale-results.png (the\n"
    "results greyed after an input changed), tolvane1-fault-message.png (the box\n"
    "of a fault with its detail) and economic-thickness.png (the sizing dialog with\n"
    "the annual cost curve of an economic thickness). Prints each path written.\n";

}  // namespace

int main(int argc, char** argv)
{
    const bool help = argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0);
    if (help || argc > 4) {
        std::fputs(kUsage, help ? stdout : stderr);
        return help ? 0 : 2;
    }
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    tolvane1::app::installFonts();

    tolvane1::app::PipeWindow window;
    const tolvane1::app::PipeWindow::MessageSink boxSink = tolvane1::app::PipeWindow::defaultMessageSink(&window);
    window.setMessageSink([](const QString&, const QString& message) {
        std::fprintf(stderr, "calculation stopped: %s\n", message.toUtf8().constData());
    });
    const std::pair<const char*, const char*> inputs[] = {
        {"Txttin", "300"}, {"txtTw", "20"},   {"txtu", "10"},    {"txtw", "3"},     {"txtL1", "100"},
        {"txtd1", "0.2"},  {"txtb", "0.005"}, {"txtb1", "0.05"}, {"txtb2", "0.03"},
    };
    for (const auto& [name, text] : inputs)
        window.findChild<QLineEdit*>(QString::fromUtf8(name))->setText(QString::fromUtf8(text));
    window.findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(0);
    window.findChild<QComboBox*>(QStringLiteral("Combo2"))->setCurrentIndex(1);

    window.show();
    window.calculateCoolingPipe();
    QApplication::processEvents();

    auto pathOf = [&](int i, const char* name) {
        return argc > i ? QString::fromLocal8Bit(argv[i]) : QString::fromUtf8(name);
    };
    auto save = [](QWidget& w, const QString& path) {
        if (!w.grab().save(path, "PNG")) {
            std::fprintf(stderr, "cannot write %s\n", path.toLocal8Bit().constData());
            return false;
        }
        std::printf("%s\n", path.toLocal8Bit().constData());
        return true;
    };
    if (!save(window, pathOf(1, "tolvane1-window.png")))
        return 1;

    window.showProfile();
    tolvane1::app::ProfileWindow* profile = window.profileWindow();
    profile->resize(1000, 680);
    QApplication::processEvents();
    if (!save(*profile, pathOf(2, "tolvane1-profile.png")))
        return 1;
    profile->close();

    // How much asbestos over 20 mm of silicate keeps the inlet surface at 40 °C?
    window.findChild<QLineEdit*>(QStringLiteral("txtb1"))->setText(QStringLiteral("0.02"));
    window.showSizing();
    tolvane1::app::SizingDialog* sizing = window.sizingDialog();
    sizing->findChild<QComboBox*>(QStringLiteral("sizingCriterion"))->setCurrentIndex(0);  // txtt03
    sizing->findChild<QLineEdit*>(QStringLiteral("sizingLimit"))->setText(QStringLiteral("40"));
    sizing->findChild<QLineEdit*>(QStringLiteral("sizingStep"))->setText(QStringLiteral("0.002"));
    sizing->findChild<QLineEdit*>(QStringLiteral("sizingMax"))->setText(QStringLiteral("0.2"));
    sizing->start();
    while (sizing->running())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    QApplication::processEvents();
    if (!save(*sizing, pathOf(3, "tolvane1-sizing.png")))
        return 1;

    // The economic thickness of the same layer, with heat at 40 元/GJ over 8000 h a year,
    // 900 and 600 元/m³ of insulation, 20 元/m² of cover and 8 % over 15 years.
    const QDir folder = QFileInfo(pathOf(1, "tolvane1-window.png")).dir();
    auto* method = sizing->findChild<QComboBox*>(QStringLiteral("sizingMethod"));
    method->setCurrentIndex(method->findData(true));
    sizing->findChild<QLineEdit*>(QStringLiteral("sizingLimit"))->clear();
    sizing->findChild<QLineEdit*>(QStringLiteral("sizingStep"))->setText(QStringLiteral("0.005"));
    sizing->findChild<QLineEdit*>(QStringLiteral("sizingMax"))->setText(QStringLiteral("0.3"));
    tolvane1::CostTexts costs;
    costs.heat = "40";
    costs.hours = "8000";
    costs.inner = "900";
    costs.outer = "600";
    costs.cover = "20";
    costs.interest = "0.08";
    costs.years = "15";
    sizing->setCosts(costs);
    sizing->start();
    while (sizing->running())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    // The chart drops the former result's axes by deferred deletion, which only an
    // event loop carries out: do it here, as the running program's loop would.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    if (!save(*sizing, folder.filePath(QStringLiteral("economic-thickness.png"))))
        return 1;
    sizing->close();

    // The inputs changed since the click (txtb1 above): its results are grey.
    if (!save(window, folder.filePath(QStringLiteral("tolvane1-stale-results.png"))))
        return 1;

    // A pipe without bore stops the calculation; its message box, whole.
    window.findChild<QLineEdit*>(QStringLiteral("txtd1"))->setText(QStringLiteral("0"));
    window.setMessageSink(boxSink);
    bool boxSaved = false;
    QTimer::singleShot(0, &window, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            boxSaved = save(*box, folder.filePath(QStringLiteral("tolvane1-fault-message.png")));
            box->close();
        }
    });
    window.calculateEqualTemperature();
    return boxSaved ? 0 : 1;
}
