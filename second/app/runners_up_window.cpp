#include "runners_up_window.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "second/field_text.h"

namespace second_app {
namespace {

QTableWidgetItem* cell(double value)
{
    auto* item = new QTableWidgetItem(QString::fromStdString(second::writeField(value)));
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
    return item;
}

}  // namespace

RunnersUpWindow::RunnersUpWindow(QWidget* parent, Apply apply) : QDialog(parent), m_applyTo(std::move(apply))
{
    setWindowTitle(QStringLiteral("备选方案"));
    setObjectName(QStringLiteral("runnersUpWindow"));
    m_note = new QLabel(this);
    m_note->setWordWrap(true);
    m_table = new QTableWidget(this);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(m_table->fontMetrics().height() + 8);
    m_apply = new QPushButton(QStringLiteral("应用所选方案并校核"), this);
    m_apply->setAutoDefault(false);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setAutoDefault(false);
    connect(m_apply, &QPushButton::clicked, this, &RunnersUpWindow::applySelected);
    connect(close, &QPushButton::clicked, this, &QDialog::close);
    connect(m_table, &QTableWidget::itemSelectionChanged, this,
            [this] { m_apply->setEnabled(m_design && !m_rows.empty() && !m_table->selectedItems().isEmpty()); });
    connect(m_table, &QTableWidget::cellDoubleClicked, this, [this] { applySelected(); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_apply);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_note);
    layout->addWidget(m_table);
    layout->addLayout(buttons);
    resize(640, 420);
}

void RunnersUpWindow::showOutcome(const second::Outcome* outcome)
{
    const bool design = outcome && outcome->mode == second::Mode::Design;
    const bool rating = outcome && outcome->mode == second::Mode::Rating;
    m_rows = outcome ? second::runnersUpValues(*outcome) : std::vector<std::vector<double>>();
    m_design = design;
    m_table->clear();
    m_table->setRowCount(0);
    auto fillRows = [this] {
        m_table->setRowCount(int(m_rows.size()));
        for (int r = 0; r < m_table->rowCount(); ++r) {
            m_table->setItem(r, 0, cell(r + 1));
            const std::vector<double>& values = m_rows[std::size_t(r)];
            for (std::size_t c = 0; c < values.size(); ++c)
                m_table->setItem(r, int(c) + 1, cell(values[c]));
        }
    };
    if (design) {
        m_table->setColumnCount(7);
        m_table->setHorizontalHeaderLabels(
            {QStringLiteral("名次"), QStringLiteral("内径 mm"), QStringLiteral("外径 mm"), QStringLiteral("壁温 ℃"),
             QStringLiteral("Ucal w/m2k"), QStringLiteral("Ureq w/m2k"), QStringLiteral("偏差")});
        fillRows();
        m_note->setText(
            QStringLiteral("设计搜索中偏差最小的 (内径, 外径) 组合，第 1 行即对话框所示结果。"
                           "应用某一行：把它的内径和外径填入对话框，并按“校核”计算。"));
    } else if (rating) {
        m_table->setColumnCount(6);
        m_table->setHorizontalHeaderLabels({QStringLiteral("名次"), QStringLiteral("热出口 ℃"),
                                            QStringLiteral("壁温 ℃"), QStringLiteral("Qcal W"), QStringLiteral("Qd W"),
                                            QStringLiteral("偏差")});
        fillRows();
        m_note->setText(QStringLiteral("校核搜索中偏差最小的热出口温度，第 1 行即对话框所示结果。"));
    } else {
        m_table->setColumnCount(0);
        m_note->setText(QStringLiteral("还没有计算结果：请先点击“计算”。"));
    }
    if ((design || rating) && m_table->rowCount() == 0)
        m_note->setText(QStringLiteral("这次计算没有满足壁温校核的搜索点，没有备选方案。"));
    m_table->resizeColumnsToContents();
    m_apply->setEnabled(false);
}

void RunnersUpWindow::applySelected()
{
    const QList<QTableWidgetItem*> selected = m_table->selectedItems();
    if (selected.isEmpty())
        return;
    const int row = selected.first()->row();
    if (!m_design || row < 0 || std::size_t(row) >= m_rows.size())
        return;
    const std::vector<double>& values = m_rows[std::size_t(row)];  // di and do first
    m_applyTo(values[0], values[1]);
}

}  // namespace second_app
