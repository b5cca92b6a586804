/*
 * Builds the main window from the layout tables, passes its texts to the two calculations and
 * writes their results back. A calculation's inputs, outcome and extras become last_, which feeds
 * the record, the profile window and the greying of outdated results. The current texts and record
 * fields are compared with the saved ones to decide the title mark and the question about unsaved
 * changes. The cooling calculation runs on a worker thread while a nested event loop keeps the
 * window alive; meanwhile busy_ refuses a second calculation and closing, and an application-wide
 * filter swallows user input.
 */
#include "form1.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <memory>

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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
#include "common/record_export.h"
#include "common/record_fields_dialog.h"
#include "common/record_html.h"
#include "common/save_file.h"
#include "common/version.h"
#include "common/whole_file.h"
#include "common/window_placement.h"
#include "form1_layout.h"
#include "profile_window.h"
#include "sizing_dialog.h"
#include "tolvane1/case_file.h"
#include "tolvane1/fields.h"
#include "tolvane1/record.h"

namespace tolvane1 {

using namespace form1;

namespace {

QRect pixelRect(const ControlSpec& entry) { return {px(entry.left), px(entry.top), px(entry.width), px(entry.height)}; }

QFont fontOf(const FontSpec& entry)
{
    QFont font(QString::fromUtf8(entry.family));
    font.setPointSizeF(entry.points);
    font.setBold(entry.bold);
    return font;
}

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// What the worker thread of a cooling calculation reports, and the Cancel that the
// window hands back to it.
struct CoolingShared {
    // The worker stores the two counts separately, so a reader may pair a new done with an older
    // total. They feed only the display, and a total still at 0 is handled there.
    std::atomic<long long> done{0};
    std::atomic<long long> total{0};
    std::atomic<bool> cancel{false};
};

// The progress dialog of a long cooling calculation: opened once the calculation
// has outlasted the delay, refreshed from the shared counts by a timer.
class CoolingProgress {
public:
    // Keeps a reference to the shared counts, which must outlive this object. The delay is
    // measured from here.
    CoolingProgress(QWidget* window, std::chrono::milliseconds delay, CoolingShared& shared)
        : window_(window), delay_(delay), shared_(shared)
    {
        clock_.start();
    }

    // Called by a timer on the window's thread. Until the delay has passed it returns without
    // creating anything, so a short calculation never flashes a dialog.
    void poll()
    {
        if (!dialog_) {
            if (clock_.elapsed() < delay_.count())
                return;
            open();
        }
        const long long done = shared_.done.load();
        const long long total = shared_.total.load();
        dialog_->setLabelText(QStringLiteral("正在逐段计算管道散热：已完成 %1 段，共 %2 段").arg(done).arg(total));
        // Multiplying before dividing keeps the fraction in integer arithmetic: 250 of 2000
        // segments gives 250 * 1000 / 2000 = 125 steps. Before the first report total is 0 and the
        // bar stays at 0.
        dialog_->setValue(total > 0 ? int(done * kSteps / total) : 0);
        // setValue() on a modal dialog lets Qt process events, so a click on the cancel button may
        // already show here. The worker learns of it at its next progress report.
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
        // The delay was already waited out in poll(), so Qt must not add its own.
        dialog_->setMinimumDuration(0);
        // Without these two settings the dialog would reset and hide itself on reaching its
        // maximum, although the calculation may not have returned yet. It goes away when its owner
        // is destroyed.
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        dialog_->show();
    }

    QWidget* window_;
    std::chrono::milliseconds delay_;
    CoolingShared& shared_;
    QElapsedTimer clock_;
    std::unique_ptr<QProgressDialog> dialog_;
};

// Tells the events that eventFilter() blocks during a calculation from those it lets through.
// Painting and timers fall under default, so the window still redraws.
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

Form1::Form1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kCaption));

    // The menu bar on top, the client area below it exactly as laid out.
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The window takes its size from the fixed client area plus the menu bar, and the user cannot
    // resize it.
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

    // Needs client_, and the later updateTitle() needs what it creates, since reading the inputs
    // dereferences both material lists.
    buildControls();
    buildMenu();

    // A cancelled calculation is reported as information, not as an error. It is recognised by
    // comparing the whole text, so a message with anything added counts as an error.
    messageSink = [this](const QString& title, const QString& message) {
        const bool cancelled = message == QString::fromStdString(faultMessage(FaultKind::Cancelled));
        common::showMessageBox(this, cancelled ? QMessageBox::Information : QMessageBox::Critical, title, message);
    };
    // An empty result means that the user chose nothing, and the callers then do nothing.
    askPath = [this](PathPurpose purpose) {
        const QString cases = QStringLiteral("算例 (*.t1case);;所有文件 (*)");
        switch (purpose) {
        case PathPurpose::OpenCase:
            return QFileDialog::getOpenFileName(this, QStringLiteral("打开算例"), QString(), cases);
        case PathPurpose::OpenExample:
            return QFileDialog::getOpenFileName(this, QStringLiteral("打开示例"), examplesFolder, cases);
        case PathPurpose::SaveCase: {
            QString path = QFileDialog::getSaveFileName(this, QStringLiteral("保存算例"), casePath_, cases);
            // A name without a suffix gets the case suffix, while one that already has some other
            // suffix is kept as typed.
            if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
                path += QString::fromUtf8(kCaseSuffix.data(), int(kCaseSuffix.size()));
            return path;
        }
        case PathPurpose::ExportRecord: {
            const QString pdf = QStringLiteral("PDF 文件 (*.pdf)");
            QString filter;
            QString path = QFileDialog::getSaveFileName(this, QStringLiteral("导出计算书"), QString(),
                                                        QStringLiteral("HTML 网页 (*.html);;") + pdf, &filter);
            // A name without suffix takes the one of the chosen kind.
            if (!path.isEmpty() && QFileInfo(path).suffix().isEmpty())
                path += filter == pdf ? QStringLiteral(".pdf") : QStringLiteral(".html");
            return path;
        }
        }
        return QString();
    };
    askUnsaved = [this](const QString& what) {
        return common::askUnsavedChanges(this, QString::fromUtf8(kCaption), what);
    };
    examplesFolder = common::examplesFolder();
    updateTitle();

    common::centreOnScreen(*this);  // once the menu bar and the client area give the final size
}

// Creates the controls from the tables, then fills the lists, sets the tab order and connects the
// signals. The change signals come last, so filling and clearing the lists does not call
// inputEdited() while the window is half built.
void Form1::buildControls()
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

    // The map sorts by tab index, so the order of the layout table does not matter for tabbing.
    // Indices must be unique: a repeated one would replace the earlier control here.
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
            // Stored after the white background is applied, because markResult() goes back to this
            // palette when a result is current again. The keys also serve as the list of result
            // fields in applyOutcome().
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
        widget->setObjectName(name);
        // An entry without a font family keeps the font it inherits.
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
        // min and max let the table give the ends in either order. A QRect built from two points
        // includes both corners, so with half = 1 a horizontal line at y = 10 covers rows 9 to 11.
        line->setGeometry(QRect(QPoint(std::min(a.x(), b.x()) - half, std::min(a.y(), b.y()) - half),
                                QPoint(std::max(a.x(), b.x()) + half, std::max(a.y(), b.y()) + half)));
        line->setFocusPolicy(Qt::NoFocus);
        line->lower();  // behind the controls, as the form's own graphics are
    }

    for (const ListItems& entry : listItems()) {
        auto* list = findChild<QComboBox*>(QString::fromUtf8(entry.list));
        for (const char* item : entry.items)
            list->addItem(QString::fromUtf8(item));
        // Adding the first item to an empty combo box selects it, so the selection and the edit
        // text are cleared to start blank.
        list->setCurrentIndex(-1);
        list->clearEditText();
    }
    innerMaterial_ = findChild<QComboBox*>(QStringLiteral("Combo1"));
    outerMaterial_ = findChild<QComboBox*>(QStringLiteral("Combo2"));

    QWidget* previous = nullptr;
    for (const auto& [tabIndex, widget] : focusOrder) {
        widget->setFocusPolicy(Qt::StrongFocus);
        // Tab order is set pair by pair, and the first control has no predecessor.
        if (previous)
            setTabOrder(previous, widget);
        previous = widget;
    }

    auto* cooling = findChild<QPushButton*>(QStringLiteral("cmdCommand1"));
    auto* equal = findChild<QPushButton*>(QStringLiteral("cmdCommand3"));
    auto* exit = findChild<QPushButton*>(QStringLiteral("cmdCommand4"));
    connect(cooling, &QPushButton::clicked, this, &Form1::calculateCoolingPipe);
    connect(equal, &QPushButton::clicked, this, &Form1::calculateEqualTemperature);
    connect(exit, &QPushButton::clicked, this, &QWidget::close);
    // Enter on a focused button presses it, as Space does.
    for (QPushButton* button : {cooling, equal, exit})
        button->installEventFilter(this);
    // The title marks inputs changed since the case was opened or saved; the
    // results of the latest click turn grey once an input differs from what it read.
    for (const InputFieldInfo& f : kInputFields) {
        const QString name = QString::fromUtf8(f.name.data(), int(f.name.size()));
        if (QLineEdit* field = fields_.value(name))
            connect(field, &QLineEdit::textChanged, this, &Form1::inputEdited);
    }
    for (QComboBox* list : {innerMaterial_, outerMaterial_})
        connect(list, &QComboBox::editTextChanged, this, &Form1::inputEdited);
    cooling->setFocus();
}

Form1::~Form1() = default;

void Form1::buildMenu()
{
    QMenu* file = menuBar_->addMenu(QStringLiteral("文件(&F)"));
    file->setObjectName(QStringLiteral("menuFile"));
    // The object name lets an action be found independently of its visible text. The slot
    // parameter is generic because one entry passes a QWidget member and the others pass Form1
    // members.
    auto add = [this](QMenu* menu, const char* name, const QString& text, auto slot, QKeySequence keys = {}) {
        QAction* action = menu->addAction(text, this, slot);
        action->setObjectName(QString::fromUtf8(name));
        action->setShortcut(keys);
        return action;
    };
    add(file, "actionOpenCase", QStringLiteral("打开算例(&O)…"), &Form1::openCaseFromMenu, QKeySequence::Open);
    add(file, "actionOpenExample", QStringLiteral("打开示例(&M)…"), &Form1::openExampleFromMenu);
    add(file, "actionSaveCase", QStringLiteral("保存算例(&S)"), &Form1::saveCase, QKeySequence::Save);
    add(file, "actionSaveCaseAs", QStringLiteral("另存为(&A)…"), &Form1::saveCaseAsFromMenu);
    file->addSeparator();
    add(file, "actionExportRecord", QStringLiteral("导出计算书(&E)…"), &Form1::exportRecordFromMenu);
    add(file, "actionRecordFields", QStringLiteral("工程信息(&I)…"), &Form1::editRecordFields);
    file->addSeparator();
    add(file, "actionExit", QStringLiteral("退出(&X)"), &QWidget::close);

    QMenu* tools = menuBar_->addMenu(QStringLiteral("工具(&T)"));
    tools->setObjectName(QStringLiteral("menuTools"));
    add(tools, "actionProfile", QStringLiteral("沿程分布(&P)"), &Form1::showProfile);
    add(tools, "actionSizing", QStringLiteral("保温厚度反算(&S)…"), &Form1::showSizing);

    QMenu* help = menuBar_->addMenu(QStringLiteral("帮助(&H)"));
    help->setObjectName(QStringLiteral("menuHelp"));
    add(help, "actionAbout", QStringLiteral("关于(&A)"), &Form1::showAbout);
}

// Returns the texts exactly as typed, in UTF-8, without parsing or trimming. An input that has no
// line edit in fields_ keeps its default text, and the two material lists are read separately
// because they are not in fields_.
FieldTexts Form1::inputTexts() const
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

// Each text that changes fires inputEdited(), so during the loop the title is compared against the
// old saved inputs. A caller that loads a case must update the saved copies and then the title
// afterwards.
void Form1::setInputTexts(const FieldTexts& in)
{
    for (const InputFieldInfo& f : kInputFields) {
        const QString name = QString::fromUtf8(f.name.data(), int(f.name.size()));
        if (QLineEdit* field = fields_.value(name))
            field->setText(QString::fromStdString(in.*(f.text)));
    }
    innerMaterial_->setEditText(QString::fromStdString(in.Combo1));
    outerMaterial_->setEditText(QString::fromStdString(in.Combo2));
}

// Compares text, not numbers, so changing 1.0 to 1.00 counts as a change. Typing the saved text
// back clears it again.
bool Form1::inputsChanged() const
{
    if (recordFields_ != savedRecordFields_)
        return true;
    const FieldTexts now = inputTexts();
    for (const InputFieldInfo& f : kInputFields)
        if (now.*(f.text) != savedInputs_.*(f.text))
            return true;
    return false;
}

// A window with no path and no changes shows the caption alone. After an edit it reads as an
// unnamed case with a star; a saved pipe.t1case with edits reads "pipe.t1case * - " and the
// caption.
void Form1::updateTitle()
{
    const QString caption = QString::fromUtf8(kCaption);
    const bool changed = inputsChanged();
    if (casePath_.isEmpty() && !changed) {
        setWindowTitle(caption);
        return;
    }
    const QString name = casePath_.isEmpty() ? QStringLiteral("未命名") : QFileInfo(casePath_).fileName();
    setWindowTitle(name + (changed ? QStringLiteral(" *") : QString()) + QStringLiteral(" - ") + caption);
}

void Form1::inputEdited()
{
    updateTitle();
    // Before the first calculation there are no results to mark.
    if (!last_)
        return;
    const FieldTexts now = inputTexts();
    bool same = true;
    for (const InputFieldInfo& f : kInputFields)
        same = same && now.*(f.text) == last_->inputs.*(f.text);
    // Typed back to what the click read, its results hold again.
    for (const QString& name : std::as_const(lastWritten_))
        if (QLineEdit* field = fields_.value(name); field && !field->text().isEmpty())
            markResult(field, same ? QString() : outdatedNote());
}

// An empty note restores the normal look; any other note greys the text and becomes the tool tip.
void Form1::markResult(QLineEdit* field, const QString& note)
{
    // Starts from the stored palette, not the field's current one, so an earlier grey cannot
    // stick.
    QPalette pal = resultPalettes_.value(field->objectName(), field->palette());
    if (!note.isEmpty())
        pal.setColor(QPalette::Text, QColor(0x80, 0x80, 0x80));
    field->setPalette(pal);
    field->setToolTip(note);
}

// Returns true when the caller may replace or close the case; callers stop on false. The state and
// the save are passed as callbacks.
bool Form1::settleUnsavedInputs()
{
    return common::settleUnsavedChanges(
        casePath_, askUnsaved, [this] { return inputsChanged(); }, [this] { saveCase(); });
}

void Form1::closeEvent(QCloseEvent* event)
{
    // calculateCoolingPipe() is still on the stack in its nested loop while busy_ is set, so the
    // window must not close under it.
    if (busy_ || !settleUnsavedInputs()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// An empty messageSink silences the messages; the calling code carries on as usual.
void Form1::showMessage(const QString& message)
{
    if (messageSink)
        messageSink(QString::fromUtf8(kCaption), message);
}

bool Form1::openCase(const QString& path)
{
    // Read with a bound: a device or an endless file is refused, not read until memory ends.
    std::string bytes, reason;
    // The path is converted to the file system's encoding for opening, and the reason comes back
    // in the local 8-bit encoding, hence the different conversions.
    if (!common::readFileBounded(QFile::encodeName(path).toStdString(), common::kMaxCaseFileBytes, bytes, reason)) {
        showMessage(QStringLiteral("无法打开算例“%1”：%2").arg(path, QString::fromLocal8Bit(reason.c_str())));
        return false;
    }
    const auto read = readCase(bytes);
    if (!read) {
        // The fields stay as they were.
        showMessage(
            QStringLiteral("算例“%1”有误，未打开。\n%2")
                .arg(QFileInfo(path).fileName(), QString::fromStdString(common::casefile::describe(read.error()))));
        return false;
    }
    // Reached only after the whole case has been read, so a bad file changes neither the fields
    // nor the path. The title is updated last, once the saved copies match the fields again.
    setInputTexts(read->fields);
    savedInputs_ = read->fields;
    recordFields_ = savedRecordFields_ = read->record;
    casePath_ = path;
    updateTitle();
    return true;
}

// The inputs are read once, and that same copy is written and later remembered as saved. If
// writing fails, the path and the saved copies stay as they were, so the case still counts as
// changed.
bool Form1::saveCaseAs(const QString& path)
{
    const FieldTexts in = inputTexts();
    const auto written = writeCase(Case{in, recordFields_});
    if (!written) {
        showMessage(QString::fromStdString(written.error().message));
        return false;
    }
    const std::string& content = *written;
    QString error;
    if (!common::saveFile(path, QByteArrayView(content.data(), qsizetype(content.size())), &error)) {
        showMessage(QStringLiteral("无法保存算例“%1”：%2").arg(path, error));
        return false;
    }
    savedInputs_ = in;
    savedRecordFields_ = recordFields_;
    casePath_ = path;
    updateTitle();
    return true;
}

void Form1::setRecordFields(const common::casefile::RecordFields& fields)
{
    recordFields_ = fields;
    updateTitle();
}

void Form1::editRecordFields()
{
    if (busy_)
        return;  // a shortcut during a calculation
    // A set askRecordFields replaces the dialog. An empty answer leaves the fields untouched.
    const auto edited = askRecordFields ? askRecordFields(recordFields_) : common::askRecordFields(this, recordFields_);
    if (edited)
        setRecordFields(*edited);
}

void Form1::openCaseFromMenu()
{
    if (busy_)
        return;  // a shortcut during a calculation
    // Settled before a path is asked for, so that opening another case cannot silently discard
    // edits.
    if (!settleUnsavedInputs())
        return;
    const QString path = askPath ? askPath(PathPurpose::OpenCase) : QString();
    if (!path.isEmpty())
        openCase(path);
}

void Form1::openExampleFromMenu()
{
    if (busy_)
        return;  // a shortcut during a calculation
    if (!settleUnsavedInputs())
        return;
    const QString path = askPath ? askPath(PathPurpose::OpenExample) : QString();
    if (path.isEmpty() || !openCase(path))
        return;
    // An example is a start, not the user's file: 保存 asks for a name of its own.
    casePath_.clear();
    // With the path cleared and nothing changed, the title shows the caption alone; the first edit
    // turns it into an unnamed case.
    updateTitle();
}

void Form1::saveCase()
{
    if (busy_)
        return;  // a shortcut during a calculation
    if (casePath_.isEmpty())
        saveCaseAsFromMenu();
    else
        saveCaseAs(casePath_);
}

void Form1::saveCaseAsFromMenu()
{
    if (busy_)
        return;  // a shortcut during a calculation
    const QString path = askPath ? askPath(PathPurpose::SaveCase) : QString();
    if (!path.isEmpty())
        saveCaseAs(path);
}

// Builds the record from the latest calculation and the inputs it read, not from the fields as
// they stand now, so later edits cannot mix with older results. The record fields and the case
// name, however, are the current ones.
std::string Form1::recordHtml() const
{
    if (!last_)
        return {};
    RecordData data;
    data.calculation = last_->calculation;
    data.inputs = last_->inputs;
    data.outcome = last_->outcome;
    data.details = last_->details;
    // These raw pointers borrow from last_, which keeps its objects alive for the duration of this
    // call. The sizing pair is null unless the run was started from the sizing dialog.
    data.profile = last_->profile.get();
    data.sizing = last_->sizingRequest.get();
    data.sizingResult = last_->sizingResult.get();
    data.date = common::record::localDateText();
    data.recordFields = recordFields_;
    if (!casePath_.isEmpty())
        data.caseName = utf8(QFileInfo(casePath_).fileName());
    return buildRecord(data);
}

bool Form1::exportRecord(const QString& path)
{
    if (!last_) {
        showMessage(QStringLiteral("还没有计算结果：请先计算，再导出计算书。"));
        return false;
    }
    // The HTML is built here, before the background work starts, so later edits or calculations do
    // not affect it. The return value true means only that the export has started; a failure to
    // write is reported later by the callback.
    recordExport_ =
        common::exportRecordInBackground(this, recordHtml(), path, [this, path](bool ok, const QString& error) {
            if (!ok)
                showMessage(QStringLiteral("无法写出计算书“%1”：%2").arg(path, error));
        });
    return true;
}

void Form1::waitForRecordExport()
{
    // Waiting for the background work is not enough: a completion notice queued for this thread
    // needs the event processing below before it can run.
    recordExport_.waitForFinished();
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

void Form1::exportRecordFromMenu()
{
    if (busy_)
        return;  // a shortcut during a calculation
    // Checked before asking for a path, so nobody picks a file name for nothing. exportRecord()
    // checks again for callers that go to it directly.
    if (!last_) {
        showMessage(QStringLiteral("还没有计算结果：请先计算，再导出计算书。"));
        return;
    }
    const QString path = askPath ? askPath(PathPurpose::ExportRecord) : QString();
    if (!path.isEmpty())
        exportRecord(path);
}

// Null before the first calculation and after one with equal temperatures, which stores no
// profile. A holder of the returned pointer keeps the rows alive even after last_ is replaced.
std::shared_ptr<const ProfileStore> Form1::profile() const { return last_ ? last_->profile : nullptr; }

// Created on first use and owned by this window as its parent. calculateCoolingPipe() relies on
// the pointer staying null until then.
ProfileWindow* Form1::profileWindow()
{
    if (!profileWindow_)
        profileWindow_ = new ProfileWindow(this);
    return profileWindow_;
}

SizingDialog* Form1::sizingDialog()
{
    if (!sizingDialog_) {
        sizingDialog_ = new SizingDialog(this);
        // The dialog reads the fields through this callback whenever it calls it, so it sees the
        // current texts and not a copy from when it was created.
        sizingDialog_->inputs = [this] { return inputTexts(); };
        sizingDialog_->apply = [this](const QString& layer, const QString& thickness, CalculationKind calculation) {
            if (QLineEdit* field = fields_.value(layer))
                field->setText(thickness);
            if (calculation == CalculationKind::CoolingPipe)
                calculateCoolingPipe();
            else
                calculateEqualTemperature();
            // Must follow the calculation, which replaces last_ with a run that has no sizing
            // data. Attached any earlier, the request and result would be lost with the old run.
            if (last_ && sizingDialog_->result()) {
                last_->sizingRequest = std::make_shared<SizingRequest>(sizingDialog_->lastRequest());
                last_->sizingResult = std::make_shared<SizingResult>(*sizingDialog_->result());
            }
        };
    }
    return sizingDialog_;
}

void Form1::showProfile()
{
    if (busy_)
        return;  // a shortcut during a calculation
    ProfileWindow* w = profileWindow();
    QString totalLoss;
    // The total is taken as the text the calculation wrote, so the profile window shows the same
    // digits as the field. It stays empty if there is no run or the run did not write that field.
    if (last_)
        for (const FieldWrite& write : last_->outcome.writes)
            if (write.field == field::txtQ1)
                totalLoss = QString::fromStdString(write.text);
    w->setProfile(last_ ? last_->profile : nullptr, totalLoss);
    w->show();
    w->raise();
    w->activateWindow();
}

void Form1::showSizing()
{
    if (busy_)
        return;  // a shortcut during a calculation
    SizingDialog* d = sizingDialog();
    d->show();
    d->raise();
    d->activateWindow();
}

void Form1::showAbout()
{
    common::showMessageBox(this, QMessageBox::Information, QStringLiteral("关于"),
                           QStringLiteral("%1\n版本 %2\n\n管道保温散热计算：进出口温度相同与不同两种计算、沿程分布、"
                                          "保温厚度反算、计算书与算例文件。")
                               .arg(QString::fromUtf8(kCaption), QString::fromUtf8(common::kVersion)));
}

// Serves two registrations: the three buttons permanently, for Enter, and the whole application
// while a cooling calculation runs, for blocking input.
bool Form1::eventFilter(QObject* watched, QEvent* event)
{
    // Only widgets whose top-level window is this one are blocked. The progress dialog is a window
    // of its own, so its cancel button still works. Menu actions are not widgets, so their
    // shortcuts can get through; that is why the menu handlers test busy_ themselves.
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
            // click() goes through the same signal as the mouse, and returning true ends the key's
            // handling here.
            button->click();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// Runs directly on the window's thread, with no progress dialog or cancelling. The fresh LastRun
// also drops any profile and sizing data of the run before it.
void Form1::calculateEqualTemperature()
{
    if (busy_)
        return;
    LastRun run;
    run.calculation = CalculationKind::EqualTemperature;
    run.inputs = inputTexts();
    run.outcome = equalTemperature(run.inputs, &run.details);
    // Set before the results are displayed, so code that reads last_ from then on sees this same
    // click.
    last_ = run;
    applyOutcome(run.outcome);
}

// Starts the worker, waits in a nested event loop until it finishes, then publishes the run. last_
// keeps the earlier run until the end, so nothing on the window's thread reads the new profile
// while rows are still being added.
void Form1::calculateCoolingPipe()
{
    if (busy_)
        return;
    LastRun run;
    run.calculation = CalculationKind::CoolingPipe;
    run.inputs = inputTexts();
    run.profile = std::make_shared<ProfileStore>();

    auto shared = std::make_shared<CoolingShared>();
    auto details = std::make_shared<CalculationDetails>();
    // The first hook stores the progress and returns false once cancelling is requested. The
    // second appends each segment row to this run's profile. Both are called on the worker thread.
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

    // From here until the loop ends, the event loop can deliver events to this window again, so
    // busy_ must already be set.
    busy_ = true;
    if (sizingDialog_)
        sizingDialog_->setApplyBlocked(true);
    qApp->installEventFilter(this);
    QFutureWatcher<Outcome> watcher;
    QEventLoop loop;
    // Connected before setFuture(), so that a calculation finishing at once cannot slip past the
    // connection.
    connect(&watcher, &QFutureWatcher<Outcome>::finished, &loop, &QEventLoop::quit);
    // hooks carries only a raw pointer to the details, so the lambda also captures the shared
    // pointer to keep them alive for the worker. The inputs are copied, and the worker touches no
    // widget.
    watcher.setFuture(
        QtConcurrent::run([calc = coolingPipe, in = run.inputs, hooks, shared, details] { return calc(in, hooks); }));
    {
        // The timer is declared after progress and so is destroyed first; its callback holds a
        // reference to progress and must not fire once that is gone.
        CoolingProgress progress(this, progressDelay, *shared);
        QTimer poll;
        poll.setInterval(40);
        connect(&poll, &QTimer::timeout, &loop, [&progress] { progress.poll(); });
        poll.start();
        // A quit() sent before exec() has no effect, so entering the loop after the finish was
        // already signalled would wait forever.
        if (!watcher.isFinished())
            loop.exec();
    }  // the progress dialog, if any, closes here
    // Input and busy_ are released before the results are shown: showProfile() below returns at
    // once while busy_ is set.
    qApp->removeEventFilter(this);
    busy_ = false;
    if (sizingDialog_)
        sizingDialog_->setApplyBlocked(false);

    // Details and result are read only now that the worker has finished, so no lock is needed.
    run.outcome = watcher.result();
    run.details = *details;
    last_ = run;
    applyOutcome(run.outcome);
    // A visible profile window is refreshed with the new run. A hidden one is left alone, as
    // showProfile() fills it when it is opened.
    if (profileWindow_ && profileWindow_->isVisible())
        showProfile();
}

// Writes the results, then marks the ones left over, then reports a fault. A calculation that
// fails part way still shows the values it had written.
void Form1::applyOutcome(const Outcome& outcome)
{
    QSet<QString> written;
    for (const FieldWrite& write : outcome.writes) {
        QLineEdit* field = fields_.value(QString::fromStdString(write.field));
        // A checked build stops here on an unknown field name; a release build skips that write.
        Q_ASSERT_X(field, "Form1", "a calculation wrote to a field the window lacks");
        if (field) {
            field->setText(QString::fromStdString(write.text));
            written.insert(field->objectName());
        }
    }
    // A result this click did not write still shows an earlier click's text: grey,
    // with a note, until a click writes it.
    lastWritten_ = written;
    for (auto it = resultPalettes_.cbegin(); it != resultPalettes_.cend(); ++it) {
        // Cannot be null: buildControls() puts every key of resultPalettes_ into fields_ as well.
        QLineEdit* field = fields_.value(it.key());
        const bool stale = !written.contains(it.key()) && !field->text().isEmpty();
        // A field written by this click gets an empty note, which also removes any grey and tool
        // tip from before. Empty fields are never marked.
        markResult(field, stale ? earlierClickNote() : QString());
    }
    // Comes last, so the fields and their marks already match this outcome when the message
    // appears.
    if (outcome.fault)
        showMessage(QString::fromStdString(fullMessage(*outcome.fault)));
}

}  // namespace tolvane1
