#pragma once
// ExchangerApp: start-up of second. Maps the dialog's fonts onto the fonts of this
// machine, shows ExchangerDialog modally and ends the program when it closes.

#include <QString>

namespace second::app {

class ExchangerApp {
public:
    // Once a QApplication exists and before any widget does: font substitutions for
    // "宋体" and friends and the 9 pt Song dialog font, the application name and icon.
    static void prepareApplication();

    // Shows the dialog modally, with the case file at `casePath` opened once it is up
    // (none when empty); returns the program's exit status once it has closed.
    int run(const QString& casePath = {});
};

}  // namespace second::app
