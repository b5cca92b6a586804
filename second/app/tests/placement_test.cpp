// The dialog opens centred on the screen, frame included.
#include <QTest>

#include "exchanger_app.h"
#include "exchanger_dialog.h"
#include "window_centring.h"

// Constructs the dialog and leaves showing and measuring it to a shared check.
class PlacementTest : public QObject {
    Q_OBJECT
private slots:
    // Qt Test runs this once, after QTEST_MAIN has created the application and before the dialog
    // exists.
    void initTestCase() { second::app::ExchangerApp::prepareApplication(); }

    void opensCentredOnItsScreen()
    {
        second::app::ExchangerDialog dialog;
        common::testing::verifyCentredOnScreen(dialog);
    }
};

QTEST_MAIN(PlacementTest)
#include "placement_test.moc"
