#include "common/window_program.h"

#include <cstdio>
#include <span>

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include "common/command_line.h"
#include "common/streams.h"
#include "common/version.h"

namespace common {

namespace {

// The window has this long to show, and the program this long to end after it
// was closed: 50 ms ticks.
constexpr int kTickMs = 50;
constexpr int kMaxTicks = 200;

}  // namespace

QString windowProgramHelp(const WindowProgram& program)
{
    const QString name = QString::fromUtf8(program.name);
    return QStringLiteral(
               "Usage: %1 [--grab FILE]\n"
               "       %1 --help|--version\n"
               "\n"
               "%2\n"
               "\n"
               "Options:\n"
               "  --grab FILE  opens the window, saves a picture of it to FILE as PNG once it\n"
               "               is shown, and closes it again; exit status 1 when no picture\n"
               "               could be written.\n"
               "  -h, --help   prints this help and exits.\n"
               "  --version    prints the program's name and version and exits.\n"
               "\n"
               "Qt's own options, such as -platform offscreen or -style fusion, are accepted\n"
               "as well. Exit status: 0 done; 1 the picture of --grab failed; 2 usage error.\n")
        .arg(name, QString::fromUtf8(program.summary));
}

std::optional<int> answerHelpOrVersion(int argc, char** argv, const WindowProgram& program)
{
    guardStandardDescriptors();
    switch (helpOrVersion(std::span<char*>(argv + 1, argc > 1 ? std::size_t(argc - 1) : 0))) {
    case HelpOrVersion::Help: std::fputs(windowProgramHelp(program).toUtf8().constData(), stdout); return 0;
    case HelpOrVersion::Version: std::printf("%s %s\n", program.name, kVersion); return 0;
    case HelpOrVersion::Neither: break;
    }
    return std::nullopt;
}

std::optional<WindowArguments> readWindowArguments(const QStringList& arguments, const WindowProgram& program)
{
    WindowArguments result;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        QString problem;
        if (arg == QLatin1String("--grab")) {
            if (i + 1 < arguments.size())
                result.grabPath = arguments[++i];
            else
                problem = QStringLiteral("--grab needs a FILE");
        } else {
            problem = QStringLiteral("unknown argument \"%1\"").arg(arg);
        }
        if (!problem.isEmpty()) {
            std::fprintf(stderr, "%s: %s\n\n%s", program.name, qUtf8Printable(problem),
                         qUtf8Printable(windowProgramHelp(program)));
            return std::nullopt;
        }
    }
    return result;
}

WindowGrab::WindowGrab(const QString& path, QObject* parent) : QObject(parent), path_(path)
{
    if (!path_.isEmpty())
        QTimer::singleShot(kTickMs, this, &WindowGrab::tryGrab);
}

void WindowGrab::tryGrab()
{
    QWidget* window = QApplication::activeModalWidget();
    if (!window) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            if (w->isVisible() && !(w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)) {
                window = w;
                break;
            }
        }
    }
    if (!window) {
        if (++attempts_ < kMaxTicks) {
            QTimer::singleShot(kTickMs, this, &WindowGrab::tryGrab);
            return;
        }
        std::fprintf(stderr, "no window was shown\n");
        failed_ = true;
        QCoreApplication::exit(1);
        return;
    }

    if (!window->grab().save(path_, "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", qUtf8Printable(path_));
        failed_ = true;
    }
    // Closing the last window ends the program; should a window stay open, the
    // event loops are ended after a while and the run counts as failed.
    QApplication::closeAllWindows();
    QTimer::singleShot(kTickMs * kMaxTicks, this, [this] {
        std::fprintf(stderr, "the program did not end after its windows were closed\n");
        failed_ = true;
        QCoreApplication::exit(1);
    });
}

}  // namespace common
