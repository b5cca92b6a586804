// Tolvane1: heat loss of an insulated hot-air pipe.
#include <QApplication>

#include "common/qt_translations.h"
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
};

}  // namespace

int main(int argc, char** argv)
{
    if (const auto status = common::answerHelpOrVersion(argc, argv, kProgram))
        return *status;
    common::useChineseLocale();  // file dialogs in Chinese under any system locale
    QApplication app(argc, argv);
    const auto arguments = common::readWindowArguments(app.arguments().mid(1), kProgram);
    if (!arguments)
        return 2;
    common::installQtChineseTranslation();  // without it the standard buttons stay English
    tolvane1::app::installFonts();
    QApplication::setWindowIcon(common::svgIcon(QStringLiteral(":/icons/tolvane1.svg")));

    tolvane1::app::PipeWindow window;
    window.show();
    const common::WindowGrab grab(arguments->grabPath);
    const int status = app.exec();
    return grab.failed() ? 1 : status;
}
