// Tolvane1: heat loss of an insulated hot-air pipe.
#include <QApplication>
#include <QTimer>

#include "common/svg_icon.h"
#include "common/window_program.h"
#include "pipe_window.h"
#include "pipe_window_layout.h"

namespace {

const common::WindowProgram kProgram{
    "Tolvane1",
    "管道保温计算软件: the heat loss of a hot-air steel pipe wrapped in two insulation\n"
    "layers, by the equal-temperature or the cooling-pipe calculation.",
    "tolvane1-calc",
    "t1case",
};

}  // namespace

int main(int argc, char** argv)
{
    return common::runWindowProgram(argc, argv, kProgram, [](const QString& casePath) {
        tolvane1::app::installFonts();
        QApplication::setWindowIcon(common::svgIcon(QStringLiteral(":/icons/tolvane1.svg")));
        tolvane1::app::PipeWindow window;
        window.show();
        // Opened once the window is up, so that a refusal shows over it.
        if (!casePath.isEmpty())
            QTimer::singleShot(0, &window, [&window, casePath] { window.openCase(casePath); });
        return QApplication::exec();
    });
}
