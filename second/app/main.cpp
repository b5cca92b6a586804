// second: design and rating of a shell-and-tube heat exchanger, water on both sides.
#include <QApplication>

#include "common/qt_translations.h"
#include "common/window_program.h"
#include "exchanger_app.h"

namespace {

const common::WindowProgram kProgram{
    "second",
    "管壳式换热器可视化设计: design and rating of a shell-and-tube heat exchanger\n"
    "with water on both sides, with a schematic of the tube sheet.",
    "second-calc",
};

}  // namespace

int main(int argc, char** argv)
{
    if (const auto status = common::answerHelpOrVersion(argc, argv, kProgram))
        return *status;
    common::useChineseLocale();  // file dialogs in Chinese under any system locale
    QApplication application(argc, argv);
    const auto arguments = common::readWindowArguments(application.arguments().mid(1), kProgram);
    if (!arguments)
        return 2;
    common::installQtChineseTranslation();  // without it the standard buttons stay English
    const common::WindowGrab grab(arguments->grabPath);
    second::app::ExchangerApp app;
    const int status = app.run();
    return grab.failed() ? 1 : status;
}
