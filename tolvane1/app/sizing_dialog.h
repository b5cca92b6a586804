#pragma once
// 保温厚度反算: the thinnest insulation layer that keeps a result within a limit, or
// the economic thickness (least annual cost; a limit, when given, only thickens it).
// The grid runs on every core off the user-interface thread; a timer shows its
// progress, Cancel stops it. The chart draws the criterion against the thickness
// with the limit, or the annual cost and its two parts with the optimum; 应用 types
// the answer into the layer's field and runs the calculation in the main window.

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include <QDialog>

#include "tolvane1/sizing.h"

class QChart;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tolvane1::app {

class SizingDialog : public QDialog {
    Q_OBJECT
public:
    explicit SizingDialog(QWidget* parent = nullptr);
    ~SizingDialog() override;

    // Where the request's inputs come from (the main window's fields now), and what
    // 应用 does with an answer.
    using FieldSource = std::function<FieldTexts()>;
    using ApplyAction = std::function<void(const QString& layer, const QString& thickness, CalculationKind)>;
    void setFieldSource(FieldSource source) { fieldSource_ = std::move(source); }
    void setApplyAction(ApplyAction apply) { applyAction_ = std::move(apply); }

    // The cost inputs of the economic thickness, as the case file keeps them; the
    // callback hears each edit.
    CostTexts costs() const;
    void setCosts(const CostTexts& costs);
    void setCostsChanged(std::function<void(const CostTexts&)> changed) { costsChanged_ = std::move(changed); }

    // The request the controls describe (inputs from the main window).
    SizingRequest request() const;

    bool running() const { return running_; }
    const std::optional<SizingResult>& result() const { return result_; }
    const SizingRequest& lastRequest() const { return lastRequest_; }

    QLabel* answerLabel() const { return answer_; }
    QPushButton* applyButton() const { return apply_; }
    QChart* chart() const { return chart_; }

    // While the main window calculates, 应用 is disabled: a thickness typed in then
    // would sit beside results of the old one.
    void setApplyBlocked(bool blocked);

public slots:
    void start();
    void cancel();
    void applyAnswer();

private:
    void finish();
    void showResult();
    void showEconomicResult();
    void methodChanged();

    struct Run;
    std::shared_ptr<Run> run_;
    bool running_ = false;
    FieldSource fieldSource_;
    ApplyAction applyAction_;
    std::function<void(const CostTexts&)> costsChanged_;
    bool settingCosts_ = false;
    unsigned jobs_ = 0;  // threads; 0 for every core
    bool applyBlocked_ = false;
    SizingRequest lastRequest_;
    std::optional<SizingResult> result_;

    QComboBox* method_;
    QWidget* costBox_;
    std::vector<QLineEdit*> costFields_;  // in the order of kCostFieldNames
    QComboBox* layer_;
    QComboBox* calculation_;
    QComboBox* criterion_;
    QLineEdit* limit_;
    QLineEdit* step_;
    QLineEdit* max_;
    QPushButton* start_;
    QPushButton* cancel_;
    QPushButton* apply_;
    QProgressBar* progress_;
    QLabel* answer_;
    QPlainTextEdit* faults_;
    QChart* chart_;
    QTimer* poll_;
};

}  // namespace tolvane1::app
