/*
 * Lists the ranked search points of a calculation and hands the diameters of a chosen design row
 * back to the dialog through a callback. showOutcome rebuilds the table and keeps the numbers
 * behind it in rows_, so applySelected passes on the values themselves and not the text of the
 * cells. design_ links the two: it follows the outcome's mode, and a row can be applied only while
 * it is set. After an applied row, markAsEarlierDesign changes just the note, so the list stays
 * usable for another try.
 */
#include "runners_up_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "second/field_text.h"

namespace second::app {
namespace {

QTableWidgetItem* cell(double value)
{
    auto* item = new QTableWidgetItem(QString::fromStdString(second::writeField(value)));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

RunnersUpWindow::RunnersUpWindow(QWidget* parent, Apply apply) : QDialog(parent), applyTo_(std::move(apply))
{
    setWindowTitle(QStringLiteral("备选方案"));
    setObjectName(QStringLiteral("runnersUpWindow"));
    note_ = new QLabel(this);
    note_->setWordWrap(true);
    table_ = new QTableWidget(this);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->verticalHeader()->setVisible(false);
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 8);
    apply_ = new QPushButton(QStringLiteral("应用所选方案并校核"), this);
    // Push buttons in a QDialog are auto-default, so without this the Enter key could press one of
    // them.
    apply_->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setAutoDefault(false);
    connect(apply_, &QPushButton::clicked, this, &RunnersUpWindow::applySelected);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    // Selecting a rating row leaves the button off, because its values do not start with
    // diameters.
    connect(table_, &QTableWidget::itemSelectionChanged, this,
            [this] { apply_->setEnabled(design_ && !rows_.empty() && !table_->selectedItems().isEmpty()); });
    connect(table_, &QTableWidget::cellDoubleClicked, this, [this] { applySelected(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(apply_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note_);
    layout->addWidget(table_);
    layout->addLayout(buttons);
    resize(640, 420);
}

void RunnersUpWindow::showOutcome(const second::Outcome* outcome)
{
    const bool design = outcome && outcome->mode == second::Mode::Design;
    const bool rating = outcome && outcome->mode == second::Mode::Rating;
    rows_ = outcome ? second::runnersUpValues(*outcome) : std::vector<std::vector<double>>();
    design_ = design;
    table_->clear();
    table_->setRowCount(0);
    // Call it after setColumnCount, since setItem stores nothing outside the table's size. Column
    // 0 takes the rank, so value c lands in column c + 1: six values fill the seven columns of a
    // design.
    auto fillRows = [this] {
        table_->setRowCount(int(rows_.size()));
        for (int r = 0; r < table_->rowCount(); ++r) {
            table_->setItem(r, 0, cell(r + 1));
            const std::vector<double>& values = rows_[std::size_t(r)];
            for (std::size_t c = 0; c < values.size(); ++c)
                table_->setItem(r, int(c) + 1, cell(values[c]));
        }
    };
    if (design) {
        table_->setColumnCount(7);
        table_->setHorizontalHeaderLabels({QStringLiteral("名次"), QStringLiteral("内径 mm"), QStringLiteral("外径 mm"),
                                           QStringLiteral("壁温 ℃"), QStringLiteral("Ucal w/m2k"),
                                           QStringLiteral("Ureq w/m2k"), QStringLiteral("偏差")});
        fillRows();
        note_->setText(
            QStringLiteral("设计搜索中偏差最小的 (内径, 外径) 组合，第 1 行即对话框所示结果。"
                           "应用某一行：把它的内径和外径填入对话框，并按“校核”计算。"));
    } else if (rating) {
        table_->setColumnCount(6);
        table_->setHorizontalHeaderLabels({QStringLiteral("名次"), QStringLiteral("热出口 ℃"), QStringLiteral("壁温 ℃"),
                                           QStringLiteral("Qcal W"), QStringLiteral("Qd W"), QStringLiteral("偏差")});
        fillRows();
        note_->setText(QStringLiteral("校核搜索中偏差最小的热出口温度，第 1 行即对话框所示结果。"));
    } else {
        table_->setColumnCount(0);
        note_->setText(QStringLiteral("还没有计算结果：请先点击“计算”。"));
    }
    // Comes after the branches because it replaces the note they set when the search left no rows.
    if ((design || rating) && table_->rowCount() == 0)
        note_->setText(QStringLiteral("这次计算没有满足壁温校核的搜索点，没有备选方案。"));
    table_->resizeColumnsToContents();
    // The rebuilt table has no selection, so the button waits for a new one.
    apply_->setEnabled(false);
}

void RunnersUpWindow::markAsEarlierDesign(const QString& di, const QString& do_)
{
    // The note speaks of a design list, so it must not replace the one above a rating's rows or an
    // empty table.
    if (!design_)
        return;
    note_->setText(QStringLiteral("上一次设计的备选方案（设计搜索中偏差最小的 (内径, 外径) 组合）。"
                                  "对话框现在显示的是内径 %1 mm、外径 %2 mm 的校核结果，不是本表第 1 行。"
                                  "可再应用另一行：把它的内径和外径填入对话框，并按“校核”计算。")
                       .arg(di, do_));
}

void RunnersUpWindow::applySelected()
{
    const QList<QTableWidgetItem*> selected = table_->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = selected.first()->row();
    // A double click arrives here without passing the button, so its conditions are tested again.
    if (!design_ || row < 0 || std::size_t(row) >= rows_.size())
        return;
    const std::vector<double>& values = rows_[std::size_t(row)];  // di and do first
    // Both numbers are passed by value, so the callback may lead to showOutcome and replace rows_
    // without disturbing them.
    applyTo_(values[0], values[1]);
}

}  // namespace second::app
