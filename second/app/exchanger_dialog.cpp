#include "exchanger_dialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPainter>
#include <QProxyStyle>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTabBar>
#include <QTabWidget>

#include "about_box.h"
#include "common/message_box.h"
#include "common/record_html.h"
#include "common/window_placement.h"
#include "dialog_layout.h"
#include "program_icon.h"
#include "runners_up_window.h"
#include "schematic_painter.h"
#include "second/request.h"

namespace second::app {
namespace {

// Tabs as wide as their captions plus a small margin, so that the four
// "    热力计算    " pages fit side by side across the 438-pixel control.
class CompactTabBar : public QTabBar {
public:
    using QTabBar::QTabBar;

protected:
    QSize tabSizeHint(int index) const override
    {
        constexpr int kMargin = 6;  // each side
        return QSize(fontMetrics().horizontalAdvance(tabText(index)) + 2 * kMargin,
                     QTabBar::tabSizeHint(index).height());
    }
};

class PageTabs : public QTabWidget {
public:
    explicit PageTabs(QWidget* parent) : QTabWidget(parent) { setTabBar(new CompactTabBar(this)); }
};

// The 47-pixel mode list needs a narrow drop-down arrow to show its two characters.
class NarrowComboStyle : public QProxyStyle {
public:
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl sub,
                         const QWidget* widget) const override
    {
        if (control == CC_ComboBox && (sub == SC_ComboBoxArrow || sub == SC_ComboBoxEditField)) {
            constexpr int kArrow = 14;
            const QRect r = option->rect;
            if (sub == SC_ComboBoxArrow)
                return QRect(r.right() - kArrow + 1, r.top(), kArrow, r.height());
            return r.adjusted(2, 2, -kArrow - 1, -2);
        }
        return QProxyStyle::subControlRect(control, option, sub, widget);
    }
};

}  // namespace

CaptionButton::CaptionButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent)
{
    // Enter on a focused button is handled by the dialog; no button is ever the default.
    setAutoDefault(false);
}

void CaptionButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    const QString caption = option.text;
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);  // bevel and focus frame

    // The caption is centred on the whole face, inside the bevel only, so that
    // "总传热系数(计算)" fits its 102-pixel button from the layout table.
    QRect face = rect().adjusted(1, 1, -1, -1);
    if (isDown())
        face.translate(style()->pixelMetric(QStyle::PM_ButtonShiftHorizontal, &option, this),
                       style()->pixelMetric(QStyle::PM_ButtonShiftVertical, &option, this));
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(face, Qt::AlignCenter | Qt::TextShowMnemonic, caption);
}

ExchangerDialog::ExchangerDialog(QWidget* parent)
    : QDialog(parent),
      icon_(programIcon()),
      messageSink_([this](const QString& text) {
          common::showMessageBox(this, QMessageBox::Warning, QString::fromUtf8(kDialogCaption), text);
      }),
      fileChooser_(defaultFileChooser(this)),
      askUnsaved_([this](const QString& what) {
          return common::askUnsavedChanges(this, QString::fromUtf8(kDialogCaption), what);
      })
{
    setWindowTitle(QString::fromUtf8(kDialogCaption));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(toPixels(kDialogSize).size());
    createControls();
    startUp();
    common::centreOnScreen(*this);
}

void ExchangerDialog::setMessageSink(MessageSink sink) { messageSink_ = std::move(sink); }

QWidget* ExchangerDialog::control(int id) const
{
    auto it = controls_.find(id);
    return it == controls_.end() ? nullptr : it->second;
}

QLineEdit* ExchangerDialog::field(int id) const
{
    auto it = fields_.find(id);
    return it == fields_.end() ? nullptr : it->second;
}

void ExchangerDialog::createControls()
{
    arrangement_ = new QButtonGroup(this);
    arrangement_->setExclusive(true);

    for (const ControlEntry& entry : dialogControls()) {
        const QString caption = QString::fromUtf8(entry.caption);
        QRect geometry = toPixels(entry.place);
        QWidget* widget = nullptr;
        switch (entry.kind) {
        case ControlKind::Edit: {
            auto* edit = new QLineEdit(this);
            edit->setReadOnly(entry.start == StartLock::ReadOnly);
            fields_[entry.id] = edit;
            widget = edit;
            break;
        }
        case ControlKind::Radio: {
            auto* radio = new QRadioButton(caption, this);
            arrangement_->addButton(radio, entry.id);
            widget = radio;
            break;
        }
        case ControlKind::CalcButton: {
            auto* button = new CaptionButton(caption, this);
            connect(button, &QPushButton::clicked, this, &ExchangerDialog::calculate);
            widget = button;
            break;
        }
        case ControlKind::Combo: {
            auto* combo = new QComboBox(this);
            combo->setEditable(true);
            combo->setInsertPolicy(QComboBox::NoInsert);  // typed text never becomes an item
            combo->setCompleter(nullptr);                 // and is never completed to one
            auto* style = new NarrowComboStyle;
            style->setParent(combo);
            combo->setStyle(style);
            // The layout height includes the dropped-down list; the closed box keeps its own.
            geometry.setHeight(combo->sizeHint().height());
            mode_ = combo;
            widget = combo;
            break;
        }
        case ControlKind::Tab:
            tabs_ = new PageTabs(this);
            tabs_->setUsesScrollButtons(false);
            tabs_->tabBar()->setElideMode(Qt::ElideNone);
            widget = tabs_;
            break;
        case ControlKind::LabelButton:
        case ControlKind::UnitButton:
            // Captions only: pressing them does nothing.
            widget = new CaptionButton(caption, this);
            break;
        case ControlKind::ModeButton: {
            auto* button = new CaptionButton(caption, this);
            const LockSwitch locks = entry.id == 1094 ? designLocks() : ratingLocks();
            connect(button, &QPushButton::clicked, this, [this, locks] { setLocks(locks.lock, locks.unlock); });
            widget = button;
            break;
        }
        case ControlKind::GroupBox:
            widget = new QGroupBox(caption, this);
            widget->setObjectName(QStringLiteral("groupBox"));
            break;
        case ControlKind::Title: {
            auto* title = new QLabel(caption, this);
            title->setFrameStyle(QFrame::Box | QFrame::Plain);
            title->setLineWidth(1);
            title->setAlignment(Qt::AlignCenter);
            title->setObjectName(QStringLiteral("title"));
            widget = title;
            break;
        }
        }
        widget->setGeometry(geometry);
        if (entry.id != 0) {
            widget->setObjectName(QString::number(entry.id));
            controls_[entry.id] = widget;
        }
    }

    // The tab control and the group box are frames behind the fields and buttons they
    // surround; stacking them at the bottom keeps those visible (the Tab order stays the
    // creation order).
    tabs_->lower();
    findChild<QGroupBox*>(QStringLiteral("groupBox"))->lower();
}

void ExchangerDialog::startUp()
{
    // The case, record and result entries, then the About entry behind a
    // separator, in the dialog's context menu.
    createMenu();

    setWindowIcon(icon_);

    arrangement_->button(second::kArrangementButtons[0].id)->setChecked(true);  // 顺流

    for (const char* item : kModeItems)
        mode_->addItem(QString::fromUtf8(item));
    mode_->setCurrentIndex(0);

    for (const char* caption : kTabCaptions)
        tabs_->addTab(new QWidget, QString::fromUtf8(caption));
    tabs_->setCurrentIndex(0);
    // Connected only now: inserting the pages runs no page action.
    connect(tabs_, &QTabWidget::currentChanged, this, &ExchangerDialog::selectPage);

    for (const ControlEntry& entry : dialogControls())
        if (entry.start == StartLock::LockedAtStartup)
            fields_.at(entry.id)->setReadOnly(true);

    // Every change of a text or of the mode refreshes how the fields look.
    for (const auto& [id, edit] : fields_)
        connect(edit, &QLineEdit::textChanged, this, [this, id = id] { refreshFieldLook(id); });
    connect(mode_, &QComboBox::currentTextChanged, this, &ExchangerDialog::refreshAllFieldLooks);
    refreshAllFieldLooks();

    // Changes a user makes: the caption's " *", and the last click's results no
    // longer current. A read-only field shows its text from the start again once
    // the focus leaves it.
    for (const auto& [id, edit] : fields_) {
        connect(edit, &QLineEdit::textChanged, this, &ExchangerDialog::inputsChanged);
        edit->installEventFilter(this);
    }
    connect(mode_, &QComboBox::currentTextChanged, this, &ExchangerDialog::inputsChanged);
    connect(arrangement_, &QButtonGroup::idToggled, this, &ExchangerDialog::inputsChanged);
    cleanCase_ = currentCase();
}

second::FieldTexts ExchangerDialog::fieldTexts() const
{
    second::FieldTexts texts;
    for (const auto& [id, edit] : fields_)
        texts[id] = edit->text().toStdString();
    return texts;
}

second::Mode ExchangerDialog::selectedMode() const
{
    // An item is selected only while the text shows one item exactly; anything else
    // typed into the box selects none.
    const QString text = mode_->currentText();
    for (int i = 0; i < mode_->count(); ++i)
        if (mode_->itemText(i) == text)
            return i == 0 ? second::Mode::Design : second::Mode::Rating;
    return second::Mode::None;
}

second::Arrangement ExchangerDialog::selectedArrangement() const
{
    for (const second::ArrangementButton& b : second::kArrangementButtons)
        if (b.id == arrangement_->checkedId())
            return b.arrangement;
    return second::Arrangement::None;
}

void ExchangerDialog::calculate()
{
    const second::Mode mode = selectedMode();
    // Collecting: the record and the runners-up list are built from the outcome.
    lastOutcome_ = second::runFields(fieldTexts(), mode, selectedArrangement(), width(), {.collect = true});
    const second::Outcome& outcome = *lastOutcome_;
    applying_ = true;
    lastWritten_.clear();
    for (const second::FieldWrite& write : outcome.writes) {
        if (QLineEdit* edit = field(write.id)) {
            edit->setText(QString::fromUtf8(write.text));
            edit->setCursorPosition(0);  // a long number shows its leading digits
            lastWritten_.insert(write.id);
            cleanCase_.fields[write.id] = write.text;  // a click's writes are no unsaved edits
        }
    }
    applying_ = false;
    lastClick_ = clickInputs(mode);
    lastClickAt_ = common::record::localDateText();

    // What this click wrote is current; a result it did not write (a rating leaves
    // the design's losses, volume and compactness) shows an earlier click's text.
    const auto read = second::fieldsRead(mode);
    for (int id : second::fieldsWritten()) {
        const bool earlier = !lastWritten_.count(id) && std::find(read.begin(), read.end(), id) == read.end() &&
                             !field(id)->text().isEmpty();
        setResultNote(id, earlier ? earlierClickNote() : QString());
    }
    updateCaption();

    if (outcome.drawing) {
        drawing_ = outcome.drawing;
        update();
    }
    if (outcome.noSolution) {
        // The fixed message, and on a second line a cause the inputs show, if any.
        QString message = QString::fromUtf8(second::noSolutionMessage());
        const std::string cause = second::noSolutionCause(fieldTexts(), mode);
        if (!cause.empty())
            message += QStringLiteral("\n可能的原因：") + QString::fromUtf8(cause);
        messageSink_(message);
    }
    if (runnersUp_ && runnersUp_->isVisible() && !keepRunnersUpList_)
        showRunnersUp();
}

ExchangerDialog::ClickInputs ExchangerDialog::clickInputs(second::Mode mode) const
{
    ClickInputs in{selectedMode(), selectedArrangement(), {}};
    for (int id : second::fieldsRead(mode))
        in.read[id] = field(id)->text();
    return in;
}

bool ExchangerDialog::inputsChangedSinceClick() const
{
    return lastClick_ && !(clickInputs(lastClick_->mode) == *lastClick_);
}

void ExchangerDialog::inputsChanged()
{
    if (applying_)
        return;
    updateCaption();
    if (!lastClick_)
        return;
    const bool same = !inputsChangedSinceClick();
    const auto read = second::fieldsRead(selectedMode());
    for (int id : lastWritten_) {
        if (std::find(read.begin(), read.end(), id) != read.end() || field(id)->text().isEmpty())
            setResultNote(id, QString());  // an input now, or nothing to mark
        else
            setResultNote(id, same ? QString() : outdatedNote());
    }
}

void ExchangerDialog::setResultNote(int id, const QString& note)
{
    if (note.isEmpty())
        resultNotes_.erase(id);
    else
        resultNotes_[id] = note;
    refreshFieldLook(id);
}

QString ExchangerDialog::resultNote(int id) const
{
    const auto it = resultNotes_.find(id);
    return it == resultNotes_.end() ? QString() : it->second;
}

void ExchangerDialog::reject()
{
    if (settleUnsavedChanges())
        QDialog::reject();
}

bool ExchangerDialog::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusOut)
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && edit->isReadOnly()) {
            edit->deselect();
            edit->setCursorPosition(0);
        }
    return QDialog::eventFilter(watched, event);
}

void ExchangerDialog::showAbout()
{
    AboutBox box(this);
    box.exec();
}

void ExchangerDialog::selectPage(int page)
{
    const PageAction action = pageAction(page);
    switch (action.visibility) {
    case PageVisibility::ShowAllColumns:
        for (const ControlEntry& entry : dialogControls())
            if (entry.kind == ControlKind::Edit || entry.kind == ControlKind::LabelButton ||
                entry.kind == ControlKind::UnitButton)
                controls_.at(entry.id)->setVisible(true);
        break;
    case PageVisibility::ShowPageSet: setVisibleIds(kPageSet, true); break;
    case PageVisibility::NoChange: break;
    case PageVisibility::HidePageSet: setVisibleIds(kPageSet, false); break;
    }
    setLocks(action.lock, action.unlock);
}

void ExchangerDialog::setLocks(std::span<const int> lock, std::span<const int> unlock)
{
    for (int id : lock)
        fields_.at(id)->setReadOnly(true);
    for (int id : unlock)
        fields_.at(id)->setReadOnly(false);
    for (int id : lock)
        refreshFieldLook(id);
    for (int id : unlock)
        refreshFieldLook(id);
}

void ExchangerDialog::setVisibleIds(std::span<const int> ids, bool visible)
{
    for (int id : ids)
        controls_.at(id)->setVisible(visible);
}

void ExchangerDialog::keyPressEvent(QKeyEvent* event)
{
    // Enter never closes the dialog: it presses a focused push button (the buttons
    // leave Enter to the dialog) and does nothing anywhere else. Esc still closes it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (auto* button = qobject_cast<QPushButton*>(focusWidget()); button && button->isVisible())
            button->click();
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void ExchangerDialog::contextMenuEvent(QContextMenuEvent* event)
{
    systemMenu_->popup(event->globalPos());
    event->accept();
}

void ExchangerDialog::paintEvent(QPaintEvent* event)
{
    QDialog::paintEvent(event);
    if (drawing_) {
        QPainter painter(this);
        paintDrawing(painter, *drawing_);
    }
}

}  // namespace second::app
