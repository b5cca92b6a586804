#pragma once
// 沿程分布: the latest cooling-pipe calculation along the pipe. A chart of the air,
// inner wall, interface and outer surface temperatures against x (thinned to a few
// thousand points, keeping each column's extremes), under it the table of all kept
// segments (a model over the profile store, no widget per cell), and 导出 CSV.

#include <functional>
#include <memory>

#include <QAbstractTableModel>
#include <QWidget>

#include "tolvane1/profile.h"

class QChart;
class QChartView;
class QLabel;
class QPushButton;
class QTableView;

namespace tolvane1::app {

class ProfileModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;
    void setStore(std::shared_ptr<const ProfileStore> store);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::shared_ptr<const ProfileStore> store_;
};

class ProfileWindow : public QWidget {
    Q_OBJECT
public:
    explicit ProfileWindow(QWidget* parent = nullptr);

    // The profile of the latest cooling-pipe click; nullptr when there is none.
    // totalLoss is the text of that click's 管道的总热损失量 field, set beside the
    // segments' own sum.
    void setProfile(std::shared_ptr<const ProfileStore> store, const QString& totalLoss = {});

    // Points a chart series holds at most.
    static constexpr std::size_t kChartColumns = 500;  // x 4 points a column at most

    // Asks for the CSV file name (empty: the user gave up); a file dialog by
    // default. A name without suffix gets ".csv".
    using FileChooser = std::function<QString()>;
    void setFileChooser(FileChooser chooser) { fileChooser_ = std::move(chooser); }
    // Shows a failure to write the file; a message box by default.
    using MessageSink = std::function<void(const QString& message)>;
    void setMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }
    bool exportCsv(const QString& path);

    QLabel* note() const { return note_; }
    QTableView* table() const { return table_; }
    QChart* chart() const { return chart_; }

private:
    std::shared_ptr<const ProfileStore> store_;
    ProfileModel* model_;
    QLabel* note_;
    QChart* chart_;
    QChartView* chartView_;
    QTableView* table_;
    QPushButton* export_;
    FileChooser fileChooser_;
    MessageSink messageSink_;
};

}  // namespace tolvane1::app
