// second: design and rating of a shell-and-tube heat exchanger, water on both sides.
#include "exchanger_app.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    second_app::ExchangerApp app;
    return app.run();
}
