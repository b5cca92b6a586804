#include "form1.h"
#include "form1_layout.h"

#include <QApplication>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    tolvane1::form1::installFonts();
    tolvane1::Form1 window;
    window.show();
    return app.exec();
}
