/*
 * Finds an insulation thickness by running a sizing on a worker thread, then draws the curve and
 * offers the answer to the owner of the dialog. start() takes a snapshot of the widgets in
 * lastRequest_, checks it and launches the run; a timer polls the run's counters until finish()
 * collects the outcome on the dialog's thread. showResult() then draws either the criterion
 * against its limit or the yearly costs. Display and apply work from lastRequest_ and result_, so
 * edits made during or after a run don't mix with its answer.
 */
#include "sizing_dialog.h"

#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QFormLayout>
#include <QFutureWatcher>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScatterSeries>
#include <QTimer>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QtConcurrent/QtConcurrentRun>

#include "common/round_trip.h"
#include "pipe_window_layout.h"
#include "tolvane1/fields.h"
#include "tolvane1/number_text.h"

namespace tolvane1::app {

// One sizing in flight: the worker thread writes the counts, the dialog reads them.
struct SizingDialog::Run {
    // Set by the dialog and read by the worker through a pointer in SizingControl. It only asks
    // the run to end.
    std::atomic<bool> cancel{false};
    // done and total are stored one after the other, so a reader may see a new count beside an old
    // total. That is enough for a progress bar, and nothing else reads them.
    std::atomic<std::size_t> done{0};
    std::atomic<std::size_t> total{0};
    QFutureWatcher<common::Result<SizingResult, SizingRefusal>> watcher;
};

namespace {

// Passes the length along, because a string_view need not end in a null character.
QString q(std::string_view s) { return QString::fromUtf8(s.data(), int(s.size())); }
QString q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

SizingDialog::SizingDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("sizingDialog"));
    setWindowTitle(QStringLiteral("保温厚度反算 - ") + QString::fromUtf8(kCaption));
    resize(760, 720);

    auto* form = new QFormLayout;
    layer_ = new QComboBox(this);
    layer_->setObjectName(QStringLiteral("sizingLayer"));
    // The caption is for the user; the item data holds the field name, which request() reads back.
    // The criterion list below is built the same way, so captions can change without touching the
    // request.
    for (std::string_view name : {field::txtb2, field::txtb1}) {
        const InputFieldInfo* f = findInputField(name);
        layer_->addItem(q(f->caption) + QStringLiteral("（") + q(name) + QStringLiteral("）"), q(name));
    }
    calculation_ = new QComboBox(this);
    calculation_->setObjectName(QStringLiteral("sizingCalculation"));
    calculation_->addItem(QStringLiteral("进出口温度不同（逐段计算）"), int(CalculationKind::CoolingPipe));
    calculation_->addItem(QStringLiteral("进出口温度相同"), int(CalculationKind::EqualTemperature));
    criterion_ = new QComboBox(this);
    criterion_->setObjectName(QStringLiteral("sizingCriterion"));
    for (std::string_view name : kSizingCriteria) {
        const CriterionInfo f = criterionInfo(name);
        criterion_->addItem(q(f.caption) + QStringLiteral("（") + q(f.unit) + QStringLiteral("） ") + q(name), q(name));
    }
    method_ = new QComboBox(this);
    method_->setObjectName(QStringLiteral("sizingMethod"));
    // The item data tells whether the method is the economic one. methodChanged() and request()
    // read this flag, not the position in the list.
    method_->addItem(QStringLiteral("满足限值的最小厚度"), false);
    method_->addItem(QStringLiteral("经济厚度（年费用最小）"), true);
    limit_ = new QLineEdit(QStringLiteral("50"), this);
    limit_->setObjectName(QStringLiteral("sizingLimit"));
    step_ = new QLineEdit(QStringLiteral("0.001"), this);
    step_->setObjectName(QStringLiteral("sizingStep"));
    max_ = new QLineEdit(QStringLiteral("0.5"), this);
    max_->setObjectName(QStringLiteral("sizingMax"));
    form->addRow(QStringLiteral("反算方法"), method_);
    form->addRow(QStringLiteral("反算的保温层"), layer_);
    form->addRow(QStringLiteral("计算"), calculation_);
    form->addRow(QStringLiteral("判据"), criterion_);
    form->addRow(QStringLiteral("限值（不超过）"), limit_);
    form->addRow(QStringLiteral("厚度步长（m）"), step_);
    form->addRow(QStringLiteral("厚度上限（m）"), max_);

    // The costs, two to a row; 保护层造价 may stay empty (free), and S is given
    // either itself or from i and n.
    auto* costs = new QGroupBox(QStringLiteral("经济厚度的费用（限值可空：空则不限）"), this);
    costs->setObjectName(QStringLiteral("sizingCosts"));
    auto* grid = new QGridLayout(costs);
    // Counts fields across a grid of four columns, label and edit twice. Field 3 lands in row 1,
    // with its label in column 2 and its edit in column 3.
    int k = 0;
    for (std::string_view name : kCostFieldNames) {
        auto* edit = new QLineEdit(costs);
        edit->setObjectName(q(name));
        edit->setToolTip(q(name));
        grid->addWidget(new QLabel(q(costCaption(name)), costs), k / 2, (k % 2) * 2);
        grid->addWidget(edit, k / 2, (k % 2) * 2 + 1);
        // Kept in the order of kCostFieldNames; costs() and setCosts() pair edits and names by
        // index.
        costFields_.push_back(edit);
        connect(edit, &QLineEdit::textChanged, this, [this] {
            // Only edits by the user are reported: setCosts() raises settingCosts_ while it fills
            // the fields. The this-> is needed because the local group box is also called costs.
            if (!settingCosts_ && costsChanged_)
                costsChanged_(this->costs());
        });
        ++k;
    }
    costBox_ = costs;

    start_ = new QPushButton(QStringLiteral("开始反算"), this);
    start_->setObjectName(QStringLiteral("sizingStart"));
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("sizingCancel"));
    cancel_->setEnabled(false);
    apply_ = new QPushButton(QStringLiteral("应用"), this);
    apply_->setObjectName(QStringLiteral("sizingApply"));
    apply_->setEnabled(false);
    // In a dialog an auto-default button is pressed by Enter. Without this, Enter in an edit field
    // could start a sizing.
    for (QPushButton* b : {start_, cancel_, apply_})
        b->setAutoDefault(false);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("sizingProgress"));
    // A range of 0 to 0 would turn the bar into a busy indicator, so the idle bar spans 0 to 1.
    progress_->setRange(0, 1);
    progress_->setValue(0);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(start_);
    buttons->addWidget(cancel_);
    buttons->addWidget(progress_, 1);
    buttons->addWidget(apply_);

    answer_ = new QLabel(QStringLiteral("选择判据与限值后开始反算。主窗口中的其他输入照常使用。"), this);
    answer_->setObjectName(QStringLiteral("sizingAnswer"));
    answer_->setWordWrap(true);
    answer_->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Has no parent here; the chart view takes ownership of it.
    chart_ = new QChart();
    chart_->legend()->setAlignment(Qt::AlignBottom);
    auto* view = new QChartView(chart_, this);
    view->setObjectName(QStringLiteral("sizingChart"));
    view->setRenderHint(QPainter::Antialiasing);
    // Tall enough for the criterion's whole caption along the vertical axis.
    view->setMinimumHeight(360);

    faults_ = new QPlainTextEdit(this);
    faults_->setObjectName(QStringLiteral("sizingFaults"));
    faults_->setReadOnly(true);
    faults_->setMaximumHeight(70);
    faults_->setPlaceholderText(QStringLiteral("计算中途停止的网格点列在这里。"));

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(costBox_);
    layout->addLayout(buttons);
    layout->addWidget(answer_);
    layout->addWidget(view, 1);
    layout->addWidget(faults_);

    poll_ = new QTimer(this);
    // Polling keeps the worker from sending an event for each grid point and limits the bar to
    // about 20 updates a second.
    poll_->setInterval(50);
    connect(poll_, &QTimer::timeout, this, [this] {
        if (run_) {
            // The total is zero until the first point is reported; the minimum of 1 keeps the bar
            // out of its busy mode until then.
            progress_->setRange(0, int(std::max<std::size_t>(1, run_->total.load())));
            progress_->setValue(int(run_->done.load()));
        }
    });
    connect(method_, &QComboBox::currentIndexChanged, this, &SizingDialog::methodChanged);
    // Called once by hand, as the connection reacts only to later changes. The cost box must exist
    // by now.
    methodChanged();
    connect(start_, &QPushButton::clicked, this, &SizingDialog::start);
    connect(cancel_, &QPushButton::clicked, this, &SizingDialog::cancel);
    connect(apply_, &QPushButton::clicked, this, &SizingDialog::applyAnswer);
}

// A run still in flight is told to stop and then waited for, so closing down can block until
// runSizing returns.
SizingDialog::~SizingDialog()
{
    if (run_) {
        run_->cancel = true;
        run_->watcher.waitForFinished();
    }
}

// Gives the texts as typed, without trimming or parsing them.
CostTexts SizingDialog::costs() const
{
    CostTexts c;
    for (std::size_t i = 0; i < costFields_.size(); ++i)
        *costField(c, kCostFieldNames[i]) = costFields_[i]->text().toStdString();
    return c;
}

// Fills the edits without calling costsChanged_, which would otherwise fire once per changed field
// with a half-filled set.
void SizingDialog::setCosts(const CostTexts& costs)
{
    settingCosts_ = true;
    for (std::size_t i = 0; i < costFields_.size(); ++i)
        costFields_[i]->setText(QString::fromStdString(*costField(costs, kCostFieldNames[i])));
    settingCosts_ = false;
}

// Greys the costs when they don't apply. Their texts stay, ready for a switch back to the economic
// method.
void SizingDialog::methodChanged() { costBox_->setEnabled(method_->currentData().toBool()); }

SizingRequest SizingDialog::request() const
{
    SizingRequest r;
    r.calculation = static_cast<CalculationKind>(calculation_->currentData().toInt());
    r.layer = layer_->currentData().toString().toStdString();
    r.criterion = criterion_->currentData().toString().toStdString();
    const auto limit = readDoubleText(limit_->text().toStdString());
    // NaN marks a limit that can't be read as a number; start() looks for it and refuses to run.
    r.limit = limit ? *limit : std::numeric_limits<double>::quiet_NaN();
    // Step and maximum travel as text, and the grid is worked out from them in sizingGrid. Only
    // the limit is parsed here.
    r.step = step_->text().trimmed().toStdString();
    r.max = max_->text().trimmed().toStdString();
    if (method_->currentData().toBool()) {
        // Having costs in the request is what makes it an economic sizing; showResult() chooses
        // its display by this.
        r.economic = costs();
        // Only the economic method may go without a limit. The empty criterion says so, and the 0
        // replaces a possible NaN that would make start() refuse. Text that is not empty but
        // unreadable is still refused.
        if (limit_->text().trimmed().isEmpty()) {
            r.criterion.clear();  // no limit
            r.limit = 0;
        }
    }
    // The other inputs are fetched when the request is built, so each run starts from the current
    // fields of the source.
    if (fieldSource_)
        r.inputs = fieldSource_();
    return r;
}

void SizingDialog::start()
{
    // One run at a time: a call during a run does nothing, since run_ and lastRequest_ belong to
    // the run in flight.
    if (running_)
        return;
    // The former answer is dropped before any check, so a refused request leaves an empty chart
    // and a disabled apply button instead of an old result beside new inputs.
    lastRequest_ = request();
    result_.reset();
    apply_->setEnabled(false);
    faults_->clear();
    chart_->removeAllSeries();
    // removeAxis hands the axis back to us: delete it, or every new result leaks two.
    for (QAbstractAxis* axis : chart_->axes()) {
        chart_->removeAxis(axis);
        delete axis;
    }
    // NaN is the one value that differs from itself, so this catches the unreadable limit from
    // request().
    if (!(lastRequest_.limit == lastRequest_.limit)) {
        answer_->setText(QStringLiteral("限值“%1”不是数值。").arg(limit_->text()));
        return;
    }
    // Built here only to report a bad step or maximum at once, before a thread starts. The worker
    // gets the request, not this grid.
    const auto grid = sizingGrid(lastRequest_);
    if (!grid) {
        answer_->setText(QString::fromStdString(grid.error().message));
        return;
    }
    run_ = std::make_shared<Run>();
    running_ = true;
    start_->setEnabled(false);
    cancel_->setEnabled(true);
    answer_->setText(QStringLiteral("正在反算…"));
    // Connected before setFuture, so that even a run that ends at once is noticed. Each run has
    // its own watcher, hence finish() is called once per run.
    connect(&run_->watcher, &QFutureWatcherBase::finished, this, &SizingDialog::finish);
    // The worker gets copies and a share of the Run, never the dialog itself. The share keeps the
    // cancel flag and the counters alive for as long as the worker uses them.
    const std::shared_ptr<Run> run = run_;
    const SizingRequest request = lastRequest_;
    const unsigned threads = jobs_;
    run_->watcher.setFuture(QtConcurrent::run([run, request, threads] {
        // Called as points are worked out, off the dialog's thread, so it touches only the atomics
        // and no widget.
        SizingControl control{threads, &run->cancel, [run](std::size_t done, std::size_t total, const SizingPoint&) {
                                  run->done = done;
                                  run->total = total;
                              }};
        // The answer needs the grid up to it; beyond it the curve is drawn from fewer
        // points, and the chart says so.
        control.thinAfterAnswer = true;
        return runSizing(request, control);
    }));
    poll_->start();
}

// Returns at once and leaves the buttons as they are. The dialog goes back to idle in finish(),
// once the worker has returned.
void SizingDialog::cancel()
{
    if (run_)
        run_->cancel = true;
}

// Runs on the dialog's thread when the worker is through, whether it completed, was cancelled or
// was refused. Buttons are restored before the outcome is examined, so each path leaves the dialog
// ready for a new start.
void SizingDialog::finish()
{
    poll_->stop();
    // The outcome is copied out first, because the watcher that holds it belongs to the Run
    // released on the next line.
    const auto outcome = run_->watcher.result();
    run_.reset();
    running_ = false;
    start_->setEnabled(true);
    cancel_->setEnabled(false);
    // A refusal brings a message and no points: result_ stays empty and apply stays disabled.
    if (!outcome) {
        answer_->setText(QString::fromStdString(outcome.error().message));
        return;
    }
    // A cancelled run comes this way too, and the points it did finish are still drawn.
    result_ = *outcome;
    showResult();
}

// Expects result_ to be set and the chart to be empty, as start() leaves it. An economic request
// is handed on to showEconomicResult().
void SizingDialog::showResult()
{
    if (lastRequest_.economic) {
        showEconomicResult();
        return;
    }
    const SizingResult& res = *result_;
    const SizingRequest& req = lastRequest_;
    // The last poll may have come before the last point, so the bar is set outright: full for a
    // completed run, empty for a cancelled one.
    progress_->setRange(0, 1);
    progress_->setValue(res.cancelled ? 0 : 1);

    QStringList faults;
    auto* curve = new QLineSeries;
    const CriterionInfo criterion = criterionInfo(req.criterion);
    const CriterionInfo* f = &criterion;
    curve->setName(q(f->caption));
    // Starting from the limit keeps its line within the vertical range, even if every value lies
    // far above or below it.
    double lo = req.limit, hi = req.limit, xmax = 0;
    for (const SizingPoint& p : res.points) {
        const double x = thicknessValue(p);
        // Taken before the fault check, so the axis reaches over grid points that stopped as well.
        xmax = std::max(xmax, x);
        // A stopped point has no value to draw. It is listed with its thickness and message, and
        // the curve runs straight from the point before to the one after.
        if (p.fault) {
            faults << QString::fromStdString(p.thickness + "：" + fullMessage(*p.fault));
            continue;
        }
        curve->append(x, p.value);
        lo = std::min(lo, p.value);
        hi = std::max(hi, p.value);
    }
    faults_->setPlainText(
        faults.isEmpty() ? QString() : QStringLiteral("以下网格点计算中途停止，不参与判断：\n") + faults.join('\n'));
    auto* limit = new QLineSeries;
    limit->setName(QStringLiteral("限值 %1").arg(QString::fromStdString(common::roundTripText(req.limit))));
    limit->setPen(QPen(QColor(0xc0, 0, 0), 1.5, Qt::DashLine));
    limit->append(0, req.limit);
    // A level line needs two different ends; the minimum of 1e-3 provides them when no point lies
    // beyond zero.
    limit->append(std::max(xmax, 1e-3), req.limit);
    auto* xAxis = new QValueAxis;
    // May find nothing, so the uses below fall back to a general title or to the field's own name.
    const InputFieldInfo* layer = findInputField(req.layer);
    xAxis->setTitleText((layer ? q(layer->caption) : QStringLiteral("保温层厚度")) + QStringLiteral("（m）"));
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText(q(f->caption) + QStringLiteral("（") + q(f->unit) + QStringLiteral("）"));
    chart_->addAxis(xAxis, Qt::AlignBottom);
    chart_->addAxis(yAxis, Qt::AlignLeft);
    for (QLineSeries* s : {curve, limit}) {
        // A series can be attached only to axes of the chart it already belongs to, so it is added
        // first.
        chart_->addSeries(s);
        s->attachAxis(xAxis);
        s->attachAxis(yAxis);
    }
    // The answer is an index into points, not a thickness.
    if (res.answer) {
        auto* mark = new QScatterSeries;
        mark->setName(QStringLiteral("答案"));
        mark->setMarkerSize(9);
        mark->append(thicknessValue(res.points[*res.answer]), res.points[*res.answer].value);
        chart_->addSeries(mark);
        mark->attachAxis(xAxis);
        mark->attachAxis(yAxis);
    }
    // Reading the answer here relies on thinnedAfter being set only when there is one: thinning
    // begins behind it.
    chart_->setTitle(res.thinnedAfter ? QStringLiteral("答案之后的曲线每 %1 个网格点取一点（%2 m 起）")
                                            .arg(res.thinnedStride)
                                            .arg(QString::fromStdString(res.points[*res.answer].thickness))
                                      : QString());
    xAxis->setRange(0, std::max(xmax, 1e-3));
    // With a limit of 50 and values from 42 to 92 the margin is 2.5, giving 39.5 to 94.5 before
    // rounding. The tiny minimum keeps a flat curve from producing a range of zero height.
    const double pad = std::max(1e-6, (hi - lo) * 0.05);
    yAxis->setRange(lo - pad, hi + pad);
    // Round tick values (0, 50, 100 …), the range widened to them.
    xAxis->applyNiceNumbers();
    yAxis->applyNiceNumbers();

    // Tested before the answer, so a cancelled run offers none even if one is present. The apply
    // button then stays disabled, as start() left it.
    if (res.cancelled) {
        answer_->setText(QStringLiteral("计算已取消"));
    } else if (res.answer) {
        const SizingPoint& p = res.points[*res.answer];
        // The thickness is shown as the grid's own text, the same text applyAnswer() passes on;
        // only the criterion's value is rounded for display.
        answer_->setText(QStringLiteral("满足判据的最小厚度：%1 = %2 m（%3 = %4 %5）")
                             .arg(layer ? q(layer->caption) : QString::fromStdString(req.layer),
                                  QString::fromStdString(p.thickness), q(f->caption),
                                  QString::fromStdString(formatNumber(p.value, kPattern3)), q(f->unit)));
        apply_->setEnabled(!applyBlocked_);
    } else {
        answer_->setText(QString::fromStdString(noThicknessMessage(req)));
    }
}

// The counterpart of showResult() for yearly costs, with the same demands on result_ and the
// chart. It draws the total, the heat loss and the yearly share of the investment against
// thickness.
void SizingDialog::showEconomicResult()
{
    const SizingResult& res = *result_;
    const SizingRequest& req = lastRequest_;
    progress_->setRange(0, 1);
    progress_->setValue(res.cancelled ? 0 : 1);
    // Without costs in the result the rate counts as 0, which would draw the share as a flat zero
    // line.
    const double rate = res.costs ? res.costs->rate : 0;

    QStringList faults;
    auto* annual = new QLineSeries;
    annual->setName(QStringLiteral("年费用"));
    auto* heat = new QLineSeries;
    heat->setName(QStringLiteral("热损失费用"));
    auto* share = new QLineSeries;
    share->setName(QStringLiteral("投资年分摊（S × 投资）"));
    double hi = 0, xmax = 0;
    for (const SizingPoint& p : res.points) {
        const double x = thicknessValue(p);
        xmax = std::max(xmax, x);
        if (p.fault) {
            faults << QString::fromStdString(p.thickness + "：" + fullMessage(*p.fault));
            continue;
        }
        // A point can lack costs without having a fault. It is skipped silently, though it has
        // already widened the horizontal axis.
        if (!p.costs)
            continue;
        annual->append(x, p.costs->annual);
        heat->append(x, p.costs->heat);
        // Turns a one-off sum into a yearly one to compare it with the heat cost: a rate of 0.12
        // on 5000 gives 600 a year.
        share->append(x, rate * p.costs->investment);
        hi = std::max({hi, p.costs->annual, p.costs->heat, rate * p.costs->investment});
    }
    faults_->setPlainText(
        faults.isEmpty() ? QString() : QStringLiteral("以下网格点计算中途停止，不参与判断：\n") + faults.join('\n'));
    annual->setPen(QPen(QColor(0x24, 0x71, 0xa3), 2.5));
    heat->setPen(QPen(QColor(0xc0, 0x39, 0x2b), 1.5, Qt::DashLine));
    share->setPen(QPen(QColor(0x1e, 0x84, 0x49), 1.5, Qt::DashDotLine));
    auto* xAxis = new QValueAxis;
    const InputFieldInfo* layer = findInputField(req.layer);
    xAxis->setTitleText((layer ? q(layer->caption) : QStringLiteral("保温层厚度")) + QStringLiteral("（m）"));
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText(QStringLiteral("费用（元/a）"));
    chart_->addAxis(xAxis, Qt::AlignBottom);
    chart_->addAxis(yAxis, Qt::AlignLeft);
    for (QLineSeries* s : {annual, heat, share}) {
        chart_->addSeries(s);
        s->attachAxis(xAxis);
        s->attachAxis(yAxis);
    }
    if (res.answer && res.points[*res.answer].costs) {
        auto* mark = new QScatterSeries;
        mark->setName(QStringLiteral("经济厚度"));
        mark->setMarkerSize(11);
        mark->append(thicknessValue(res.points[*res.answer]), res.points[*res.answer].costs->annual);
        chart_->addSeries(mark);
        mark->attachAxis(xAxis);
        mark->attachAxis(yAxis);
    }
    // The title appears only if a limit was given; request() leaves the criterion empty otherwise.
    chart_->setTitle(req.criterion.empty() ? QString()
                                           : QStringLiteral("只计满足 %1 ≤ %2 %3 的网格点")
                                                 .arg(q(criterionInfo(req.criterion).caption),
                                                      QString::fromStdString(common::roundTripText(req.limit)),
                                                      q(criterionInfo(req.criterion).unit)));
    xAxis->setRange(0, std::max(xmax, 1e-3));
    // Costs are shown from zero, with five percent of headroom: a highest cost of 2000 gives 2100
    // before rounding. The minimum matters when no point could be drawn and hi is still 0.
    yAxis->setRange(0, std::max(hi * 1.05, 1e-6));
    xAxis->applyNiceNumbers();
    yAxis->applyNiceNumbers();

    if (res.cancelled) {
        answer_->setText(QStringLiteral("计算已取消"));
    } else if (res.answer) {
        const SizingPoint& p = res.points[*res.answer];
        answer_->setText(QStringLiteral("经济厚度：%1 = %2 m（年费用 %3 元/a，其中热损失费用 %4 元/a；投资 %5 元，"
                                        "年分摊率 S = %6）")
                             .arg(layer ? q(layer->caption) : QString::fromStdString(req.layer),
                                  QString::fromStdString(p.thickness),
                                  QString::fromStdString(formatNumber(p.costs->annual, kPattern2)),
                                  QString::fromStdString(formatNumber(p.costs->heat, kPattern2)),
                                  QString::fromStdString(formatNumber(p.costs->investment, kPattern2)),
                                  QString::fromStdString(common::roundTripText(rate))));
        apply_->setEnabled(!applyBlocked_);
    } else {
        answer_->setText(QString::fromStdString(noThicknessMessage(req)));
    }
}

// Lets the owner forbid applying at any time. Lifting the block enables the button only if a
// completed result with an answer is there; during a run result_ is empty, so the button stays
// off.
void SizingDialog::setApplyBlocked(bool blocked)
{
    applyBlocked_ = blocked;
    apply_->setEnabled(!blocked && result_ && !result_->cancelled && result_->answer);
}

// Checks again instead of relying on the button's state, as applyAction_ may not be set. Layer and
// calculation come from the request that was run, not from the lists, which may have been changed
// since.
void SizingDialog::applyAnswer()
{
    if (applyBlocked_ || !result_ || !result_->answer || !applyAction_)
        return;
    applyAction_(QString::fromStdString(lastRequest_.layer),
                 QString::fromStdString(result_->points[*result_->answer].thickness), lastRequest_.calculation);
}

}  // namespace tolvane1::app
