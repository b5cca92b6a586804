#pragma once

#include "tolvane1/calculation.h"

#include <QHash>
#include <QString>
#include <QWidget>

#include <chrono>
#include <functional>

class QComboBox;
class QLineEdit;

namespace tolvane1 {

// Form1: the program's one window.
//
// How data flows: a click on a calculation button reads the nine input fields
// and the two list texts into InputTexts, hands them to one calculation of the
// core, applies the returned field writes in their order (field name -> the edit
// field of that objectName) and passes the fault message, if any, to the message
// sink. The window keeps no state between clicks and computes nothing itself.
// The controls and their look come from the layout table (form1_layout.h).
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);

    // Shows a fault message. The default opens a message box titled with the
    // window caption; tests put a recorder here.
    using MessageSink = std::function<void(const QString& title, const QString& message)>;
    MessageSink messageSink;

    // The two calculations the buttons run; the core's by default.
    std::function<Outcome(const InputTexts&)> equalTemperature = [](const InputTexts& in) {
        return runEqualTemperature(in);
    };
    std::function<Outcome(const InputTexts&, const ProgressFn&)> coolingPipe =
        [](const InputTexts& in, const ProgressFn& progress) { return runCoolingPipe(in, progress); };

    // A cooling calculation still running after this long shows a progress
    // dialog with a Cancel button.
    std::chrono::milliseconds progressDelay{500};

    // The texts a calculation reads, as the widgets hold them now.
    InputTexts inputTexts() const;

public slots:
    void calculateEqualTemperature();  // cmdCommand3
    void calculateCoolingPipe();       // cmdCommand1

private:
    void buildControls();
    void applyOutcome(const Outcome& outcome);

    QHash<QString, QLineEdit*> fields_;
    QComboBox* innerMaterial_ = nullptr;  // Combo1
    QComboBox* outerMaterial_ = nullptr;  // Combo2
};

}  // namespace tolvane1
