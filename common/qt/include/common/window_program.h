#pragma once
// The command line of the two window programs. They take no inputs from it: it
// answers --help and --version before any window exists (so both work without a
// display), and --grab FILE opens the window, saves a picture of it and closes it
// again, which lets a script check an installed program without a person at it.

#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

namespace common {

struct WindowProgram {
    const char* name;       // the executable's name, e.g. "Tolvane1"
    const char* summary;    // what the program does, one or two lines
    const char* batchTool;  // the batch tool of the same calculations, e.g. "tolvane1-calc"
};

// The usage text printed for --help.
QString windowProgramHelp(const WindowProgram& program);

// --help, -h or --version anywhere on the line: prints the help, or the name and
// version, to standard output and returns the exit status 0. Nothing otherwise;
// then a display that cannot be reached when the application starts ends the
// program with a plain message (the batch tool and the server work without one)
// and exit status 2, instead of Qt's advice to reinstall it.
// Call first in main(), before the QApplication exists: it also guards the process
// as the batch tools guard theirs (common/streams.h), so that a save beyond a file
// size limit fails with a message instead of ending the program.
std::optional<int> answerHelpOrVersion(int argc, char** argv, const WindowProgram& program);

// What is left of the command line once QApplication has taken its own options
// (-platform, -style, ...), without the program name.
struct WindowArguments {
    QString grabPath;  // empty without --grab
};

// Reads the arguments after the program name. An unknown argument, or --grab
// without a FILE, prints a message and the usage to standard error and gives
// nothing: the program then ends with exit status 2.
std::optional<WindowArguments> readWindowArguments(const QStringList& arguments, const WindowProgram& program);

// Armed with a path: once the event loop runs and the program's window is shown,
// saves a picture of it to `path` as PNG and closes every window, which ends the
// program. With an empty path it does nothing.
class WindowGrab : public QObject {
    Q_OBJECT
public:
    explicit WindowGrab(const QString& path, QObject* parent = nullptr);
    // The window never showed, the picture could not be written, or the program
    // did not end after its windows were closed.
    bool failed() const { return failed_; }

private:
    void tryGrab();

    QString path_;
    int attempts_ = 0;
    bool failed_ = false;
};

}  // namespace common
