#pragma once
// 备选方案: the ten best points of the last search, best first, in a table. In
// design mode a row can be applied: the dialog types its diameters into 1020 and
// 1021 and runs a rating click on them.

#include <functional>

#include <QDialog>

#include "second/outcome.h"

class QPushButton;
class QTableWidget;
class QLabel;

namespace second::app {

class RunnersUpWindow : public QDialog {
    Q_OBJECT
public:
    using Apply = std::function<void(double di, double do_)>;

    RunnersUpWindow(QWidget* parent, Apply apply);

    // Shows the runners-up of this click (or says that there are none).
    void showOutcome(const second::Outcome* outcome);

    // After a row was applied: the list stays, to try another row, but it is the
    // earlier design's, no longer what the dialog shows (a rating of the row's
    // diameters `di` and `do_`, as the fields hold them).
    void markAsEarlierDesign(const QString& di, const QString& do_);

    QTableWidget* table() const { return table_; }
    QLabel* note() const { return note_; }
    QPushButton* applyButton() const { return apply_; }

private:
    void applySelected();

    Apply applyTo_;
    QLabel* note_ = nullptr;
    QTableWidget* table_ = nullptr;
    QPushButton* apply_ = nullptr;
    std::vector<std::vector<double>> rows_;  // the values shown, per row
    bool design_ = false;                    // rows of the design search, which can be applied
};

}  // namespace second::app
