#pragma once
// The check that a program's main window opens in the middle of its screen, for
// the QtTest window tests of both programs. They run on an offscreen screen of a
// known size (see screen-office.json beside this file), at scale factor 1 and 2.

#include <QScreen>
#include <QTest>
#include <QWidget>

namespace common::testing {

inline void verifyCentredOnScreen(QWidget& window)
{
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QScreen* screen = window.screen();
    QVERIFY(screen);
    const QRect area = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    // A window that fits must not be pushed into a corner: the screens of these
    // tests are larger than either window.
    QVERIFY2(area.contains(frame), "the window's frame lies partly off the screen");
    const double dx = (frame.x() + frame.width() / 2.0) - (area.x() + area.width() / 2.0);
    const double dy = (frame.y() + frame.height() / 2.0) - (area.y() + area.height() / 2.0);
    QVERIFY2(std::abs(dx) <= 1.0 && std::abs(dy) <= 1.0,
             qPrintable(QStringLiteral("frame %1,%2 %3x%4 on screen area %5x%6")
                            .arg(frame.x())
                            .arg(frame.y())
                            .arg(frame.width())
                            .arg(frame.height())
                            .arg(area.width())
                            .arg(area.height())));
}

}  // namespace common::testing
