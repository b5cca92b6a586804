// PipeWindow: its controls and menu, the two calculations, their results and the
// look of the result fields. Case files, the record and the title are in
// pipe_window_files.cpp.
#include "pipe_window.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFrame>
#include <QFutureWatcher>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QProgressDialog>
#include <QTimer>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include "caption_widgets.h"
#include "common/examples.h"
#include "common/message_box.h"
#include "common/version.h"
#include "common/window_placement.h"
#include "pipe_window_layout.h"
#include "profile_window.h"
#include "sizing_dialog.h"
#include "tolvane1/fields.h"

namespace tolvane1::app {

namespace {

// Each of the four numbers goes through px on its own: the width is converted as a width, not
// taken as the difference of two converted edges.
QRect pixelRect(const ControlSpec& entry) { return {px(entry.left), px(entry.top), px(entry.width), px(entry.height)}; }

QFont fontOf(const FontSpec& entry)
{
    QFont font(QString::fromUtf8(entry.family));
    font.setPointSizeF(entry.points);
    font.setBold(entry.bold);
    return font;
}

// The calculation side holds its texts as UTF-8 std::string. QString::fromStdString reads UTF-8
// too, so Chinese list texts survive the trip out and back.
std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// What the worker thread of a cooling calculation reports, and the Cancel that the
// window hands back to it.
struct CoolingShared {
    // The worker writes both counts from the progress hook, and poll() reads them on the window's
    // thread, hence the atomics. The hook stores done before total, so a poll that sees a nonzero
    // total also finds a done count already reported.
    std::atomic<long long> done{0};
    std::atomic<long long> total{0};
    // Goes from false to true once and is not reset; each calculation gets a fresh CoolingShared,
    // so a cancel can't leak into the next run.
    std::atomic<bool> cancel{false};
};

// The progress dialog of a long cooling calculation: opened once the calculation
// has outlasted the delay and knows its number of segments, refreshed from the
// shared counts by a timer.
class CoolingProgress {
public:
    CoolingProgress(QWidget* window, std::chrono::milliseconds delay, CoolingShared& shared)
        : window_(window), delay_(delay), shared_(shared)
    {
        // The delay counts from construction, which comes right after the worker is launched, not
        // from the first poll.
        clock_.start();
    }

    // Runs on the window's thread at each tick of the timer in calculateCoolingPipe. Until the
    // dialog is due, a tick only checks the clock and the total.
    void poll()
    {
        if (!dialog_) {
            // Opened once the delay has passed and the calculation has counted its
            // segments, so that the label never says "共 0 段".
            if (clock_.elapsed() < delay_.count() || shared_.total.load() == 0)
                return;
            open();
        }
        const long long done = shared_.done.load();
        const long long total = shared_.total.load();
        dialog_->setLabelText(QStringLiteral("正在逐段计算管道散热：已完成 %1 段，共 %2 段").arg(done).arg(total));
        // Multiplied before dividing, in long long: 250 of 400 segments gives 250 * 1000 / 400 =
        // 625 of 1000 steps. Dividing first would give 0 until the very end.
        dialog_->setValue(total > 0 ? int(done * kSteps / total) : 0);
        // Cancelling only raises the flag. The worker learns of it at its next progress report,
        // and calculateCoolingPipe goes on waiting until the worker has returned.
        if (dialog_->wasCanceled())
            shared_.cancel = true;
    }

private:
    static constexpr int kSteps = 1000;  // bar resolution; the label gives the counts

    void open()
    {
        dialog_ = std::make_unique<QProgressDialog>(window_);
        dialog_->setObjectName(QStringLiteral("coolingProgress"));
        dialog_->setWindowTitle(QString::fromUtf8(kCaption));
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setCancelButtonText(QStringLiteral("取消"));
        dialog_->setRange(0, kSteps);
        // The delay has already been waited out in poll(), so the dialog must not add Qt's own
        // waiting time to it.
        dialog_->setMinimumDuration(0);
        // With reset and close switched off, a full bar neither clears the dialog nor hides it. It
        // stays until CoolingProgress is destroyed, after the worker has finished.
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        dialog_->show();
    }

    QWidget* window_;
    std::chrono::milliseconds delay_;
    CoolingShared& shared_;
    QElapsedTimer clock_;
    // Null until the dialog is due, so a short calculation never creates one. Destroying this
    // object takes the dialog off the screen.
    std::unique_ptr<QProgressDialog> dialog_;
};

// Lists the events that eventFilter swallows during a cooling calculation. Paint, timer and other
// events are left out so that the window keeps redrawing. Close is in the list because
// calculateCoolingPipe is still waiting on the stack and uses the window when it resumes.
bool isUserInput(QEvent::Type type)
{
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::Close: return true;
    default: return false;
    }
}

}  // namespace

// The calculations, the message sink and the dialogs are members set here, so the setters can swap
// some of them before a click. The controls are built before the menu and the title, and centring
// comes last because it needs the final size.
PipeWindow::PipeWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      messageSink_(defaultMessageSink(this)),
      fileChooser_(defaultFileChooser(this)),
      askUnsaved_(
          [this](const QString& what) { return common::askUnsavedChanges(this, QString::fromUtf8(kCaption), what); }),
      examplesFolder_(common::examplesFolder()),
      equalTemperature_([](const FieldTexts& in, CalculationDetails* details) {
          // Neither a progress hook nor a segment hook is passed: this calculation runs on the
          // window's thread until it returns, so it can't be cancelled and leaves no profile.
          return runFields(CalculationKind::EqualTemperature, in, RequestOptions{{}, {}, nullptr, details});
      }),
      coolingPipe_([](const FieldTexts& in, const RequestOptions& options) {
          return runFields(CalculationKind::CoolingPipe, in, options);
      })
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kCaption));

    // The menu bar on top, the client area below it exactly as laid out.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // Ties the window to the size of the menu bar plus the fixed client area, so the user can't
    // resize it and the absolute positions inside stay valid.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    menuBar_ = new QMenuBar(this);
    menuBar_->setObjectName(QStringLiteral("menuBar"));
    layout->setMenuBar(menuBar_);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("clientArea"));
    client_->setFixedSize(px(kClientWidthTwips), px(kClientHeightTwips));
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgb(kBackgroundRgb));
    setPalette(background);
    setAutoFillBackground(true);
    client_->setAutoFillBackground(true);
    layout->addWidget(client_);

    buildControls();
    buildMenu();

    updateTitle();

    common::centreOnScreen(*this);  // once the menu bar and the client area give the final size
}

PipeWindow::MessageSink PipeWindow::defaultMessageSink(QWidget* parent)
{
    // The sink receives only text, so a cancel is told from a fault by comparing the whole message
    // with the core's cancel message; any difference gives the critical icon. The lambda keeps the
    // bare parent pointer and must not be called after that window is gone.
    return [parent](const QString& title, const QString& message) {
        const bool cancelled = message == QString::fromStdString(faultMessage(FaultKind::Cancelled));
        common::showMessageBox(parent, cancelled ? QMessageBox::Information : QMessageBox::Critical, title, message);
    };
}

void PipeWindow::setMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }

void PipeWindow::setEqualTemperatureCalculation(EqualTemperatureCalculation calculation)
{
    equalTemperature_ = std::move(calculation);
}

// The function is called on a worker thread, so a replacement must not touch widgets. Each click
// copies it at the start; a replacement set during a run takes effect at the next click.
void PipeWindow::setCoolingPipeCalculation(CoolingPipeCalculation calculation)
{
    coolingPipe_ = std::move(calculation);
}

void PipeWindow::setProgressDelay(std::chrono::milliseconds delay) { progressDelay_ = delay; }

// Works in a fixed order: controls, lines, list items, tab order, then signals. The signals come
// last so that filling the lists doesn't call inputEdited, which may read both combo boxes through
// pointers that are set only after the lists are filled.
void PipeWindow::buildControls()
{
    const QColor highlight = QApplication::palette().color(QPalette::Highlight);
    const QColor windowColour = QColor::fromRgb(kBackgroundRgb);
    auto textColour = [&](TextColour colour, const QWidget* w) {
        switch (colour) {
        case TextColour::Highlight: return highlight;
        case TextColour::ActiveTitle: return QColor::fromRgb(kActiveTitleRgb);
        case TextColour::Default: break;
        }
        return w->palette().color(QPalette::WindowText);
    };

    // Being a map, it yields the controls in ascending TabIndex whatever their order in the table:
    // 7, 2, 5 are chained as 2, 5, 7. The numbers must be unique, since a repeated one replaces
    // the earlier control in the chain.
    std::map<int, QWidget*> focusOrder;  // TabIndex -> control that takes the focus
    for (const ControlSpec& entry : controls()) {
        const QString name = QString::fromUtf8(entry.name);
        const QString caption = QString::fromUtf8(entry.caption);
        QWidget* widget = nullptr;
        QWidget* const parent = client_;
        switch (entry.kind) {
        case Kind::Label:
        case Kind::StackedLabel: {
            QLabel* label = entry.kind == Kind::Label ? new QLabel(parent) : new StackedLabel(parent);
            // Plain text keeps the leading blanks that push a caption onto its
            // second line; rich text would collapse them.
            label->setTextFormat(Qt::PlainText);
            label->setWordWrap(true);
            label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
            label->setText(caption);
            label->setAutoFillBackground(true);
            QPalette pal = label->palette();
            pal.setColor(QPalette::Window, windowColour);
            pal.setColor(QPalette::WindowText, textColour(entry.colour, label));
            label->setPalette(pal);
            widget = label;
            break;
        }
        case Kind::Field: {
            auto* field = new QLineEdit(parent);
            if (entry.background == FieldBackground::White) {
                QPalette pal = field->palette();
                pal.setColor(QPalette::Base, QColor::fromRgb(kFieldWhiteRgb));
                field->setPalette(pal);
            }
            fields_.insert(name, field);
            // Saved after the white background is set, since markResult rebuilds a field's look
            // from this copy. The map's keys also serve applyOutcome as the list of result fields.
            if (findResultField(entry.name))
                resultPalettes_.insert(name, field->palette());
            focusOrder[entry.tabIndex] = field;
            widget = field;
            break;
        }
        case Kind::List: {
            auto* list = new QComboBox(parent);
            list->setEditable(true);
            // A typed text is what the calculation reads: it is neither added to
            // the list nor completed from it.
            list->setInsertPolicy(QComboBox::NoInsert);
            list->setCompleter(nullptr);
            focusOrder[entry.tabIndex] = list;
            widget = list;
            break;
        }
        case Kind::Button: {
            auto* button = new WrappingButton(caption, parent);
            button->setAutoDefault(false);
            button->setDefault(false);
            focusOrder[entry.tabIndex] = button;
            widget = button;
            break;
        }
        }
        // The name is more than a label: findChild looks controls up by it below, and applyOutcome
        // and markResult match it against the keys of fields_ and resultPalettes_.
        widget->setObjectName(name);
        // An entry without a font family keeps the font inherited from its parent.
        if (entry.font.family)
            widget->setFont(fontOf(entry.font));
        widget->setGeometry(pixelRect(entry));
    }

    for (const LineSpec& entry : lines()) {
        auto* line = new QFrame(client_);
        line->setObjectName(QString::fromUtf8(entry.name));
        line->setFrameShape(QFrame::NoFrame);
        line->setAutoFillBackground(true);
        QPalette pal = line->palette();
        pal.setColor(QPalette::Window, highlight);
        line->setPalette(pal);
        // The pen is kLineWidthPx wide, centred on the line and square at its ends.
        const int half = kLineWidthPx / 2;
        const QPoint a(px(entry.x1), px(entry.y1));
        const QPoint b(px(entry.x2), px(entry.y2));
        // Taking min and max lets a line be given from either end. QRect built from two points
        // includes both corners: with a pen of 3, half is 1, and a line from (10,20) to (110,20)
        // covers (9,19) to (111,21), 3 pixels high. A slanted line would become a filled box, so
        // the table must hold only horizontal and vertical ones.
        line->setGeometry(QRect(QPoint(std::min(a.x(), b.x()) - half, std::min(a.y(), b.y()) - half),
                                QPoint(std::max(a.x(), b.x()) + half, std::max(a.y(), b.y()) + half)));
        line->setFocusPolicy(Qt::NoFocus);
        line->lower();  // behind the controls, as the form's own graphics are
    }

    for (const ListItems& entry : listItems()) {
        auto* list = findChild<QComboBox*>(QString::fromUtf8(entry.list));
        for (const char* item : entry.items)
            list->addItem(QString::fromUtf8(item));
        // Adding the first item to an empty combo box selects it, so the selection and the text
        // are cleared again to start with no material chosen.
        list->setCurrentIndex(-1);
        list->clearEditText();
    }
    // The layout table must contain combo boxes with these two names: fieldTexts and setFieldTexts
    // use the pointers without a null check.
    innerMaterial_ = findChild<QComboBox*>(QStringLiteral("Combo1"));
    outerMaterial_ = findChild<QComboBox*>(QStringLiteral("Combo2"));

    QWidget* previous = nullptr;
    // setTabOrder links two widgets at a time, so each control is tied to the one before it, and
    // the first has nothing to be tied to.
    for (const auto& [tabIndex, widget] : focusOrder) {
        widget->setFocusPolicy(Qt::StrongFocus);
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }

    auto* cooling = findChild<QPushButton*>(QStringLiteral("cmdCommand1"));
    auto* equal = findChild<QPushButton*>(QStringLiteral("cmdCommand3"));
    auto* exit = findChild<QPushButton*>(QStringLiteral("cmdCommand4"));
    connect(cooling, &QPushButton::clicked, this, &PipeWindow::calculateCoolingPipe);
    connect(equal, &QPushButton::clicked, this, &PipeWindow::calculateEqualTemperature);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    // Enter on a focused button presses it, as Space does.
    for (QPushButton* button : {cooling, equal, exit})
        button->installEventFilter(this);
    // The title marks inputs changed since the case was opened or saved; the
    // results of the latest click turn grey once an input differs from what it read.
    for (const InputFieldInfo& f : kInputFields) {
        // The name is passed with its length, so it need not end in a zero byte. A name with no
        // line edit behind it is skipped.
        const QString name = QString::fromUtf8(f.name.data(), int(f.name.size()));
        if (QLineEdit* field = fields_.value(name))
            connect(field, &QLineEdit::textChanged, this, &PipeWindow::inputEdited);
    }
    for (QComboBox* list : {innerMaterial_, outerMaterial_})
        connect(list, &QComboBox::editTextChanged, this, &PipeWindow::inputEdited);
    cooling->setFocus();
}

PipeWindow::~PipeWindow() = default;

void PipeWindow::buildMenu()
{
    QMenu* file = menuBar_->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("menuFile"));
    // Connects the slot with this window as receiver and sets the object name by which the action
    // can be found. Without a key argument the action gets an empty sequence, that is, no
    // shortcut.
    auto add = [this](QMenu* menu, const char* name, const QString& text, auto slot, QKeySequence keys = {}) {
        QAction* action = menu->addAction(text, this, slot);
        action->setObjectName(QString::fromUtf8(name));
        action->setShortcut(keys);
        return action;
    };
    add(file, "actionOpenCase", QStringLiteral("打开算例(&O)…"), &PipeWindow::openCaseFromMenu, QKeySequence::Open);
    add(file, "actionOpenExample", QStringLiteral("打开示例(&M)…"), &PipeWindow::openExampleFromMenu);
    add(file, "actionSaveCase", QStringLiteral("保存算例(&S)"), &PipeWindow::saveCase, QKeySequence::Save);
    add(file, "actionSaveCaseAs", QStringLiteral("另存为(&A)…"), &PipeWindow::saveCaseAsFromMenu);
    file->addSeparator();
    add(file, "actionExportRecord", QStringLiteral("导出计算书(&E)…"), &PipeWindow::exportRecordFromMenu);
    add(file, "actionRecordFields", QStringLiteral("工程信息(&I)…"), &PipeWindow::editRecordFields);
    file->addSeparator();
    // Calls the same close() as the cmdCommand4 button, so both ways out pass through the same
    // close handling.
    add(file, "actionExit", QStringLiteral("退出(&X)"), &QWidget::close);

    QMenu* tools = menuBar_->addMenu(QStringLiteral("工具(&T)"));
    tools->setObjectName(QStringLiteral("menuTools"));
    add(tools, "actionProfile", QStringLiteral("沿程分布(&P)"), &PipeWindow::showProfile);
    add(tools, "actionSizing", QStringLiteral("保温厚度反算(&S)…"), &PipeWindow::showSizing);

    QMenu* help = menuBar_->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("menuHelp"));
    add(help, "actionAbout", QStringLiteral("关于(&A)"), &PipeWindow::showAbout);
}

// Takes a snapshot of the raw texts; nothing is parsed or checked here. Each entry of kInputFields
// carries a member pointer that tells which text of the struct its edit field fills. An entry
// without an edit field leaves its text as it was initialised.
FieldTexts PipeWindow::fieldTexts() const
{
    FieldTexts in;
    for (const InputFieldInfo& f : kInputFields) {
        const QString name = QString::fromUtf8(f.name.data(), int(f.name.size()));
        if (const QLineEdit* field = fields_.value(name))
            in.*(f.text) = utf8(field->text());
    }
    in.Combo1 = utf8(innerMaterial_->currentText());
    in.Combo2 = utf8(outerMaterial_->currentText());
    return in;
}

// Mirrors fieldTexts. Every text that really changes fires inputEdited, so the title and the grey
// marks are also updated for half-filled states along the way; the last change settles them.
void PipeWindow::setFieldTexts(const FieldTexts& in)
{
    for (const InputFieldInfo& f : kInputFields) {
        const QString name = QString::fromUtf8(f.name.data(), int(f.name.size()));
        if (QLineEdit* field = fields_.value(name))
            field->setText(QString::fromStdString(in.*(f.text)));
    }
    innerMaterial_->setEditText(QString::fromStdString(in.Combo1));
    outerMaterial_->setEditText(QString::fromStdString(in.Combo2));
}

// Compares texts, not values: "1" changed to "1.0" counts as a change. Before the first click
// there is nothing to differ from, so the answer is false.
bool PipeWindow::inputsChangedSinceClick() const
{
    if (!last_)
        return false;
    const FieldTexts now = fieldTexts();
    for (const InputFieldInfo& f : kInputFields)
        if (now.*(f.text) != last_->inputs.*(f.text))
            return true;
    return false;
}

// The title is updated even before the first click. After that, only fields the latest click wrote
// are re-marked; those left from an earlier click keep the note applyOutcome gave them. If a click
// read 100, typing 1005 greys its results and going back to 100 restores them.
void PipeWindow::inputEdited()
{
    updateTitle();
    if (!last_)
        return;
    const bool same = !inputsChangedSinceClick();
    // Typed back to what the click read, its results hold again.
    for (const QString& name : std::as_const(lastWritten_))
        if (QLineEdit* field = fields_.value(name); field && !field->text().isEmpty())
            markResult(field, same ? QString() : outdatedNote());
}

void PipeWindow::markResult(QLineEdit* field, const QString& note)
{
    // Starts from the saved palette rather than the current one, so an earlier grey doesn't stick.
    // An empty note thus restores the normal look and clears the tooltip.
    QPalette pal = resultPalettes_.value(field->objectName(), field->palette());
    if (!note.isEmpty())
        pal.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
    field->setPalette(pal);
    field->setToolTip(note);
}

void PipeWindow::showMessage(const QString& message)
{
    if (messageSink_)
        messageSink_(QString::fromUtf8(kCaption), message);
}

// Null before the first click and also after an equal-temperature run, which creates no store.
std::shared_ptr<const ProfileStore> PipeWindow::profile() const { return last_ ? last_->profile : nullptr; }

ProfileWindow* PipeWindow::profileWindow()
{
    // Created on first use and owned by this window as its Qt parent. Code that only wants to know
    // whether it is open tests the member instead, so as not to create it.
    if (!profileWindow_)
        profileWindow_ = new ProfileWindow(this);
    return profileWindow_;
}

SizingDialog* PipeWindow::sizingDialog()
{
    if (!sizingDialog_) {
        sizingDialog_ = new SizingDialog(this);
        // The dialog calls back for the inputs as they stand at that moment, so edits made in the
        // window while it is open are seen.
        sizingDialog_->setFieldSource([this] { return fieldTexts(); });
        sizingDialog_->setCosts(costs_);
        sizingDialog_->setCostsChanged([this](const CostTexts& costs) {
            costs_ = costs;
            updateTitle();
        });
        sizingDialog_->setApplyAction(
            [this](const QString& layer, const QString& thickness, CalculationKind calculation) {
                // The thickness must be in the field before the calculation starts, since that
                // reads its inputs from the widgets. Setting it also greys the old results for a
                // moment through inputEdited.
                if (QLineEdit* field = fields_.value(layer))
                    field->setText(thickness);
                if (calculation == CalculationKind::CoolingPipe)
                    calculateCoolingPipe();
                else
                    calculateEqualTemperature();
                // Both calculations return only when finished, so last_ now describes the run just
                // made with the applied thickness. Request and result are copied, so later
                // searches in the dialog don't alter this run. An ordinary click replaces last_
                // and with it drops the sizing data.
                if (last_ && sizingDialog_->result()) {
                    last_->sizingRequest = std::make_shared<SizingRequest>(sizingDialog_->lastRequest());
                    last_->sizingResult = std::make_shared<SizingResult>(*sizingDialog_->result());
                }
            });
    }
    return sizingDialog_;
}

void PipeWindow::showProfile()
{
    if (busy_)
        return;  // a shortcut during a calculation
    ProfileWindow* w = profileWindow();
    QString totalLoss;
    // Taken from the writes of the latest run, not from the field on screen, which may still show
    // an earlier click's text. It stays empty if the run wrote no total.
    if (last_)
        for (const FieldWrite& write : last_->outcome.writes)
            if (write.field == field::txtQ1)
                totalLoss = QString::fromStdString(write.text);
    w->setProfile(last_ ? last_->profile : nullptr, totalLoss);
    // Opened the first time over this window; after that where the user left it.
    if (!profilePlaced_) {
        common::centreOnParent(*w, *this);
        profilePlaced_ = true;
    }
    w->show();
    w->raise();
    w->activateWindow();
}

void PipeWindow::showSizing()
{
    if (busy_)
        return;  // a shortcut during a calculation
    SizingDialog* d = sizingDialog();
    d->show();
    d->raise();
    d->activateWindow();
}

void PipeWindow::showAbout()
{
    // Shown directly and not through messageSink_, which carries the messages of showMessage. The
    // two-argument arg() fills both places in one pass, so a percent sign in the caption isn't
    // taken for a placeholder.
    common::showMessageBox(this, QMessageBox::Information, QStringLiteral("关于"),
                           QStringLiteral("%1\n版本 %2\n\n管道保温散热计算：进出口温度相同与不同两种计算、沿程分布、"
                                          "保温厚度反算、计算书与算例文件。")
                               .arg(QString::fromUtf8(kCaption), QString::fromUtf8(common::kVersion)));
}

// Serves two installations: permanently on the three buttons for the Enter key, and on the whole
// application while a cooling calculation runs.
bool PipeWindow::eventFilter(QObject* watched, QEvent* event)
{
    if (busy_ && isUserInput(event->type())) {
        // While a calculation runs nothing typed or clicked reaches the window.
        if (auto* w = qobject_cast<QWidget*>(watched); w && w->window() == this)
            return true;
    }
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        auto* button = qobject_cast<QPushButton*>(watched);
        if (button && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
            key->modifiers() == Qt::NoModifier) {
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs to its end on the window's thread, so it needs no busy_ mark of its own; the check only
// keeps it from starting inside a cooling calculation.
void PipeWindow::calculateEqualTemperature()
{
    if (busy_)
        return;
    LastRun run;
    run.calculation = CalculationKind::EqualTemperature;
    run.inputs = fieldTexts();
    run.computedAt = common::record::localDateText();
    run.outcome = equalTemperature_(run.inputs, &run.details);
    // Stored before the results are shown: a fault opens a message box, and whatever runs while
    // that is open should already find this run in last_.
    last_ = run;
    applyOutcome(run.outcome);
}

// Runs the calculation on a worker thread but returns only once it is finished, keeping the window
// alive meanwhile with a local event loop. Inputs are read before the start, and results reach
// last_ and the widgets only after the worker is done, so the two threads don't share widgets or
// the run being built.
void PipeWindow::calculateCoolingPipe()
{
    if (busy_)
        return;
    LastRun run;
    run.calculation = CalculationKind::CoolingPipe;
    run.inputs = fieldTexts();
    run.computedAt = common::record::localDateText();
    // Filled segment by segment on the worker through the hook below. The window has no way to it
    // until last_ is set, so until then the profile window goes on showing the previous run.
    run.profile = std::make_shared<ProfileStore>();

    auto shared = std::make_shared<CoolingShared>();
    // The hooks hold only a bare pointer to this, so the worker's lambda captures the shared
    // pointer as well to keep it alive for the whole run.
    auto details = std::make_shared<CalculationDetails>();
    const RequestOptions hooks{
        [shared](long long done, long long total) {
            shared->done = done;
            shared->total = total;
            return !shared->cancel.load();
        },
        [store = run.profile](const SegmentRow& row) { store->add(row); },
        nullptr,
        details.get(),
    };

    // Set before the event loop starts, because that loop can deliver events that would otherwise
    // start a second calculation inside this one.
    busy_ = true;
    // The event filter doesn't cover the sizing dialog. Applying from there now would type in a
    // thickness while the calculation call returned at once, and would then attach the sizing to
    // the wrong run.
    if (sizingDialog_)
        sizingDialog_->setApplyBlocked(true);
    qApp->installEventFilter(this);
    QFutureWatcher<Outcome> watcher;
    QEventLoop loop;
    // Connected before setFuture, so that the end of even a very short calculation is not missed.
    connect(&watcher, &QFutureWatcher<Outcome>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(
        QtConcurrent::run([calc = coolingPipe_, in = run.inputs, hooks, shared, details] { return calc(in, hooks); }));
    {
        // Declared before the timer that refers to it: locals are destroyed in reverse order, so
        // the timer is gone before the progress object.
        CoolingProgress progress(this, progressDelay_, *shared);
        QTimer poll;
        // Gives 25 checks a second. With a delay of 500 ms the dialog can open at the 13th tick,
        // after about 520 ms.
        poll.setInterval(40);
        connect(&poll, &QTimer::timeout, &loop, [&progress] { progress.poll(); });
        poll.start();
        // A quit() that comes before exec() has no effect, so entering the loop after the end
        // would wait for a signal already spent.
        if (!watcher.isFinished())
            loop.exec();
    }  // the progress dialog, if any, closes here
    qApp->removeEventFilter(this);
    // Must be cleared before showProfile below, which does nothing while busy_ is set.
    busy_ = false;
    if (sizingDialog_)
        sizingDialog_->setApplyBlocked(false);

    run.outcome = watcher.result();
    run.details = *details;
    // A cancelled or faulted run takes the same path: it replaces the previous one, along with
    // whatever segments were stored before it stopped.
    last_ = run;
    applyOutcome(run.outcome);
    // An open profile window is brought up to date and to the front; a hidden one gets the new
    // data when it is next shown.
    if (profileWindow_ && profileWindow_->isVisible())
        showProfile();
}

// Writes are applied in the order given, so a later write to the same field wins. They are applied
// even when there is a fault, since a calculation may have written some results before it stopped.
void PipeWindow::applyOutcome(const Outcome& outcome)
{
    QSet<QString> written;
    for (const FieldWrite& write : outcome.writes) {
        QLineEdit* field = fields_.value(QString::fromStdString(write.field));
        Q_ASSERT_X(field, "PipeWindow", "a calculation wrote to a field the window lacks");
        if (field) {
            field->setText(QString::fromStdString(write.text));
            written.insert(field->objectName());
        }
    }
    // A result this click did not write still shows an earlier click's text: grey,
    // with a note, until a click writes it.
    lastWritten_ = written;
    // Visits every result field, not just the written ones, so that a written field also loses an
    // earlier grey. If the last click filled two fields and this one writes only the first, the
    // second keeps its text but turns grey. Each key was put into fields_ together with its
    // palette, so the lookup finds a field.
    for (auto it = resultPalettes_.cbegin(); it != resultPalettes_.cend(); ++it) {
        QLineEdit* field = fields_.value(it.key());
        const bool stale = !written.contains(it.key()) && !field->text().isEmpty();
        markResult(field, stale ? earlierClickNote() : QString());
    }
    // Comes last because the default sink opens a message box: the fields behind it already show
    // this click's results and marks.
    if (outcome.fault)
        showMessage(QString::fromStdString(fullMessage(*outcome.fault)));
}

}  // namespace tolvane1::app
