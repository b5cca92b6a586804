// The exchanger dialog, driven offscreen: start state, pages, locks, Tab order, About,
// keyboard, and the hand-over of field texts to the calculation and back.
#include <memory>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "common/qt_translations.h"
#include "common/version.h"
#include "dialog_layout.h"
#include "exchanger_app.h"
#include "exchanger_dialog.h"
#include "schematic_painter.h"
#include "second/request.h"

using second::app::ControlKind;
using second::app::ExchangerDialog;

namespace {

// Fails a test instead of letting it hang when a modal dialog stays open: a modal widget
// seen on two ticks in a row is closed and reported.
class ModalWatchdog : public QObject {
public:
    ModalWatchdog()
    {
        // With ticks 500 ms apart, a modal widget has to stay open for between half a second and a
        // second before it is reported, so boxes that a test opens and answers promptly go
        // unnoticed.
        timer_.setInterval(500);
        connect(&timer_, &QTimer::timeout, this, &ModalWatchdog::check);
    }
    // Resets what the last test left, so each test is judged only by its own dialogs. The timer
    // needs a running event loop; it also ticks in the nested loop of a blocking modal dialog,
    // which is what lets the watchdog end such a wait.
    void start()
    {
        seen_ = nullptr;
        unexpected_.clear();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    const QString& unexpected() const { return unexpected_; }

private:
    void check()
    {
        QWidget* modal = QApplication::activeModalWidget();
        // The first sighting is only remembered in seen_; the second one in a row counts as stuck.
        // The null test comes first because two null pointers would compare equal whenever no
        // modal widget is open.
        if (modal && modal == seen_) {
            unexpected_ = QStringLiteral("%1 \"%2\"")
                              .arg(QString::fromLatin1(modal->metaObject()->className()), modal->windowTitle());
            // A dialog is rejected rather than closed, because reject() ends a blocking exec()
            // directly, while a close event may be ignored. Other modal widgets have no reject()
            // and can only be closed.
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->reject();
            else
                modal->close();
            // Forgets the widget just closed, so whatever is modal next gets its own two ticks. A
            // later report overwrites unexpected_, which therefore names the last offender.
            modal = nullptr;
        }
        seen_ = modal;
    }
    QTimer timer_;
    // A QPointer turns null when its widget is destroyed, so a new dialog allocated at the same
    // address is not taken for the one seen before.
    QPointer<QWidget> seen_;
    QString unexpected_;
};

// Everything a user can see or change, for "nothing happened" checks.
struct DialogState {
    // The three maps are keyed by control number; texts and readOnly cover kFieldIds, visible
    // covers each numbered control of the layout.
    std::map<int, QString> texts;
    std::map<int, bool> readOnly;
    std::map<int, bool> visible;
    // Kept as two flags because neither radio button need be checked.
    bool aligned, staggered;
    // The text and not the index, since the mode list is editable and its text may match no item.
    QString mode;
    int page;
    // Compares member by member, so a new member is included in the "nothing happened" checks as
    // soon as state() fills it.
    bool operator==(const DialogState&) const = default;
};

// Ascending order matters: editableFields() returns its matches in this order, and the tests
// compare them with ascending lists.
const std::vector<int> kFieldIds = {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1020, 1021, 1022, 1023, 1024,
                                    1025, 1026, 1028, 1029, 1030, 1031, 1032, 1033, 1044, 1085, 1086, 1087, 1089};
// The fields open for typing at start-up, which are also the ones kDesignCase fills.
const std::vector<int> kDesignInputs = {1001, 1002, 1003, 1004, 1005, 1022, 1023, 1026, 1028};

using Inputs = std::vector<std::pair<int, QString>>;
const Inputs kDesignCase = {{1001, "80"},   {1002, "50"},  {1003, "20000"}, {1004, "20"}, {1005, "40"},
                            {1022, "3000"}, {1023, "100"}, {1026, "5"},     {1028, "45"}};
// Fills the ten fields that the rating button unlocks. Compared with the design case, 1000, 1020
// and 1021 are given, while 1002 and 1005 are not.
const Inputs kRatingCase = {{1000, "30000"}, {1001, "80"},   {1003, "20000"}, {1004, "20"}, {1020, "20"},
                            {1021, "25"},    {1022, "3000"}, {1023, "100"},   {1026, "5"},  {1028, "45"}};

// Grabbed images are converted to this opaque format, so the pixel comparisons depend on colour
// alone and not on the format the platform grabs in.
QImage::Format kImageFormat = QImage::Format_RGB32;

}  // namespace

// Test data columns hold their values by meta type, so both types must be declared before
// addColumn and QFETCH use them, and outside any namespace.
Q_DECLARE_METATYPE(second::Mode)
Q_DECLARE_METATYPE(Inputs)

class ExchangerDialogTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ExchangerDialog> dialog_;
    // Collects what the dialog would tell the user. The sink set in init() appends here, so tests
    // can count messages without a box opening.
    QStringList messages_;
    ModalWatchdog watchdog_;

    // Looks up a control by number and checks its class. A missing control and a wrong class both
    // give a null cast, and qFatal then aborts the whole run, so callers can use the result
    // without a null check.
    template <class T = QWidget>
    T* ctl(int id) const
    {
        auto* w = qobject_cast<T*>(dialog_->control(id));
        if (!w)
            qFatal("control %d missing or of the wrong kind", id);
        return w;
    }
    QLineEdit* edit(int id) const { return dialog_->field(id); }
    QComboBox* modeBox() const { return ctl<QComboBox>(1038); }
    QTabWidget* tabs() const { return ctl<QTabWidget>(1041); }

    // Takes a snapshot to compare before and after an action. isVisible() is false for every child
    // of a hidden dialog, so two snapshots are comparable only if the dialog is on screen for
    // both.
    DialogState state() const
    {
        DialogState s;
        for (int id : kFieldIds) {
            s.texts[id] = edit(id)->text();
            s.readOnly[id] = edit(id)->isReadOnly();
        }
        // Entries numbered 0 are skipped: the number is the map key and the lookup key, so it has
        // to identify a single control.
        for (const auto& entry : second::app::dialogControls())
            if (entry.id != 0)
                s.visible[entry.id] = dialog_->control(entry.id)->isVisible();
        s.aligned = ctl<QRadioButton>(1016)->isChecked();
        s.staggered = ctl<QRadioButton>(1017)->isChecked();
        s.mode = modeBox()->currentText();
        s.page = tabs()->currentIndex();
        return s;
    }

    std::vector<int> editableFields() const
    {
        std::vector<int> ids;
        for (int id : kFieldIds)
            if (!edit(id)->isReadOnly())
                ids.push_back(id);
        return ids;
    }

    // The numbered control that owns a focus widget (the tab bar belongs to 1041, the
    // combo's line edit to 1038).
    int ownerId(QWidget* w) const
    {
        // Climbs until the widget is a direct child of the dialog, whose object name is its
        // number: from the combo's line edit up to the combo gives 1038. A null widget or the
        // dialog itself gives -1, and a name that is no number gives 0.
        for (; w && w != dialog_.get(); w = w->parentWidget())
            if (w->parentWidget() == dialog_.get())
                return w->objectName().toInt();
        return -1;
    }

    // Sets only the listed fields and leaves the others as they are, so a second fill() in the
    // same test lies over earlier inputs and results. setText() also works on locked fields, as
    // read-only stops typing alone.
    void fill(const Inputs& inputs)
    {
        for (const auto& [id, text] : inputs)
            edit(id)->setText(text);
    }
    void clickCalculate() { QTest::mouseClick(ctl<QPushButton>(1027), Qt::LeftButton); }

private slots:
    void initTestCase() { second::app::ExchangerApp::prepareApplication(); }

    void init()
    {
        // Every test gets a new dialog, so no text, lock, page or drawing carries over.
        messages_.clear();
        dialog_ = std::make_unique<ExchangerDialog>();
        dialog_->setMessageSink([this](const QString& text) { messages_ << text; });
        // A fixed Discard answer, so that closing a dialog with typed inputs, as the Esc rows of
        // keys() do, needs nobody to reply.
        dialog_->setUnsavedQuestion([](const QString&) { return common::UnsavedChoice::Discard; });
        dialog_->show();
        dialog_->activateWindow();
        // Keyboard tests depend on this wait: QApplication::focusWidget() is null until the window
        // is active, and key clicks go to that widget.
        QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
        watchdog_.start();
    }

    void cleanup()
    {
        // The check comes last because a failing QVERIFY2 returns at once; the timer is then
        // already stopped and the dialog already destroyed.
        watchdog_.stop();
        dialog_.reset();
        QVERIFY2(watchdog_.unexpected().isEmpty(),
                 qPrintable(QStringLiteral("modal dialog left open: ") + watchdog_.unexpected()));
    }

    void startState()
    {
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("second"));
        QCOMPARE(dialog_->size(), QSize(726, 752));
        // Equal minimum and maximum sizes mean the user cannot resize the dialog. The pixel
        // positions in the other tests rely on that.
        QCOMPARE(dialog_->minimumSize(), dialog_->maximumSize());
        QCOMPARE(tabs()->currentIndex(), 0);
        QCOMPARE(tabs()->count(), 4);
        // The spaces around the caption are part of the tab's text and widen the tab.
        QCOMPARE(tabs()->tabText(3), QStringLiteral("    强度计算    "));
        QVERIFY(ctl<QRadioButton>(1016)->isChecked());
        QVERIFY(!ctl<QRadioButton>(1017)->isChecked());
        QCOMPARE(modeBox()->count(), 2);
        QCOMPARE(modeBox()->itemText(0), QStringLiteral("设计"));
        QCOMPARE(modeBox()->itemText(1), QStringLiteral("校核"));
        QCOMPARE(modeBox()->currentIndex(), 0);
        QVERIFY(modeBox()->isEditable());
        QCOMPARE(dialog_->selectedMode(), second::Mode::Design);
        for (int id : kFieldIds)
            QVERIFY2(edit(id)->text().isEmpty(), qPrintable(QString::number(id)));
        QCOMPARE(editableFields(), kDesignInputs);
        for (const auto& entry : second::app::dialogControls())
            if (entry.id != 0)
                QVERIFY2(dialog_->control(entry.id)->isVisible(), qPrintable(QString::number(entry.id)));
        QVERIFY(!dialog_->drawing());
        QVERIFY(!dialog_->windowIcon().isNull());
        // No push button is the default one, so nothing waits for Enter.
        for (auto* b : dialog_->findChildren<QPushButton*>())
            QVERIFY(!b->isDefault() && !b->autoDefault());
    }

    void placesAndCaptions_data()
    {
        QTest::addColumn<int>("id");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("caption");
        // Dialog units × 6/4 and × 12/8, halves rounded up.
        QTest::newRow("hot flow field") << 1000 << QRect(119, 173, 54, 18) << QString();
        // Worked through for this row: 355, 357, 78 and 30 dialog units times 1.5 give 532.5,
        // 535.5, 117 and 45, and the two halves round up to 533 and 536.
        QTest::newRow("calculate") << 1027 << QRect(533, 536, 117, 45) << QStringLiteral("计算");
        QTest::newRow("tab control") << 1041 << QRect(24, 96, 438, 566) << QString();
        QTest::newRow("duty unit in watts") << 1076 << QRect(294, 171, 33, 21) << QStringLiteral("W");
        QTest::newRow("design mode button") << 1094 << QRect(566, 365, 48, 17) << QStringLiteral("设计");
        QTest::newRow("staggered") << 1017 << QRect(509, 407, 45, 26) << QStringLiteral("叉流");
        QTest::newRow("caption 1065") << 1065 << QRect(336, 204, 102, 23) << QStringLiteral("总传热系数(计算)");
    }
    void placesAndCaptions()
    {
        QFETCH(int, id);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        QWidget* w = ctl(id);
        QCOMPARE(w->geometry(), geometry);
        QCOMPARE(w->objectName(), QString::number(id));
        // Only buttons have a caption to compare; for the field and the tab control the empty
        // caption column is not checked.
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            QCOMPARE(b->text(), caption);
    }

    void framesAndTitle()
    {
        auto* title = dialog_->findChild<QLabel*>(QStringLiteral("title"));
        QVERIFY(title);
        QCOMPARE(title->text(), QStringLiteral("管壳式换热器可视化设计"));
        QCOMPARE(title->geometry(), QRect(80, 23, 333, 59));
        QCOMPARE(title->alignment(), Qt::AlignCenter);
        QCOMPARE(title->frameShape(), QFrame::Box);
        auto* group = dialog_->findChild<QGroupBox*>(QStringLiteral("groupBox"));
        QVERIFY(group);
        QCOMPARE(group->title(), QStringLiteral("选择参数区"));
        // The frames lie behind the controls they surround.
        const QObjectList& children = dialog_->children();
        // Qt paints siblings in child order and offers mouse events to the last one first, so a
        // lower index means further back. If a frame came later than its controls, it would cover
        // them and take their clicks.
        const auto stackIndex = [&](QObject* o) { return children.indexOf(o); };
        QVERIFY(stackIndex(tabs()) < stackIndex(edit(1000)));
        QVERIFY(stackIndex(group) < stackIndex(ctl(1016)));
        // childAt() returns the topmost child at a point, so these two checks confirm the stacking
        // order by its effect on the mouse.
        QCOMPARE(dialog_->childAt(edit(1000)->geometry().center()), edit(1000));
        QCOMPARE(dialog_->childAt(ctl(1094)->geometry().center()), ctl(1094));
    }

    void tabPages()
    {
        // True only if every control of the set agrees with the expectation, so
        // pageSetVisible(false) means all are hidden, not merely some.
        const auto pageSetVisible = [this](bool expected) {
            for (int id : second::app::kPageSet)
                if (ctl(id)->isVisible() != expected)
                    return false;
            return true;
        };
        // The order of the visits matters. Page 2 opens 1087 and 1089, page 1 opens 1085 and 1086
        // instead, and page 0 locks all four, but page 3 leaves the locks as it finds them. Coming
        // from page 1 it therefore still shows 1085 and 1086 as editable.
        tabs()->setCurrentIndex(3);
        QVERIFY(pageSetVisible(false));
        QVERIFY(ctl(1023)->isVisible() && ctl(1052)->isVisible());
        tabs()->setCurrentIndex(2);
        QVERIFY(pageSetVisible(false));
        QCOMPARE(editableFields(),
                 (std::vector<int>{1001, 1002, 1003, 1004, 1005, 1022, 1023, 1026, 1028, 1087, 1089}));
        tabs()->setCurrentIndex(1);
        QVERIFY(pageSetVisible(true));
        QCOMPARE(editableFields(),
                 (std::vector<int>{1001, 1002, 1003, 1004, 1005, 1022, 1023, 1026, 1028, 1085, 1086}));
        tabs()->setCurrentIndex(3);
        QVERIFY(pageSetVisible(false));
        QCOMPARE(editableFields(),
                 (std::vector<int>{1001, 1002, 1003, 1004, 1005, 1022, 1023, 1026, 1028, 1085, 1086}));
        tabs()->setCurrentIndex(0);
        QVERIFY(pageSetVisible(true));
        QCOMPARE(editableFields(), kDesignInputs);
        // A click on a tab switches pages as well.
        QTabBar* bar = tabs()->tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(3).center());
        QCOMPARE(tabs()->currentIndex(), 3);
        QVERIFY(pageSetVisible(false));
    }

    void modeButtons()
    {
        auto* design = ctl<QPushButton>(1094);
        auto* rating = ctl<QPushButton>(1095);
        QTest::mouseClick(rating, Qt::LeftButton);
        QCOMPARE(editableFields(), (std::vector<int>{1000, 1001, 1003, 1004, 1020, 1021, 1022, 1023, 1026, 1028}));
        // The 校核 button changes which fields can be typed in, while the calculation takes its mode
        // from the list 1038, which still says 设计.
        QCOMPARE(dialog_->selectedMode(), second::Mode::Design);  // the locks do not pick the mode
        QTest::mouseClick(design, Qt::LeftButton);
        QCOMPARE(editableFields(), kDesignInputs);
    }

    void captionButtonsDoNothing()
    {
        fill(kDesignCase);
        const DialogState before = state();
        int pressed = 0;
        for (const auto& entry : second::app::dialogControls()) {
            if (entry.kind != ControlKind::LabelButton && entry.kind != ControlKind::UnitButton)
                continue;
            QTest::mouseClick(ctl<QPushButton>(entry.id), Qt::LeftButton);
            ++pressed;
        }
        // The count of 43 proves that the loop really clicked something; with a filter that
        // matched no control, the state comparison would pass without testing anything.
        QCOMPARE(pressed, 28 + 15);
        QVERIFY(state() == before);
        QVERIFY(dialog_->isVisible());
    }

    void tabOrder_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::newRow("1000 -> 1001") << 1000 << 1001;
        QTest::newRow("1007 -> radio 1016") << 1007 << 1016;
        QTest::newRow("1026 -> calculate") << 1026 << 1027;
        QTest::newRow("calculate -> 1028") << 1027 << 1028;
        QTest::newRow("1033 -> mode list") << 1033 << 1038;
        QTest::newRow("mode list -> tab control") << 1038 << 1041;
        QTest::newRow("tab control -> 1044") << 1041 << 1044;
        QTest::newRow("1044 -> caption 1045") << 1044 << 1045;
        // The stop after 1058 is 1060, so the Tab order cannot be worked out by adding one to the
        // number.
        QTest::newRow("1058 -> 1060") << 1058 << 1060;
        QTest::newRow("unit 1084 -> 1085") << 1084 << 1085;
        QTest::newRow("1089 -> caption 1090") << 1089 << 1090;
        QTest::newRow("1093 -> mode button 1094") << 1093 << 1094;
        QTest::newRow("1095 wraps to 1000") << 1095 << 1000;
    }
    void tabOrder()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        ctl(from)->setFocus(Qt::TabFocusReason);
        // Confirms that the control accepted the focus. If it had refused, Tab would start from
        // somewhere else and the next check would say nothing about this pair.
        QCOMPARE(ownerId(QApplication::focusWidget()), from);
        // The key goes to the widget that really holds the focus, which for 1038 and 1041 may be
        // an inner widget and not the numbered control; ownerId() maps it back.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(ownerId(QApplication::focusWidget()), to);
    }

    void aboutFromContextMenu()
    {
        const QPoint background(700, 700);
        // The point must lie on bare dialog, so that the menu is tested where a right click
        // reaches the dialog itself and no child control.
        QCOMPARE(dialog_->childAt(background), nullptr);
        QContextMenuEvent event(QContextMenuEvent::Mouse, background, dialog_->mapToGlobal(background));
        QApplication::sendEvent(dialog_.get(), &event);
        QMenu* menu = dialog_->systemMenu();
        QTRY_VERIFY(menu->isVisible());
        const QList<QAction*> actions = menu->actions();
        QVERIFY(actions.size() >= 2);  // the About entry comes last, behind a separator
        QVERIFY(actions[actions.size() - 2]->isSeparator());
        QAction* const about = actions.last();
        QCOMPARE(about->text(), QStringLiteral("关于 second(&A)..."));

        QString caption, version;
        QSize size;
        bool okIsDefault = false;
        // Queued before the menu click, because a modal box opened by that click can keep
        // mouseClick() from returning. The lambda runs once events are processed again, reads the
        // box and closes it. If it finds no box, the strings stay empty and the comparisons below
        // fail.
        QTimer::singleShot(0, this, [&] {
            QWidget* box = QApplication::activeModalWidget();
            if (!box)
                return;
            caption = box->windowTitle();
            size = box->size();
            if (auto* v = box->findChild<QLabel*>(QStringLiteral("versionText")))
                version = v->text();
            auto* ok = box->findChild<QPushButton*>(QStringLiteral("1"));
            if (ok && ok->text() == QStringLiteral("确定")) {
                // Read before the click, since the click closes the box and the button may be gone
                // afterwards.
                okIsDefault = ok->isDefault();
                QTest::mouseClick(ok, Qt::LeftButton);
            }
        });
        QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(about).center());
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(caption, QStringLiteral("关于 second"));
        QCOMPARE(size, QSize(353, 83));
        QCOMPARE(version, QStringLiteral("second %1 版").arg(QString::fromUtf8(common::kVersion)));
        QVERIFY(okIsDefault);
        QCOMPARE(QApplication::activeModalWidget(), nullptr);  // "确定" closed it
        QVERIFY(dialog_->isVisible());
    }

    void keys_data()
    {
        QTest::addColumn<int>("focus");
        // Held as int so the column needs no meta type of its own; keys() casts it back to
        // Qt::Key.
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("staysOpen");
        QTest::newRow("Enter in an edit field") << 1001 << int(Qt::Key_Return) << true;
        QTest::newRow("keypad Enter in a locked field") << 1000 << int(Qt::Key_Enter) << true;
        QTest::newRow("Enter on a radio button") << 1016 << int(Qt::Key_Return) << true;
        QTest::newRow("Enter in the mode list") << 1038 << int(Qt::Key_Return) << true;
        QTest::newRow("Enter on a caption button") << 1046 << int(Qt::Key_Return) << true;
        QTest::newRow("Esc in an edit field") << 1001 << int(Qt::Key_Escape) << false;
        QTest::newRow("Esc on a button") << 1094 << int(Qt::Key_Escape) << false;
    }
    void keys()
    {
        QFETCH(int, focus);
        QFETCH(int, key);
        QFETCH(bool, staysOpen);
        fill(kDesignCase);
        const DialogState before = state();
        ctl(focus)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        QCOMPARE(dialog_->isVisible(), staysOpen);
        // The full state is compared only while the dialog is open: closing hides every control,
        // which would change all the visibility flags.
        if (staysOpen)
            QVERIFY(state() == before);
        else
            QCOMPARE(dialog_->result(), int(QDialog::Rejected));
    }

    void programEndsWhenDialogCloses()
    {
        // The application object shows its own dialog modally; the close box ends the run.
        dialog_->hide();
        QString shown;
        // Must be queued before run(), which blocks until the dialog closes. If another kind of
        // modal widget were active, shown would stay empty and the last comparison would fail.
        QTimer::singleShot(0, this, [&] {
            if (auto* dialog = qobject_cast<ExchangerDialog*>(QApplication::activeModalWidget())) {
                shown = dialog->windowTitle();
                dialog->close();
            }
        });
        second::app::ExchangerApp app;
        QCOMPARE(app.run(), 0);
        QCOMPARE(shown, QStringLiteral("second"));
    }

    void enterPressesFocusedButton()
    {
        // Enter on the focused rating button switches the locks as a click would.
        ctl(1095)->setFocus(Qt::TabFocusReason);
        // QPushButton reacts to Enter by itself only when it is default or auto-default.
        // startState() requires both to be off, so this behaviour has to come from the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(dialog_->isVisible());
        QVERIFY(!edit(1000)->isReadOnly());
        QVERIFY(edit(1002)->isReadOnly());
    }

    void calculationWrites_data()
    {
        QTest::addColumn<Inputs>("inputs");
        QTest::addColumn<QString>("modeText");
        QTest::addColumn<bool>("staggered");
        QTest::addColumn<second::Mode>("mode");
        QTest::newRow("design, aligned") << kDesignCase << QStringLiteral("设计") << false << second::Mode::Design;
        QTest::newRow("design, staggered") << kDesignCase << QStringLiteral("设计") << true << second::Mode::Design;
        QTest::newRow("rating") << kRatingCase << QStringLiteral("校核") << false << second::Mode::Rating;
        QTest::newRow("typed item text") << kRatingCase << QStringLiteral("校核") << true << second::Mode::Rating;
        // The trailing space makes the text differ from the item 设计, and the match is exact, so
        // the mode becomes None and the calculation writes nothing.
        QTest::newRow("typed text that is no item")
            << kDesignCase << QStringLiteral("设计 ") << false << second::Mode::None;
    }
    void calculationWrites()
    {
        QFETCH(Inputs, inputs);
        QFETCH(QString, modeText);
        QFETCH(bool, staggered);
        QFETCH(second::Mode, mode);
        fill(inputs);
        ctl<QRadioButton>(staggered ? 1017 : 1016)->setChecked(true);
        // Only this row picks the item from the list. The others type the text, so both ways of
        // setting the mode are covered.
        if (QTest::currentDataTag() == QByteArray("rating"))
            modeBox()->setCurrentIndex(1);  // chosen from the list
        else
            modeBox()->setEditText(modeText);  // typed
        QCOMPARE(dialog_->selectedMode(), mode);

        // The inputs are read back from the fields and not taken from the test data, so the direct
        // call gets exactly what the dialog will hand over, including the empty fields.
        second::FieldTexts texts;
        for (int id : kFieldIds)
            texts[id] = edit(id)->text().toStdString();
        const auto arrangement = staggered ? second::Arrangement::Staggered : second::Arrangement::Aligned;
        const second::Outcome expected = second::runFields(texts, mode, arrangement, 726);

        // Starts from the present texts and overlays the expected writes, so a field without a
        // write must keep its text. This catches stray writes as well as missing ones.
        std::map<int, QString> after;
        for (int id : kFieldIds)
            after[id] = edit(id)->text();
        for (const auto& w : expected.writes)
            after[w.id] = QString::fromStdString(w.text);

        clickCalculate();
        for (int id : kFieldIds)
            QCOMPARE(edit(id)->text(), after[id]);
        // The dialog is new, so no older drawing can be left over and both sides are empty when
        // the calculation draws nothing.
        QCOMPARE(dialog_->drawing(), expected.drawing);
        QCOMPARE(messages_.size(), expected.noSolution ? 1 : 0);
        if (mode == second::Mode::None)
            QVERIFY(expected.writes.empty() && !expected.drawing);
    }

    void drawingSurvivesRepaints()
    {
        fill(kDesignCase);
        clickCalculate();
        QVERIFY2(dialog_->drawing(), "a design calculation must leave a drawing");
        // A copy, because the dialog's own drawing is replaced by the next design calculation and
        // is compared with this one below.
        const auto drawing = *dialog_->drawing();

        const auto checkPixels = [this] {
            const QImage image = dialog_->grab().toImage().convertToFormat(kImageFormat);
            // With a width of 726 the square starts at x 476. Its right and bottom edges are
            // exclusive, so the last border pixel is (725, 249) and (476, 250) already shows the
            // dialog's background.
            const int rx = dialog_->width();
            // The square (Rx - 250, 0, Rx, 250): black border, white inside.
            QCOMPARE(image.pixelColor(rx - 250, 0), QColor(Qt::black));
            QCOMPARE(image.pixelColor(rx - 1, 249), QColor(Qt::black));
            QCOMPARE(image.pixelColor(rx - 250, 250), dialog_->palette().color(QPalette::Window));
            QCOMPARE(image.pixelColor(rx - 5, 245), QColor(Qt::white));
            // The first tube (Rx - 240, 10, Rx - 220, 30): red rim, white bore.
            QCOMPARE(image.pixelColor(rx - 240, 19), QColor(Qt::red));
            QCOMPARE(image.pixelColor(rx - 230, 10), QColor(Qt::red));
            QCOMPARE(image.pixelColor(rx - 230, 20), QColor(Qt::white));
            // x is 521 here, 25 pixels right of the first tube's top at 496.
            QCOMPARE(image.pixelColor(rx - 205, 10), QColor(Qt::red));  // second tube of the top row
        };
        checkPixels();
        // repaint() paints at once, without waiting for the event loop, so the second check sees
        // the result of a further paint.
        dialog_->repaint();
        checkPixels();

        // A rating calculation leaves the drawing; the next design replaces it.
        fill(kRatingCase);
        modeBox()->setCurrentIndex(1);
        clickCalculate();
        QVERIFY(dialog_->drawing() == drawing);
        checkPixels();
        modeBox()->setCurrentIndex(0);
        fill(kDesignCase);
        // Has to follow fill(), which puts 100 back into this field.
        edit(1023)->setText(QStringLiteral("2"));  // one row: a single tube
        clickCalculate();
        QVERIFY(dialog_->drawing() != drawing);
        const QImage image = dialog_->grab().toImage().convertToFormat(kImageFormat);
        QCOMPARE(image.pixelColor(dialog_->width() - 205, 10), QColor(Qt::white));  // second tube gone
    }

    void noSolutionMessage()
    {
        // All fields empty: every grid point fails the wall check (the heat balance is
        // 0/0), so the best record stays empty and the dialog must say so.
        clickCalculate();
        QCOMPARE(messages_.size(), 1);
        // Only the first line is compared, so the dialog may add further lines to the message.
        QCOMPARE(messages_.first().section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(second::noSolutionMessage()));
        QVERIFY(!messages_.first().isEmpty());
        QVERIFY(dialog_->drawing());  // design still draws
    }

    // Qt's own Chinese texts: the dialog's own message box (here the no-solution
    // warning after a design run on empty fields) shows its standard button as "确定".
    void messageBoxButtonInChinese()
    {
        // Held for the length of the test: destroying a QTranslator also takes it out of the
        // application, so later tests run without these texts. It is declared before the dialog
        // and so outlives it.
        const std::unique_ptr<QTranslator> chinese(common::installQtChineseTranslation());
        QVERIFY2(chinese, "qtbase_zh_CN.qm is missing (Debian package qt6-translations-l10n)");
        ExchangerDialog dialog;  // with its own sink, a message box
        dialog.show();
        QStringList buttons;
        // Queued before the click, since the box blocks until it is accepted. With no message box
        // found, the list stays empty and the comparison fails.
        QTimer::singleShot(0, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text();
                box->accept();
            }
        });
        // ctl() searches the fixture's dialog_, so the button of this local dialog is fetched
        // directly.
        QTest::mouseClick(static_cast<QPushButton*>(dialog.control(1027)), Qt::LeftButton);
        QCOMPARE(buttons, QStringList{QStringLiteral("确定")});
    }

    void arcAngles_data()
    {
        QTest::addColumn<QRect>("box");  // left, top, right, bottom packed as (l, t) (r, b)
        QTest::addColumn<QPoint>("start");
        QTest::addColumn<QPoint>("end");
        // Angles are in sixteenths of a degree, as QPainter takes them: 0 at 3 o'clock, positive
        // counter-clockwise. The first row starts straight down at -90 degrees, ends at 0 and so
        // spans 90.
        QTest::addColumn<int>("start16");
        QTest::addColumn<int>("span16");
        // Quarter shell outline of radius 40 at (476, 0): from straight down to straight right.
        QTest::newRow("quarter circle") << QRect(QPoint(436, -40), QPoint(516, 40)) << QPoint(476, 40) << QPoint(516, 0)
                                        << -90 * 16 << 90 * 16;
        // Both points lie on the same ray from the centre (50, 50), though at different distances.
        // The span would be 0, but equal radials stand for the full 360 degrees.
        QTest::newRow("same radial: whole ellipse")
            << QRect(QPoint(0, 0), QPoint(100, 100)) << QPoint(100, 50) << QPoint(200, 50) << 0 << 360 * 16;
        // The start lies 100 right of and 50 below the centre (100, 50). Scaled by the half axes
        // 100 and 50 this is (1, 1), hence -45 degrees, where the plain angle of the ray would be
        // about -26.6. The end is straight up at 90, so the span is 135.
        QTest::newRow("ellipse, radial not parametric")
            << QRect(QPoint(0, 0), QPoint(200, 100)) << QPoint(200, 100) << QPoint(100, 0) << -45 * 16 << 135 * 16;
        // From -90 degrees counter-clockwise to the left side at 180 the span is 270; the arc
        // passes 0 on the way and must not be cut or turned round there.
        QTest::newRow("wraps through 3 o'clock")
            << QRect(QPoint(0, 0), QPoint(100, 100)) << QPoint(50, 100) << QPoint(0, 50) << -90 * 16 << 270 * 16;
    }
    void arcAngles()
    {
        // QRect built from two points includes both, so width() is one more than their distance.
        // For 436 to 516 it is 81, and left + width - 1 gives back 516, the right edge the
        // primitive needs.
        QFETCH(QRect, box);
        QFETCH(QPoint, start);
        QFETCH(QPoint, end);
        QFETCH(int, start16);
        QFETCH(int, span16);
        // clang-format off
        second::DrawPrimitive arc{second::DrawPrimitive::Kind::Arc, box.left(), box.top(),
                                  box.left() + box.width() - 1, box.top() + box.height() - 1,
                                  start.x(), start.y(), end.x(), end.y(), {255, 0, 0}, std::nullopt};
        // clang-format on
        const second::app::ArcAngles a = second::app::arcAngles(arc);
        QCOMPARE(a.start16, start16);
        QCOMPARE(a.span16, span16);
    }
};

// Runs the private slots as tests, with init() and cleanup() around each data row, and takes the
// rows of a test from the slot of the same name ending in _data. The class is defined in this
// source file, so its moc output has to be included below it.
QTEST_MAIN(ExchangerDialogTest)
#include "exchanger_dialog_test.moc"
