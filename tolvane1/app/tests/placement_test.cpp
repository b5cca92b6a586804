// The main window opens centred on the screen, frame included, once its menu bar
// and client area have given it its final size.
#include <QTest>

#include "pipe_window.h"
#include "pipe_window_layout.h"
#include "window_centring.h"

class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { tolvane1::app::installFonts(); }

    void opensCentredOnItsScreen()
    {
        tolvane1::app::PipeWindow window;
        common::testing::verifyCentredOnScreen(window);
    }
};

QTEST_MAIN(PlacementTest)
#include "placement_test.moc"
