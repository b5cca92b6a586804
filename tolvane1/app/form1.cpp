#include "form1.h"

#include "caption_widgets.h"
#include "form1_layout.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressDialog>
#include <QScreen>
#include <QStyle>

#include <algorithm>
#include <map>
#include <memory>

namespace tolvane1 {

using namespace form1;

namespace {

QRect pixelRect(const ControlSpec& entry)
{
    return {px(entry.left), px(entry.top), px(entry.width), px(entry.height)};
}

QFont fontOf(const FontSpec& entry)
{
    QFont font(QString::fromUtf8(entry.family));
    font.setPointSizeF(entry.points);
    font.setBold(entry.bold);
    return font;
}

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// The progress dialog of a long cooling calculation: built only once the
// calculation has outlasted the delay, refreshed at most every kRefreshMs.
class CoolingProgress {
public:
    CoolingProgress(QWidget* window, std::chrono::milliseconds delay)
        : window_(window), delay_(delay)
    {
        clock_.start();
    }

    bool operator()(long long done, long long total)
    {
        if (!dialog_) {
            if (clock_.elapsed() < delay_.count())
                return true;
            open();
        } else if (sinceRefresh_.elapsed() < kRefreshMs && done < total) {
            return !dialog_->wasCanceled();
        }
        refresh(done, total);
        return !dialog_->wasCanceled();
    }

private:
    static constexpr qint64 kRefreshMs = 40;
    static constexpr int kSteps = 1000;  // bar resolution; the label gives the counts

    void open()
    {
        dialog_ = std::make_unique<QProgressDialog>(window_);
        dialog_->setObjectName(QStringLiteral("coolingProgress"));
        dialog_->setWindowTitle(window_->windowTitle());
        dialog_->setWindowModality(Qt::WindowModal);
        dialog_->setCancelButtonText(QStringLiteral("取消"));
        dialog_->setRange(0, kSteps);
        dialog_->setMinimumDuration(0);
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        dialog_->show();
    }

    void refresh(long long done, long long total)
    {
        dialog_->setLabelText(QStringLiteral("正在逐段计算管道散热：已完成 %1 段，共 %2 段")
                                  .arg(done)
                                  .arg(total));
        dialog_->setValue(total > 0 ? int(done * kSteps / total) : kSteps);
        QCoreApplication::processEvents();
        sinceRefresh_.start();
    }

    QWidget* window_;
    std::chrono::milliseconds delay_;
    QElapsedTimer clock_;
    QElapsedTimer sinceRefresh_;
    std::unique_ptr<QProgressDialog> dialog_;
};

}  // namespace

Form1::Form1(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString::fromUtf8(kCaption));
    setFixedSize(px(kClientWidthTwips), px(kClientHeightTwips));

    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgb(kBackgroundRgb));
    setPalette(background);
    setAutoFillBackground(true);

    buildControls();

    messageSink = [this](const QString& title, const QString& message) {
        QMessageBox::critical(this, title, message);
    };

    if (const QScreen* screen = this->screen())
        move(QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, size(),
                                 screen->availableGeometry())
                 .topLeft());
}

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

    std::map<int, QWidget*> focusOrder;  // TabIndex -> control that takes the focus
    for (const ControlSpec& entry : controls()) {
        const QString name = QString::fromUtf8(entry.name);
        const QString caption = QString::fromUtf8(entry.caption);
        QWidget* widget = nullptr;
        switch (entry.kind) {
        case Kind::Label:
        case Kind::StackedLabel: {
            QLabel* label = entry.kind == Kind::Label ? new QLabel(this) : new StackedLabel(this);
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
            auto* field = new QLineEdit(this);
            if (entry.background == FieldBackground::White) {
                QPalette pal = field->palette();
                pal.setColor(QPalette::Base, QColor::fromRgb(kFieldWhiteRgb));
                field->setPalette(pal);
            }
            fields_.insert(name, field);
            focusOrder[entry.tabIndex] = field;
            widget = field;
            break;
        }
        case Kind::List: {
            auto* list = new QComboBox(this);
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
            auto* button = new WrappingButton(caption, this);
            button->setAutoDefault(false);
            button->setDefault(false);
            focusOrder[entry.tabIndex] = button;
            widget = button;
            break;
        }
        }
        widget->setObjectName(name);
        if (entry.font.family)
            widget->setFont(fontOf(entry.font));
        widget->setGeometry(pixelRect(entry));
    }

    for (const LineSpec& entry : lines()) {
        auto* line = new QFrame(this);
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
        line->setGeometry(QRect(QPoint(std::min(a.x(), b.x()) - half, std::min(a.y(), b.y()) - half),
                                QPoint(std::max(a.x(), b.x()) + half, std::max(a.y(), b.y()) + half)));
        line->setFocusPolicy(Qt::NoFocus);
        line->lower();  // behind the controls, as the form's own graphics are
    }

    for (const ListItems& entry : listItems()) {
        auto* list = findChild<QComboBox*>(QString::fromUtf8(entry.list));
        for (const char* item : entry.items)
            list->addItem(QString::fromUtf8(item));
        list->setCurrentIndex(-1);
        list->clearEditText();
    }
    innerMaterial_ = findChild<QComboBox*>(QStringLiteral("Combo1"));
    outerMaterial_ = findChild<QComboBox*>(QStringLiteral("Combo2"));

    QWidget* previous = nullptr;
    for (const auto& [tabIndex, widget] : focusOrder) {
        widget->setFocusPolicy(Qt::StrongFocus);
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
    cooling->setFocus();
}

InputTexts Form1::inputTexts() const
{
    auto field = [this](const char* name) { return utf8(fields_.value(QString::fromUtf8(name))->text()); };
    InputTexts in;
    in.Txttin = field("Txttin");
    in.txtTw = field("txtTw");
    in.txtu = field("txtu");
    in.txtw = field("txtw");
    in.txtL1 = field("txtL1");
    in.txtd1 = field("txtd1");
    in.txtb = field("txtb");
    in.txtb1 = field("txtb1");
    in.txtb2 = field("txtb2");
    in.Combo1 = utf8(innerMaterial_->currentText());
    in.Combo2 = utf8(outerMaterial_->currentText());
    return in;
}

void Form1::calculateEqualTemperature()
{
    applyOutcome(equalTemperature(inputTexts()));
}

void Form1::calculateCoolingPipe()
{
    Outcome outcome;
    {
        CoolingProgress progress(this, progressDelay);
        outcome = coolingPipe(inputTexts(), std::ref(progress));
    }  // the progress dialog, if any, closes here
    applyOutcome(outcome);
}

void Form1::applyOutcome(const Outcome& outcome)
{
    for (const FieldWrite& write : outcome.writes) {
        QLineEdit* field = fields_.value(QString::fromStdString(write.field));
        Q_ASSERT_X(field, "Form1", "a calculation wrote to a field the window lacks");
        if (field)
            field->setText(QString::fromStdString(write.text));
    }
    if (outcome.fault && messageSink)
        messageSink(windowTitle(), QString::fromStdString(outcome.fault->message));
}

}  // namespace tolvane1
