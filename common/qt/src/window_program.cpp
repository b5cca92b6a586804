#include "common/window_program.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>

#include <QApplication>
#include <QBuffer>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include "common/command_line.h"
#include "common/qt_translations.h"
#include "common/save_file.h"
#include "common/streams.h"
#include "common/version.h"

namespace common {

namespace {

// The window has this long to show, and the program this long to end after it
// was closed: 50 ms ticks.
constexpr int kTickMs = 50;
constexpr int kMaxTicks = 200;

const WindowProgram* g_program = nullptr;  // named in the message of a missing display
QtMessageHandler g_qtHandler = nullptr;    // Qt's own, for every other message

// Qt ends a program whose display cannot be reached with a fatal message about
// reinstalling it. Said plainly instead, with the ways to calculate without a
// display; exit status 2.
void plainWordsWithoutDisplay(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg && message.contains(QLatin1String("platform plugin"))) {
        const char* name = g_program ? g_program->name : "this program";
        const char* tool = g_program ? g_program->batchTool : "";
        std::fprintf(stderr,
                     "%s: this program needs a graphical display, and none could be reached (DISPLAY is %s).\n"
                     "%s: 本程序需要图形显示，但未找到可用的显示。\n"
                     "Without a display, run the same calculations with the batch tool %s (see %s --help),\n"
                     "or start the calculation server (process-heat-server, or scripts/run.sh server in the\n"
                     "source tree) and open its page in a browser. An explicit -platform (offscreen, vnc)\n"
                     "starts the window without a display.\n",
                     name, std::getenv("DISPLAY") && *std::getenv("DISPLAY") ? "set" : "not set", name, tool, tool);
        std::fflush(stderr);
        ::_exit(2);
    }
    g_qtHandler(type, context, message);
}

}  // namespace

QString windowProgramHelp(const WindowProgram& program)
{
    const QString name = QString::fromUtf8(program.name);
    return QStringLiteral(
               "Usage: %1 [--grab FILE] [CASE.%3]\n"
               "       %1 --help|--version\n"
               "\n"
               "%2\n"
               "\n"
               "CASE.%3 is a case file the window opens at start, as 打开 would (a file\n"
               "that cannot be read or is no case file is told in the window, which then\n"
               "starts empty).\n"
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
        .arg(name, QString::fromUtf8(program.summary), QString::fromUtf8(program.caseSuffix));
}

namespace {

// What is left of the command line once QApplication has taken its own options.
struct WindowArguments {
    QString grabPath;  // empty without --grab
    QString casePath;  // empty without a case file
};

// --help or --version: the status to end with; nothing otherwise.
std::optional<int> answerHelpOrVersion(int argc, char** argv, const WindowProgram& program)
{
    guardStandardDescriptors();
    switch (helpOrVersion(std::span<char*>(argv + 1, argc > 1 ? std::size_t(argc - 1) : 0))) {
    case HelpOrVersion::Help: std::fputs(windowProgramHelp(program).toUtf8().constData(), stdout); return 0;
    case HelpOrVersion::Version: std::printf("%s %s\n", program.name, kVersion); return 0;
    case HelpOrVersion::Neither: break;
    }
    g_program = &program;
    g_qtHandler = qInstallMessageHandler(plainWordsWithoutDisplay);
    return std::nullopt;
}

// An unknown argument, or --grab without a FILE: the message and the usage on
// standard error, and nothing.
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
        } else if (!arg.startsWith(u'-') && result.casePath.isEmpty()) {
            result.casePath = arg;
        } else if (!arg.startsWith(u'-')) {
            problem = QStringLiteral("one case file at a time, not \"%1\" as well").arg(arg);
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

}  // namespace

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

    // Through the one writer: a full disk, a link or a FIFO in the way leaves what
    // was there as it was.
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !window->grab().save(&buffer, "PNG")) {
        std::fprintf(stderr, "cannot write %s: the picture could not be made\n", qUtf8Printable(path_));
        failed_ = true;
    } else if (const auto saved = saveFile(path_, QByteArrayView(png)); !saved) {
        std::fprintf(stderr, "cannot write %s: %s\n", qUtf8Printable(path_),
                     qUtf8Printable(QString::fromLocal8Bit(saved.error().message.c_str())));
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

int runWindowProgram(int argc, char** argv, const WindowProgram& program,
                     const std::function<int(const QString& casePath)>& run)
{
    if (const auto status = answerHelpOrVersion(argc, argv, program))
        return *status;
    useChineseLocale();  // file dialogs in Chinese under any system locale
    QApplication application(argc, argv);
    const auto arguments = readWindowArguments(application.arguments().mid(1), program);
    if (!arguments)
        return 2;
    installQtChineseTranslation();  // without it the standard buttons stay English
    const WindowGrab grab(arguments->grabPath);
    // Named from where the program started: a later 保存 writes to the same file.
    const QString casePath =
        arguments->casePath.isEmpty() ? QString() : QFileInfo(arguments->casePath).absoluteFilePath();
    const int status = run(casePath);
    return grab.failed() ? 1 : status;
}

}  // namespace common
