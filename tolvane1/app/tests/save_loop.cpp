// Saves the window's case again and again, for the test that interrupts saves:
//   tolvane1_save_loop FILE LETTER LENGTH COUNT
// types LENGTH times LETTER (a long text makes a long save) into the outer
// material's field and saves the case to FILE COUNT times; a line "ready" on standard output says the
// window stands and the saves begin. Exit status 1 when a save failed.
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>

#include "pipe_window.h"

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    QApplication app(argc, argv);
    tolvane1::app::PipeWindow window;
    window.setMessageSink(
        [](const QString&, const QString& message) { std::fprintf(stderr, "%s\n", message.toUtf8().constData()); });
    tolvane1::FieldTexts in = window.fieldTexts();
    in.Combo2 = std::string(std::size_t(std::atol(argv[3])), argv[2][0]);
    window.setFieldTexts(in);
    std::puts("ready");
    std::fflush(stdout);
    const int count = std::atoi(argv[4]);
    for (int i = 0; i < count; ++i)
        if (!window.saveCaseAs(QString::fromLocal8Bit(argv[1])))
            return 1;
    return 0;
}
