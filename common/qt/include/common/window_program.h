#pragma once
// The command line of the two window programs. It answers --help and --version
// before any window exists (so both work without a display); a case file named on it
// is opened at start (as a file manager starts the program on a double click); and
// --grab FILE opens the window, saves a picture of it and closes it again, which
// lets a script check an installed program without a person at it.

#include <functional>
#include <optional>

#include <QObject>
#include <QString>
#include <QStringList>

namespace common {

struct WindowProgram {
    const char* name;        // the executable's name, e.g. "Tolvane1"
    const char* summary;     // what the program does, one or two lines
    const char* batchTool;   // the batch tool of the same calculations, e.g. "tolvane1-calc"
    const char* caseSuffix;  // of its case files, e.g. "t1case"
};

// The usage text printed for --help.
QString windowProgramHelp(const WindowProgram& program);

// main() of a window program: --help, -h or --version anywhere on the line prints
// the help, or the name and version, and ends with status 0 before any window
// exists (so both work without a display); then the application starts (a display
// that cannot be reached ends the program with a plain message and status 2, not
// Qt's advice to reinstall it), with Qt's Chinese texts and locale; its own options
// (-platform, -style, ...) taken, an unknown argument is a usage error (status 2).
// `run` shows the program's window, opens the case file given (its absolute path;
// empty when none was) once the event loop runs, and runs the loop; its status is
// the program's, or 1 when --grab could not write its picture. More than one case
// file is a usage error. The process is guarded
// as the batch tools guard theirs (common/streams.h), so that a save beyond a file
// size limit fails with a message instead of ending the program.
int runWindowProgram(int argc, char** argv, const WindowProgram& program,
                     const std::function<int(const QString& casePath)>& run);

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
