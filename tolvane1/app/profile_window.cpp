/*
 * Shows the stored segments of a pipe calculation as a table, a chart and a note, and writes them
 * out as CSV. One ProfileStore is shared by the window and its table model, and setProfile swaps
 * it in both before it rebuilds the chart and the note. The model turns a cell into text only when
 * the view asks for it, while the chart gets a thinned copy of the points. With no store, or an
 * empty one, setProfile stops after the note, so the later steps can rely on a last row.
 */
#include "profile_window.h"

#include <QChart>
#include <QChartView>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QMessageBox>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <QValueAxis>

#include "chart_thinning.h"
#include "common/file_reason.h"
#include "common/message_box.h"
#include "common/round_trip.h"
#include "common/save_file.h"
#include "pipe_window_layout.h"

namespace tolvane1::app {

// A null store is allowed and leaves zero rows. The swap sits between the two reset calls so that
// views drop their old indexes and ask for the row count again.
void ProfileModel::setStore(std::shared_ptr<const ProfileStore> store)
{
    beginResetModel();
    store_ = std::move(store);
    endResetModel();
}

int ProfileModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() || !store_ ? 0 : int(store_->size());
}

int ProfileModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(kProfileColumns.size());
}

QVariant ProfileModel::data(const QModelIndex& index, int role) const
{
    if (!store_ || !index.isValid())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    return QString::fromStdString(profileCell(store_->at(std::size_t(index.row())), std::size_t(index.column())));
}

QVariant ProfileModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    // Numbers the kept rows from 1. In a thinned store this is not the segment number.
    if (orientation == Qt::Vertical)
        return section + 1;
    return QString::fromStdString(profileHeading(kProfileColumns[std::size_t(section)]));
}

namespace {

// The two totals a user sees, named and set side by side: the field's figure and
// the segments' sum, which are computed differently.
QString totalsNote(double segmentSum, const QString& totalLoss)
{
    // An empty or non-numeric total leaves ok false, and the note then ends after the segments'
    // sum.
    bool ok = false;
    const double Q = totalLoss.toDouble(&ok);
    QString note = QStringLiteral("\n逐段散热累计 Σq = %1 W（沿管道按空气的质量流量逐段累计各段的降温放热）")
                       .arg(QString::number(segmentSum, 'f', 0));
    if (!ok)
        return note + QStringLiteral("。");
    // Q is quoted as the window wrote it, and the parsed number serves only the ratio: a sum of
    // 9500 against "10000" gives 0.950. A Q of zero shows a dash in place of a division.
    note += QStringLiteral("；管道的总热损失量 Q = %1 W（窗口中的数值：进口带入与出口带出的热量之差）；Σq / Q = %2。")
                .arg(totalLoss.trimmed(), Q != 0 ? QString::number(segmentSum / Q, 'f', 3) : QStringLiteral("—"));
    note += QStringLiteral(
        "两者不同，因为 Q 把进、出口的空气都按进口流速计算（密度各取其温度下的值，进出的质量流量并不相等），"
        "而 Σq 按不变的质量流量逐段相加。");
    return note;
}

}  // namespace

ProfileWindow::ProfileWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("profileWindow"));
    setWindowTitle(QStringLiteral("沿程分布 - ") + QString::fromUtf8(kCaption));
    resize(900, 640);

    auto* layout = new QVBoxLayout(this);
    note_ = new QLabel(this);
    note_->setObjectName(QStringLiteral("profileNote"));
    note_->setWordWrap(true);
    layout->addWidget(note_);

    // Made without a parent because the chart view below takes ownership of it.
    chart_ = new QChart();
    chart_->legend()->setAlignment(Qt::AlignBottom);
    chartView_ = new QChartView(chart_, this);
    chartView_->setObjectName(QStringLiteral("profileChart"));
    chartView_->setRenderHint(QPainter::Antialiasing);
    chartView_->setMinimumHeight(300);
    layout->addWidget(chartView_, 3);

    model_ = new ProfileModel(this);
    table_ = new QTableView(this);
    table_->setObjectName(QStringLiteral("profileTable"));
    table_->setModel(model_);
    table_->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    table_->horizontalHeader()->setDefaultSectionSize(110);
    table_->verticalHeader()->setDefaultSectionSize(18);
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    layout->addWidget(table_, 2);

    export_ = new QPushButton(QStringLiteral("导出 CSV"), this);
    export_->setObjectName(QStringLiteral("exportCsv"));
    layout->addWidget(export_, 0, Qt::AlignRight);

    fileChooser_ = [this] {
        return QFileDialog::getSaveFileName(this, QStringLiteral("导出 CSV"), QString(),
                                            QStringLiteral("CSV 文件 (*.csv)"));
    };
    messageSink_ = [this](const QString& message) {
        common::showMessageBox(this, QMessageBox::Critical, windowTitle(), message);
    };
    // The chooser is looked up at the click, so one set later through setFileChooser takes effect.
    // The result of exportCsv can be dropped here, as it reports a failure itself.
    connect(export_, &QPushButton::clicked, this, [this] {
        QString path = fileChooser_ ? fileChooser_() : QString();
        if (path.isEmpty())
            return;
        // "pipe" becomes "pipe.csv", while "pipe.txt" keeps its own suffix.
        if (QFileInfo(path).suffix().isEmpty())
            path += QStringLiteral(".csv");
        exportCsv(path);
    });
    // Puts the window in its empty state. It has to come last, since setProfile touches the note,
    // model, table, chart and export button.
    setProfile(nullptr);
}

// Can be called again for each new result: the old series and axes go first, and the early returns
// leave an empty chart with a note that gives the reason.
void ProfileWindow::setProfile(std::shared_ptr<const ProfileStore> store, const QString& totalLoss)
{
    store_ = std::move(store);
    model_->setStore(store_);
    table_->resizeColumnsToContents();
    chart_->removeAllSeries();
    // removeAxis hands the axis back to us: delete it, or every new result leaks two.
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    export_->setEnabled(store_ && store_->size() > 0);

    if (!store_) {
        note_->setText(QStringLiteral("请先进行进出口温度不同的计算（逐段计算），再查看沿程分布。"));
        return;
    }
    if (store_->size() == 0) {
        note_->setText(QStringLiteral("管道短于一个分段（0.5 m），没有分段。"));
        return;
    }
    QString note = QStringLiteral("共 %1 段（每段 0.5 m）。温度为各段起点的值。").arg(store_->segments());
    if (store_->thinned())
        note += QStringLiteral("分段过多，为限制内存，表中均匀保留每 %1 段中的一段（另加最后一段），共 %2 行。")
                    .arg(store_->stride())
                    .arg(store_->size());
    // qSum is a running sum along the pipe, so the last row holds the total. This relies on the
    // store keeping the last segment even when it is thinned.
    note += totalsNote(store_->at(store_->size() - 1).qSum, totalLoss);
    note_->setText(note);

    auto* xAxis = new QValueAxis;
    xAxis->setTitleText(QStringLiteral("管长 x（m）"));
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText(QStringLiteral("温度（℃）"));
    chart_->addAxis(xAxis, Qt::AlignBottom);
    chart_->addAxis(yAxis, Qt::AlignLeft);
    // Start beyond any real temperature, so the first point sets both bounds.
    double lo = 1e300, hi = -1e300;
    // One buffer serves each line in turn; every entry is overwritten before it is thinned.
    std::vector<ChartPoint> points(store_->size());
    for (const ProfileChartLine& line : kProfileChartLines) {
        for (std::size_t i = 0; i < store_->size(); ++i) {
            const SegmentRow& r = store_->at(i);
            // The temperatures belong to the start of a segment, so the point moves back by one
            // segment length: a row with x = 0.5 is drawn at 0.
            points[i] = {r.x - 0.5, profileValue(r, line.column)};
        }
        const std::vector<ChartPoint> shown = thinForChart(points, kChartColumns);
        QList<QPointF> qpoints;
        qpoints.reserve(qsizetype(shown.size()));
        for (const ChartPoint& p : shown) {
            qpoints.append(QPointF(p.x, p.y));
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
        }
        auto* series = new QLineSeries;
        series->setName(QString::fromUtf8(line.name.data(), qsizetype(line.name.size())));
        series->setColor(QColor(QString::fromUtf8(line.colour.data(), qsizetype(line.colour.size()))));
        series->replace(qpoints);
        // The series must belong to the chart before it can be attached to the chart's axes.
        chart_->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }
    // The last point lies half a metre before the last row's x. A single row would give a range of
    // zero width, hence the minimum of 0.5.
    xAxis->setRange(0, std::max(0.5, store_->at(store_->size() - 1).x - 0.5));
    // Five percent of the span, but at least one degree: 100 to 300 gives 90 to 310, and a
    // constant 20 gives 19 to 21.
    const double pad = std::max(1.0, (hi - lo) * 0.05);
    yAxis->setRange(lo - pad, hi + pad);
    // Round tick values (0, 50, 100 …), the ranges widened to them, written as an
    // engineer writes them: 400, 50, 2.5 (no needless ".0").
    xAxis->applyNiceNumbers();
    yAxis->applyNiceNumbers();
    xAxis->setLabelFormat(QStringLiteral("%.10g"));
    yAxis->setLabelFormat(QStringLiteral("%.10g"));
}

// Writes the rows of the store, not the thinner set of chart points. Returns true only once the
// file is saved; without a profile it returns false and shows no message.
bool ProfileWindow::exportCsv(const QString& path)
{
    if (!store_)
        return false;
    const std::string csv = profileCsv(*store_);
    if (const auto saved = common::saveFile(path, QByteArrayView(csv.data(), qsizetype(csv.size()))); !saved) {
        if (messageSink_)
            messageSink_(QStringLiteral("无法写出“%1”：%2").arg(path, common::fileReason(saved.error().message)));
        return false;
    }
    return true;
}

}  // namespace tolvane1::app
