// The main window driven as a user drives it, offscreen: start state, focus
// order, layout, the two calculations, fault messages, exit, progress.
#include <atomic>
#include <map>
#include <memory>

#include <QChart>
#include <QComboBox>
#include <QFileIconProvider>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTranslator>

#include "caption_widgets.h"
#include "chart_thinning.h"
#include "common/qt_translations.h"
#include "common/record_document.h"
#include "common/record_fields_dialog.h"
#include "common/round_trip.h"
#include "pipe_window.h"
#include "pipe_window_layout.h"
#include "profile_window.h"
#include "sizing_dialog.h"
#include "stale_export_box.h"
#include "tolvane1/case_file.h"
#include "tolvane1/fields.h"
#include "tolvane1/number_text.h"
#include "tolvane1/request.h"

using tolvane1::CalculationDetails;
using tolvane1::FieldTexts;
using tolvane1::Outcome;
using tolvane1::app::PipeWindow;

namespace {

// The nine inputs that are plain line edits. The two material lists are combo boxes, which field()
// cannot return, so enter() and toInputs() treat Combo1 and Combo2 separately.
const QStringList kInputFields = {"Txttin", "txtTw", "txtu", "txtw", "txtL1", "txtd1", "txtb", "txtb1", "txtb2"};
// The fifteen results either calculation may write. Tests fill them with "old" first, so a field
// the click left alone can be told from one it wrote. With the nine inputs they make the 24 fields
// startState() counts.
const QStringList kResultFields = {"txtt01", "Txtt02",    "txtt03",  "txtt1",      "txtt2",
                                   "txtt3",  "txtt1p",    "txtt2p",  "txtt3p",     "txtt_out",
                                   "txtQ1",  "txtQ_rate", "txtQ_lv", "txtR1_ping", "txtR2_ping"};

// Field name -> text; "Combo1"/"Combo2" set the list texts.
using Case = std::map<QString, QString>;

// The base case; other tests take it as it is or change one field through with(). Its 100 m of
// pipe are 200 segments of 0.5 m, the row count profileWindow() expects. Several tests rely on
// these numbers, such as the typed-back length "100" in staleExportAsks_data(), so a change here
// must be followed there.
const Case kRealisticCase = {
    {"Txttin", "300"},
    {"txtTw", "20"},
    {"txtu", "10"},
    {"txtw", "3"},
    {"txtL1", "100"},
    {"txtd1", "0.2"},
    {"txtb", "0.005"},
    {"txtb1", "0.05"},
    {"txtb2", "0.03"},
    {"Combo1", "保温材料硅酸铝"},
    {"Combo2", "保温材料石棉(580)"},
};

// Takes the case by value, so the shared constant stays as it is and calls can be nested to change
// several fields. A name the case lacks is added, one it has is replaced.
Case with(Case c, const QString& name, const QString& text)
{
    c[name] = text;
    return c;
}

// Builds the core's input from a case without going through the window, so calculation() can
// compare the two. The braces fill the members by position: the order here must follow their
// declaration, and two swapped names would still compile because the values are all texts.
FieldTexts toInputs(const Case& c)
{
    // A name missing from the case becomes an empty text, just as enter() empties the control for
    // it, so both sides describe the same inputs.
    auto get = [&](const char* name) {
        auto it = c.find(QString::fromUtf8(name));
        return it == c.end() ? std::string() : it->second.toStdString();
    };
    return {get("Txttin"), get("txtTw"), get("txtu"),  get("txtw"),   get("txtL1"), get("txtd1"),
            get("txtb"),   get("txtb1"), get("txtb2"), get("Combo1"), get("Combo2")};
}

// Does the picture hold any pixel other than the background in rows [top, bottom)?
bool hasInk(const QImage& image, int top, int bottom)
{
    // The top right pixel stands for the background. The labels checked here must leave that
    // corner blank; ink there would make nearly every other pixel count as ink.
    const QRgb background = image.pixel(image.width() - 1, 0);
    // The rows are cut to the picture, so a range that reaches past either edge is harmless, and
    // an empty range finds no ink.
    for (int y = std::max(top, 0); y < std::min(bottom, image.height()); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) != background)
                return true;
    return false;
}

}  // namespace

// Each test function, and each row of a data-driven one, runs between init() and cleanup() on a
// window of its own. Tests press the real buttons and read the real fields, while the message
// sink, the file chooser, the record fields editor and the calculations can be replaced to record
// what arrives or to force an outcome. A click returns only after its calculation and any message
// box are done, so whatever must act in between is put on a timer before the click. The watchdog
// looks at the open dialogs all the while.
class PipeWindowTest : public QObject {
    Q_OBJECT

private:
    // Created in init() and destroyed in cleanup(), so no field text, title or stale mark passes
    // from one test to the next.
    std::unique_ptr<PipeWindow> form;
    PipeWindow::MessageSink boxSink;  // the window's own sink, a message box
    bool boxesExpected = false;       // a test on the box sink closes its boxes itself
    QStringList messages;             // what the recording sink received
    QStringList titles;
    QStringList unexpectedDialogs;
    // Pointers kept only to be compared and counted. The dialogs are deleted when their
    // calculation ends, so an entry must not be dereferenced later.
    QList<QProgressDialog*> progressSeen;
    // Atomic because the watchdog sets it on the user-interface thread while a calculation reads
    // it on its worker thread.
    std::atomic<bool> progressShown{false};  // for a calculation thread waiting to be seen
    QTimer watchdog;

    // Finds a control by object name and type. A wrong name ends the whole test program at once
    // instead of returning null, which is why callers use the result unchecked.
    template <class W = QWidget>
    W* child(const QString& name)
    {
        W* w = form->findChild<W*>(name);
        if (!w)
            qFatal("no control %s", qPrintable(name));
        return w;
    }
    QLineEdit* field(const QString& name) { return child<QLineEdit>(name); }

    // Puts a whole case into the window. Controls the case does not name are emptied, so nothing
    // of an earlier case remains: enter(Case{}) clears all eleven inputs.
    void enter(const Case& c)
    {
        for (const QString& name : kInputFields)
            field(name)->setText(c.count(name) ? c.at(name) : QString());
        for (const char* list : {"Combo1", "Combo2"})
            child<QComboBox>(list)->setEditText(c.count(list) ? c.at(list) : QString());
    }

    // Types text character by character into the focused widget (QTest::keyClicks
    // cannot send Chinese characters).
    void type(QWidget* target, const QString& text)
    {
        // One press and one release for each UTF-16 unit. The key code says nothing; the line edit
        // inserts the event's text. The Chinese characters used in these tests take one unit each,
        // so none is split.
        for (QChar ch : text) {
            QTest::sendKeyEvent(QTest::Press, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
            QTest::sendKeyEvent(QTest::Release, target, Qt::Key_unknown, QString(ch), Qt::NoModifier);
        }
    }

    // Gives the control as the form names it, so focusOrder() reads "Combo1" and not the name of
    // the line edit inside the list.
    QWidget* focusedControl()
    {
        QWidget* w = QApplication::focusWidget();
        // A list's text part has the focus on the list's behalf.
        if (w && qobject_cast<QComboBox*>(w->parentWidget()))
            return w->parentWidget();
        return w;
    }

private slots:
    // Runs once, before init() builds the first window. It has to come first because layout()
    // compares font families and captionPlacement() depends on how the captions are drawn.
    void initTestCase() { tolvane1::app::installFonts(); }

    void init()
    {
        messages.clear();
        titles.clear();
        unexpectedDialogs.clear();
        progressSeen.clear();
        progressShown = false;
        boxesExpected = false;
        form = std::make_unique<PipeWindow>();
        // Taken before the recording sink replaces it, so a test can put the message box back with
        // setMessageSink(boxSink). It is made for this window and has to be fetched again for each
        // new one.
        boxSink = PipeWindow::defaultMessageSink(form.get());
        form->setMessageSink([this](const QString& title, const QString& message) {
            titles << title;
            messages << message;
        });
        form->show();
        form->activateWindow();
        // Key events and focus checks depend on an active window, so a window that never becomes
        // active fails the test here and not later in a confusing way.
        QVERIFY(QTest::qWaitForWindowActive(form.get()));

        // A modal box nobody expects would hang the test: close it and fail.
        watchdog.setInterval(20);
        // Every 20 ms this looks at the visible top-level windows, also while a click is waiting
        // in an event loop of its own. Dialogs that were never shown, such as those in
        // recordFieldsRefuseLongTexts(), are skipped.
        connect(&watchdog, &QTimer::timeout, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (!w->isVisible())
                    continue;
                // Progress dialogs and message boxes are dialogs too, so the special kinds must be
                // tested before the plain QDialog branch; otherwise an expected one would be
                // closed as unexpected.
                if (auto* progress = qobject_cast<QProgressDialog*>(w)) {
                    if (!progressSeen.contains(progress))
                        progressSeen << progress;
                    // Stays true once set, until the next init(), even after the dialog has gone.
                    // A second calculation in the same test cannot wait on it for a new dialog.
                    progressShown = true;
                } else if (qobject_cast<tolvane1::app::SizingDialog*>(w)) {
                    continue;  // opened on purpose from the menu
                } else if (boxesExpected && qobject_cast<QMessageBox*>(w)) {
                    continue;  // the test's own closer reads it first, however late the timers run
                } else if (auto* dialog = qobject_cast<QDialog*>(w)) {
                    // The title is noted before the dialog is closed. Closing it lets the blocked
                    // click return, so the test runs to its end and cleanup() reports the title.
                    unexpectedDialogs << dialog->windowTitle();
                    dialog->reject();
                }
            }
        });
        watchdog.start();
    }

    // Also runs after a failed test. The watchdog stops before the window goes, so it does not
    // tick while the window is being taken down.
    void cleanup()
    {
        watchdog.stop();
        // init() connects a new handler for each test. Without this the handlers would add up, and
        // one tick would run all of them.
        watchdog.disconnect();
        form.reset();
        QVERIFY2(unexpectedDialogs.isEmpty(), qPrintable(unexpectedDialogs.join(", ")));
    }

    // 工程信息 takes at most 200 characters a text: a longer one keeps the dialog
    // open with a message naming the text, which stays as typed.
    void recordFieldsRefuseLongTexts()
    {
        const QString taken = QString(200, QChar(0x5DE5));  // 工
        for (const char* name : {"project", "designer", "checker"}) {
            common::RecordFieldsDialog dialog({});
            auto* edit = dialog.findChild<QLineEdit*>(QString::fromUtf8(name));
            auto* refusal = dialog.findChild<QLabel*>(QStringLiteral("recordFieldsRefusal"));
            QVERIFY(edit && refusal);
            // 201 characters, one more than the limit, so the check falls exactly on the boundary;
            // the 200 set afterwards must pass.
            edit->setText(taken + u'X');
            dialog.accept();
            // A dialog that was never closed has the result Rejected, so anything but Accepted
            // here means that accept() did not go through.
            QVERIFY2(dialog.result() != QDialog::Accepted, name);
            // isHidden() and not isVisible(): the dialog itself is never shown, so isVisible()
            // would be false for the label in either case.
            QVERIFY2(!refusal->isHidden() && refusal->text().contains(QStringLiteral("201 个字符")), name);
            QCOMPARE(edit->text().size(), 201);
            // The same dialog is corrected and accepted, which shows that a refusal does not block
            // a later attempt.
            edit->setText(taken);
            dialog.accept();
            QCOMPARE(dialog.result(), int(QDialog::Accepted));
            // Only one of the three texts is filled in each round, so the sum is 600 + 0 + 0
            // whichever it is, and the one check also shows that the other two stayed empty.
            QCOMPARE(dialog.fields().project.size() + dialog.fields().designer.size() + dialog.fields().checker.size(),
                     std::size_t(600));  // 200 characters of three bytes
        }
    }

    void startState()
    {
        QCOMPARE(form->windowTitle(), QStringLiteral("管道保温计算软件"));
        QCOMPARE(form->clientArea()->size(), QSize(1066, 527));
        // Equal minimum and maximum sizes are what make the window impossible to resize.
        QCOMPARE(form->minimumSize(), form->maximumSize());
        QVERIFY(!(form->windowFlags() & Qt::WindowMaximizeButtonHint));
        QVERIFY(form->windowFlags() & Qt::WindowMinimizeButtonHint);

        const std::pair<const char*, QStringList> lists[] = {
            {"Combo1", {"保温材料硅酸铝"}},
            {"Combo2", {"保温材料石棉(700)", "保温材料石棉(580)", "保温材料石棉(470)"}},
        };
        for (const auto& [name, items] : lists) {
            auto* list = child<QComboBox>(name);
            QStringList shown;
            for (int i = 0; i < list->count(); ++i)
                shown << list->itemText(i);
            QCOMPARE(shown, items);
            // The lists have entries but none is chosen, so a calculation started now gets empty
            // material texts rather than the first entry.
            QCOMPARE(list->currentIndex(), -1);
            QVERIFY(list->currentText().isEmpty());
            QVERIFY(list->isEditable());
        }

        const QList<QLineEdit*> edits = form->findChildren<QLineEdit*>();
        int fields = 0;
        // An editable list contains a line edit of its own, which findChildren() returns as well.
        // It is left out, so that the count covers the form's own fields only.
        for (QLineEdit* edit : edits) {
            if (qobject_cast<QComboBox*>(edit->parentWidget()))
                continue;  // a list's text part
            ++fields;
            QVERIFY2(edit->text().isEmpty(), qPrintable(edit->objectName()));
            // Holds for the result fields too: the user can type into them.
            QVERIFY2(!edit->isReadOnly(), qPrintable(edit->objectName()));
        }
        QCOMPARE(fields, 24);
        QCOMPARE(field("txtQ1")->palette().color(QPalette::Base), QColor(Qt::white));
        QCOMPARE(focusedControl(), child("cmdCommand1"));
    }

    // Walks the form with the Tab key from the start state, so it also relies on the exit position
    // of focus that startState() checks: cmdCommand1.
    void focusOrder()
    {
        const QStringList order = {
            "cmdCommand1", "cmdCommand4", "Combo1",      "Combo2",     "txtt1",      "txtt2",  "txtt3",  "txtQ1",
            "txtt_out",    "Txttin",      "txtTw",       "txtu",       "txtw",       "txtL1",  "txtd1",  "txtb",
            "txtb1",       "txtb2",       "txtQ_rate",   "txtt01",     "Txtt02",     "txtt03", "txtt1p", "txtt2p",
            "txtt3p",      "txtQ_lv",     "cmdCommand3", "txtR1_ping", "txtR2_ping",
        };
        QStringList visited;
        // One step more than there are names: the 29 controls give 30 visits, and the last must be
        // the first control again.
        for (int i = 0; i <= order.size(); ++i) {
            QWidget* focused = focusedControl();
            QVERIFY(focused);
            visited << focused->objectName();
            // The key goes to the widget that really has the focus, which for a list is its text
            // part, while the name recorded above is the list's.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QCOMPARE(visited, order + QStringList{"cmdCommand1"});  // and round again
    }

    // An empty family with 0.0 points means that the row does not check the font. A caption is
    // compared only where the control turns out to be a label or a push button.
    void layout_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("rect");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("family");
        QTest::addColumn<double>("points");

        // The blanks are part of the caption. They fill the first line so that the words wrap to
        // the second, which captionPlacement() then checks in the drawn picture.
        const QString blanks51(51, ' ');
        QTest::newRow("list label, words pushed down")
            << "Label16" << QRect(0, 0, 145, 41) << blanks51 + "内保温层材料种类"
            << "" << 0.0;
        QTest::newRow("unit pushed to second line")
            << "Label4" << QRect(320, 288, 137, 25) << "管道的总热损失量" + QString(19, ' ') + "（W）"
            << "" << 0.0;
        QTest::newRow("input field") << "Txttin" << QRect(152, 96, 113, 33) << ""
                                     << "" << 0.0;
        QTest::newRow("white result field") << "txtQ1" << QRect(440, 280, 97, 33) << ""
                                            << "" << 0.0;
        QTest::newRow("list") << "Combo2" << QRect(152, 56, 113, 20) << ""
                              << "" << 0.0;
        QTest::newRow("cooling button") << "cmdCommand1" << QRect(328, 448, 193, 49)
                                        << "进出口温度不同双层  （单层）保温计算"
                                        << "宋体" << 12.0;
        QTest::newRow("exit button") << "cmdCommand4" << QRect(872, 448, 89, 49) << "退 出"
                                     << "宋体" << 14.25;
        QTest::newRow("title") << "Label20" << QRect(24, 472, 209, 25) << "工程计算参数输入"
                               << "隶书" << 15.0;
        QTest::newRow("stacked brush title") << "Label28" << QRect(944, 224, 25, 137) << "Maravel"
                                             << "华文新魏" << 15.0;
        // Starts one pixel above the client area and is 531 high, so it covers rows -1 to 529 and
        // crosses all 527 rows with both ends out of sight.
        QTest::newRow("separator line") << "Line5" << QRect(271, -1, 3, 531) << ""
                                        << "" << 0.0;
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, rect);
        QFETCH(QString, caption);
        QFETCH(QString, family);
        QFETCH(double, points);
        QWidget* w = child(name);
        // The position is relative to the parent widget, so the menu bar above the client area
        // does not shift these numbers.
        QCOMPARE(w->geometry(), rect);
        if (auto* label = qobject_cast<QLabel*>(w))
            QCOMPARE(label->text(), caption);
        if (auto* button = qobject_cast<QPushButton*>(w))
            QCOMPARE(button->text(), caption);
        // Each row that names a font also expects it to be bold.
        if (!family.isEmpty()) {
            QCOMPARE(w->font().family(), family);
            QCOMPARE(w->font().pointSizeF(), points);
            QVERIFY(w->font().bold());
        }
    }

    void colours()
    {
        // Read from the palette and not written as a number, because the highlight colour depends
        // on the platform and its style; the other colours are fixed by the form.
        const QColor highlight = QApplication::palette().color(QPalette::Highlight);
        QCOMPARE(child("Label18")->palette().color(QPalette::WindowText), highlight);
        QCOMPARE(child("Line1")->palette().color(QPalette::Window), highlight);
        QCOMPARE(child("Label28")->palette().color(QPalette::WindowText), QColor(0x00, 0x00, 0x80));
        QCOMPARE(form->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
        QCOMPARE(child("Label7")->palette().color(QPalette::Window), QColor(0xE0, 0xE0, 0xE0));
    }

    // The captions land where the form puts them, whatever the font's metrics.
    void captionPlacement()
    {
        // Two-line buttons break at their blanks.
        const QStringList expected = {"进出口温度不同双层", "（单层）保温计算"};
        QCOMPARE(child<tolvane1::app::WrappingButton>("cmdCommand1")->captionLines(), expected);
        QCOMPARE(child<tolvane1::app::WrappingButton>("cmdCommand3")->captionLines(),
                 QStringList({"进出口温度相同双层", "（单层）保温计算"}));
        QCOMPARE(child<tolvane1::app::WrappingButton>("cmdCommand4")->captionLines(), QStringList({"退 出"}));

        // The 51 blanks fill the first line of the list labels; the words stand on
        // the second.
        for (const char* name : {"Label16", "Label17"}) {
            auto* label = child<QLabel>(name);
            // The line height comes from the label's own font, so the bands checked below move
            // with the font that is in use.
            const int line = QFontMetrics(label->font()).lineSpacing();
            const QImage image = label->grab().toImage();
            QVERIFY2(!hasInk(image, 0, line), name);
            QVERIFY2(hasInk(image, line, 2 * line), name);
        }

        // Narrow titles: one character in each cell from top to bottom.
        for (const char* name : {"Label18", "Label21", "Label28"}) {
            auto* label = child<QLabel>(name);
            const QImage image = label->grab().toImage();
            const int n = int(label->text().size());
            // The height is multiplied before it is divided, so the cells join without gaps and
            // the last ends exactly at the bottom. For Label28, 137 high with 7 characters, they
            // are rows 0 to 19, 19 to 39 and so on up to 117 to 137, each end excluded.
            for (int i = 0; i < n; ++i)
                QVERIFY2(hasInk(image, label->height() * i / n, label->height() * (i + 1) / n),
                         qPrintable(QStringLiteral("%1 cell %2").arg(name).arg(i)));
        }
    }

    // The window shows exactly what the core says for the same inputs: the
    // writes in their order, over whatever the fields held, and the message.
    void calculation_data()
    {
        // The rows carry no expected numbers. calculation() asks the core for them with the same
        // inputs, so a row only has to name the button and the case.
        QTest::addColumn<QString>("button");
        QTest::addColumn<Case>("inputs");
        QTest::newRow("cooling, realistic") << "cmdCommand1" << kRealisticCase;
        QTest::newRow("equal, realistic") << "cmdCommand3" << kRealisticCase;
        // 0.3 m is less than the 0.5 m of one segment, so the length does not fill even the first.
        QTest::newRow("cooling, shorter than a segment") << "cmdCommand1" << with(kRealisticCase, "txtL1", "0.3");
        QTest::newRow("equal, zero length stops late") << "cmdCommand3" << with(kRealisticCase, "txtL1", "0");
        QTest::newRow("cooling, empty window") << "cmdCommand1" << Case{};
        // The text begins with a number but is not one as a whole. The window must treat it
        // exactly as the core does.
        QTest::newRow("equal, velocity not a number") << "cmdCommand3" << with(kRealisticCase, "txtu", "10 m/s");
    }

    void calculation()
    {
        QFETCH(QString, button);
        QFETCH(Case, inputs);
        enter(inputs);
        // Old texts in every result field show two things at once: which fields the click wrote,
        // and that it did not empty the others.
        for (const QString& name : kResultFields)
            field(name)->setText("old");

        QTest::mouseClick(child(button), Qt::LeftButton);

        const Outcome expected =
            button == "cmdCommand1"
                ? tolvane1::runFields(tolvane1::CalculationKind::CoolingPipe, toInputs(inputs))
                : tolvane1::runFields(tolvane1::CalculationKind::EqualTemperature, toInputs(inputs));
        std::map<QString, QString> shown;
        for (const QString& name : kResultFields)
            shown[name] = "old";
        // Replays the core's writes on a model of the fields. When a field is written twice the
        // later text stays, as it does in the window, and a field that is not written keeps "old".
        for (const auto& write : expected.writes)
            shown[QString::fromStdString(write.field)] = QString::fromStdString(write.text);
        for (const auto& [name, text] : shown)
            QCOMPARE(field(name)->text(), text);
        // A calculation must leave the inputs exactly as typed, including those that are empty.
        for (const QString& name : kInputFields)
            QCOMPARE(field(name)->text(), inputs.count(name) ? inputs.at(name) : QString());

        // With a fault there is exactly one message, the core's full text, under the window's
        // caption. The writes made before it have already been checked above.
        if (expected.fault) {
            QCOMPARE(messages, QStringList{QString::fromStdString(tolvane1::fullMessage(*expected.fault))});
            QCOMPARE(titles, QStringList{"管道保温计算软件"});
        } else {
            QVERIFY(messages.isEmpty());
        }
        QVERIFY(form->isVisible());
    }

    // The button and the mode of a row must name the same calculation: the click uses the first,
    // the command line the second.
    void batchToolShowsWhatTheWindowShows_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<Case>("inputs");
        QTest::newRow("cooling, realistic") << "cmdCommand1"
                                            << "cooling" << kRealisticCase;
        QTest::newRow("equal, realistic") << "cmdCommand3"
                                          << "equal" << kRealisticCase;
        QTest::newRow("equal, stops at the loss per metre") << "cmdCommand3"
                                                            << "equal" << with(kRealisticCase, "txtL1", "0");
    }

    // tolvane1-calc prints, line for line, the texts the window shows for the same case.
    void batchToolShowsWhatTheWindowShows()
    {
        QFETCH(QString, button);
        QFETCH(QString, mode);
        QFETCH(Case, inputs);
        enter(inputs);
        for (const QString& name : kResultFields)
            field(name)->setText("old");
        QTest::mouseClick(child(button), Qt::LeftButton);

        // The mode comes first, then one name=text argument for each field of the case. QProcess
        // passes them as a list without a shell, so blanks, brackets and Chinese text need no
        // quoting.
        QStringList args{mode};
        for (const auto& [name, text] : inputs)
            args << name + "=" + text;
        QProcess tool;
        tool.start(QStringLiteral(TOLVANE1_CALC_PATH), args);
        QVERIFY(tool.waitForFinished(30000));
        // The output ends with a line break, which would give an empty last piece; skipping empty
        // parts drops it.
        const QStringList lines = QString::fromUtf8(tool.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);

        QStringList fromWindow;
        // Builds the expected lines in the tool's own order, with the text taken from the window.
        // Error lines are left out here and checked on their own below.
        for (const QString& line : lines) {
            if (line.startsWith("error="))
                continue;
            const QString name = line.section('=', 0, 0);
            QVERIFY2(kResultFields.contains(name), qPrintable(line));
            fromWindow << name + "=" + field(name)->text();
        }
        QCOMPARE(lines.filter(QRegularExpression("^(?!error=)")), fromWindow);
        // The opposite direction. The comparison above starts from the lines the tool printed, so
        // a tool that printed nothing would pass it; this asks for exactly one line for each field
        // the click changed.
        for (const QString& name : kResultFields)
            if (field(name)->text() != "old")
                QVERIFY2(lines.filter(QRegularExpression("^" + name + "=")).size() == 1, qPrintable(name));

        // The exit code follows the fault: 0 when the window told nothing, 1 when it did. The
        // error line must then be the last one and end with the window's message after a colon and
        // a blank.
        if (messages.isEmpty()) {
            QCOMPARE(tool.exitCode(), 0);
        } else {
            QCOMPARE(tool.exitCode(), 1);
            QVERIFY2(lines.last().startsWith("error=") && lines.last().endsWith(": " + messages.first()),
                     qPrintable(lines.last()));
        }
    }

    void faultStopsAndWindowStaysOpen()
    {
        // The fake writes one number and one empty text and then reports a fault. So the number
        // must appear, the empty text must clear its field, and txtQ1, which is not in the writes,
        // must keep "old".
        form->setEqualTemperatureCalculation([](const FieldTexts&, CalculationDetails*) {
            Outcome o;
            o.writes = {{"txtR1_ping", ".0563"}, {"txtR2_ping", ""}};
            o.fault = tolvane1::Fault{tolvane1::FaultKind::Overflow, "", "计算中出现溢出", {}};
            return o;
        });
        field("txtR2_ping")->setText("old");
        field("txtQ1")->setText("old");
        QTest::mouseClick(child("cmdCommand3"), Qt::LeftButton);
        QCOMPARE(field("txtR1_ping")->text(), ".0563");
        QCOMPARE(field("txtR2_ping")->text(), "");
        QCOMPARE(field("txtQ1")->text(), "old");
        QCOMPARE(messages, QStringList{"计算中出现溢出"});
        QVERIFY(form->isVisible());

        // The window's own sink: a message box titled with the caption.
        form->setMessageSink(boxSink);
        boxesExpected = true;
        QString boxTitle, boxText;
        // Queued before the click because the click does not return while the box is open. The
        // texts are copied out first, since the box is closed right after.
        QTimer::singleShot(0, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                boxTitle = box->windowTitle();
                boxText = box->text();
                box->accept();
            }
        });
        QTest::mouseClick(child("cmdCommand3"), Qt::LeftButton);
        QCOMPARE(boxTitle, QStringLiteral("管道保温计算软件"));
        QCOMPARE(boxText, QStringLiteral("计算中出现溢出"));
        QVERIFY(form->isVisible());
    }

    // Qt's own Chinese texts turn the fault box's standard button into "确定"; without
    // the translation file the program still starts, with Qt's English texts.
    void faultBoxButtonInChinese()
    {
        // A folder without the translation file gives null and not a failure, so the caller can go
        // on without it.
        QCOMPARE(common::installQtChineseTranslation(QStringLiteral("/nonexistent")), nullptr);
        // The pointer owns the translator. Destroying a QTranslator removes it from the
        // application, so the Chinese texts end with this test and do not reach the others.
        const std::unique_ptr<QTranslator> chinese(common::installQtChineseTranslation());
        QVERIFY2(chinese, "qtbase_zh_CN.qm is missing (Debian package qt6-translations-l10n)");

        form->setEqualTemperatureCalculation([](const FieldTexts&, CalculationDetails*) {
            Outcome o;
            o.fault = tolvane1::Fault{tolvane1::FaultKind::Overflow, "", "计算中出现溢出", ""};
            return o;
        });
        form->setMessageSink(boxSink);
        boxesExpected = true;
        QStringList buttons;
        QTimer::singleShot(0, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                // All buttons are collected, so the comparison also shows that the box has just
                // one.
                for (QAbstractButton* b : box->buttons())
                    buttons << b->text();
                box->accept();
            }
        });
        QTest::mouseClick(child("cmdCommand3"), Qt::LeftButton);
        QCOMPARE(buttons, QStringList{QStringLiteral("确定")});
    }

    // The file dialogs' list names a folder's type in Chinese too (Qt asks for it
    // under a context its Chinese texts lack).
    void fileListTypesInChinese()
    {
        const std::unique_ptr<QTranslator> chinese(common::installQtChineseTranslation());
        QVERIFY(chinese);
        const QFileIconProvider provider;
        // The temporary folder serves as a folder that surely exists; the provider has to see a
        // real one to name its type.
        QCOMPARE(provider.type(QFileInfo(QDir::tempPath())), QStringLiteral("文件夹"));
    }

    // Run the event loop as the program does: the exit button must end it.
    void exitButtonEndsProgram()
    {
        // Queued before exec(), so the click is handled inside the event loop it is meant to end.
        QTimer::singleShot(0, this, [this] { QTest::mouseClick(child("cmdCommand4"), Qt::LeftButton); });
        // Not ended after 10 s: fail. The guard is stopped afterwards, so it cannot end
        // an event loop of a later test.
        QTimer guard;
        guard.setSingleShot(true);
        // Code 2 keeps a timeout apart from a normal exit, which the next check expects to be 0.
        connect(&guard, &QTimer::timeout, qApp, [] { QCoreApplication::exit(2); });
        guard.start(10000);
        QCOMPARE(QApplication::exec(), 0);
        guard.stop();
        QVERIFY(!form->isVisible());
        QVERIFY(messages.isEmpty());
    }

    // A typed material text reaches the calculation exactly as typed: not
    // completed from the list, not added to it.
    void typedMaterial_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::newRow("part of an entry") << "保温材料石棉";
        // The blank at the end has to survive: a text that was trimmed would match the list entry
        // and hide the difference.
        QTest::newRow("entry with a trailing blank") << "保温材料石棉(580) ";
        QTest::newRow("full-width parentheses") << "保温材料石棉（700）";
    }

    void typedMaterial()
    {
        QFETCH(QString, typed);
        std::vector<FieldTexts> seen;
        // Both calculations are replaced by ones that only record their inputs. The empty outcome
        // has no writes and no fault, so the window has nothing to show or tell.
        form->setCoolingPipeCalculation([&](const FieldTexts& in, const tolvane1::RequestOptions&) {
            seen.push_back(in);
            return Outcome{};
        });
        form->setEqualTemperatureCalculation([&](const FieldTexts& in, CalculationDetails*) {
            seen.push_back(in);
            return Outcome{};
        });
        for (const char* name : {"Combo1", "Combo2"}) {
            auto* list = child<QComboBox>(name);
            list->setFocus();
            type(list->lineEdit(), typed);
            // Return is the key that makes an editable combo box add its text to the list by
            // default. The counts of 1 and 3 at the end show that this does not happen here.
            QTest::keyClick(list->lineEdit(), Qt::Key_Return);
        }
        QTest::mouseClick(child("cmdCommand1"), Qt::LeftButton);
        QTest::mouseClick(child("cmdCommand3"), Qt::LeftButton);
        // Exactly two calls, one for each button: neither typing nor Return in a list has started
        // a calculation.
        QCOMPARE(int(seen.size()), 2);
        for (const FieldTexts& in : seen) {
            QCOMPARE(QString::fromStdString(in.Combo1), typed);
            QCOMPARE(QString::fromStdString(in.Combo2), typed);
        }
        QCOMPARE(child<QComboBox>("Combo1")->count(), 1);
        QCOMPARE(child<QComboBox>("Combo2")->count(), 3);
    }

    // Only a calculation that outlasts the delay shows the progress dialog; the
    // calculation runs on a worker thread while the window waits for it.
    void progressOnlyWhenLong()
    {
        form->setProgressDelay(std::chrono::milliseconds(100));
        std::atomic<bool> otherThread{false};
        QThread* uiThread = QThread::currentThread();
        form->setCoolingPipeCalculation([&](const FieldTexts&, const tolvane1::RequestOptions& hooks) {
            // Set on the worker thread and read by the test after the click, hence atomic. The
            // thread to compare with is taken beforehand, on the user-interface thread.
            otherThread = QThread::currentThread() != uiThread;
            hooks.progress(1, 4);
            // Runs on until the dialog is up, however late a busy machine shows it.
            for (int i = 0; i < 6000 && !progressShown; ++i)
                QThread::msleep(10);
            hooks.progress(2, 4);
            hooks.progress(4, 4);
            return Outcome{{{"txtt_out", "20.5"}}, std::nullopt};
        });
        QTest::mouseClick(child("cmdCommand1"), Qt::LeftButton);
        QVERIFY(otherThread);
        QCOMPARE(progressSeen.size(), 1);
        QVERIFY(!form->findChild<QProgressDialog*>());  // gone once the calculation ends
        QCOMPARE(field("txtt_out")->text(), "20.5");

        // The realistic case stays below the delay and shows nothing.
        form->setCoolingPipeCalculation([](const FieldTexts& in, const tolvane1::RequestOptions& hooks) {
            return tolvane1::runFields(tolvane1::CalculationKind::CoolingPipe, in, hooks);
        });
        form->setProgressDelay(std::chrono::milliseconds(500));
        // The first half left its dialog in the list; without this the last check would fail for
        // the wrong reason.
        progressSeen.clear();
        enter(kRealisticCase);
        QTest::mouseClick(child("cmdCommand1"), Qt::LeftButton);
        QVERIFY(progressSeen.isEmpty());
    }

    // A long pipe with the ambient above the air runs the march to its budget
    // in every segment; Cancel in the dialog stops it with nothing written.
    void cancelLongCalculation()
    {
        // No delay, so the dialog comes up at once and the canceller has something to press.
        form->setProgressDelay(std::chrono::milliseconds(0));
        // 10000 m at 0.5 m a segment make 20000 segments, the number the dialog's label must
        // contain.
        enter(with(with(with(kRealisticCase, "Txttin", "20"), "txtTw", "300"), "txtL1", "10000"));
        for (const QString& name : kResultFields)
            field(name)->setText("old");

        QString label, cancelText;
        Qt::WindowModality modality = Qt::NonModal;
        QTimer canceller;
        canceller.setInterval(10);
        // The dialog is created during the click, so a timer looks for it. What it shows is copied
        // before Cancel is pressed, because the dialog is gone by the time the click returns.
        connect(&canceller, &QTimer::timeout, this, [&] {
            auto* dialog = form->findChild<QProgressDialog*>();
            if (!dialog || !dialog->isVisible())
                return;
            label = dialog->labelText();
            modality = dialog->windowModality();
            auto* cancel = dialog->findChild<QPushButton*>();
            cancelText = cancel ? cancel->text() : QString();
            if (cancel)
                QTest::mouseClick(cancel, Qt::LeftButton);
            // One press is enough; stopping here keeps a second from being sent while the
            // calculation is winding down.
            canceller.stop();
        });
        canceller.start();
        QTest::mouseClick(child("cmdCommand1"), Qt::LeftButton);
        canceller.stop();

        QVERIFY2(label.contains("20000"), qPrintable(label));
        QCOMPARE(cancelText, QStringLiteral("取消"));
        QCOMPARE(modality, Qt::WindowModal);
        QCOMPARE(messages, QStringList{"计算已取消"});
        // The old texts remain in all fifteen fields: a cancelled run shows none of the segments
        // it had already worked out.
        for (const QString& name : kResultFields)
            QCOMPARE(field(name)->text(), "old");
        QVERIFY(!form->findChild<QProgressDialog*>());
        QVERIFY(form->isVisible());
    }
    // The menu bar sits above the client area, which keeps the form's size.
    void menuBarAboveTheClientArea()
    {
        QMenuBar* bar = form->menuBar();
        QStringList menus;
        for (QAction* a : bar->actions())
            menus << a->text();
        QCOMPARE(menus, QStringList({"文件(&F)", "工具(&T)", "帮助(&H)"}));
        // The client area begins directly under the menu bar, and the window is higher by exactly
        // that bar. The bar's height is asked for because it depends on the style.
        QCOMPARE(form->clientArea()->geometry(), QRect(QPoint(0, bar->height()), QSize(1066, 527)));
        QCOMPARE(form->size(), QSize(1066, 527 + bar->height()));
        auto action = [&](const char* name) { return form->findChild<QAction*>(name); };
        QCOMPARE(action("actionOpenCase")->shortcut(), QKeySequence(QKeySequence::Open));
        QCOMPARE(action("actionSaveCase")->shortcut(), QKeySequence(QKeySequence::Save));
        // For these actions only the existence under this object name is checked. Other tests find
        // several of them by the same names.
        for (const char* name : {"actionSaveCaseAs", "actionExportRecord", "actionRecordFields", "actionExit",
                                 "actionProfile", "actionSizing", "actionAbout"})
            QVERIFY2(action(name), name);
    }

    // Save, the title's mark, open; a bad file leaves every field as it was.
    void caseFiles()
    {
        QTemporaryDir dir;
        // The blanks around 10 are deliberate: a case file must give back the text as typed, not
        // the number in it.
        enter(with(kRealisticCase, "txtu", " 10 "));
        const QString path = dir.filePath("pipe.t1case");
        // Stands in for the file dialog, so saving a case that has no file yet gets its path
        // without a window opening.
        form->setFileChooser([&](PipeWindow::FileKind, const QString&) { return path; });
        QCOMPARE(form->windowTitle(), QStringLiteral("未命名 * - 管道保温计算软件"));
        form->findChild<QAction*>("actionSaveCase")->trigger();
        QCOMPARE(form->windowTitle(), QStringLiteral("pipe.t1case - 管道保温计算软件"));
        // The star depends on a comparison with the saved texts, not on whether something was
        // typed: 50 sets it, and typing 100 again takes it away.
        field("txtL1")->setText("50");
        QCOMPARE(form->windowTitle(), QStringLiteral("pipe.t1case * - 管道保温计算软件"));
        field("txtL1")->setText("100");
        QCOMPARE(form->windowTitle(), QStringLiteral("pipe.t1case - 管道保温计算软件"));

        QFile bad(dir.filePath("bad.t1case"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("# Tolvane1 case 1\nTxttin=500\ntxtQ1=3\n");
        bad.close();
        field("Txttin")->setText("250");
        QVERIFY(!form->openCase(bad.fileName()));
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].contains("第 3 行：") && messages[0].contains("txtQ1"), qPrintable(messages[0]));
        QCOMPARE(field("Txttin")->text(), "250");

        QVERIFY(form->openCase(path));
        QCOMPARE(field("Txttin")->text(), "300");
        QCOMPARE(field("txtu")->text(), " 10 ");
        QCOMPARE(child<QComboBox>("Combo2")->currentText(), "保温材料石棉(580)");
        QCOMPARE(form->windowTitle(), QStringLiteral("pipe.t1case - 管道保温计算软件"));

        QVERIFY(!form->saveCaseAs(dir.filePath("missing/dir/x.t1case")));
        // The count goes on from the bad file above: one message for that, one for the folder that
        // does not exist.
        QCOMPARE(messages.size(), 2);
    }

    // 工程信息 counts as an unsaved change, goes into the case file and comes back.
    void recordFieldsAreKeptWithTheCase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("pipe.t1case");
        enter(kRealisticCase);
        QVERIFY(form->saveCaseAs(path));
        // The project is left empty on purpose: the record must then show an empty cell to be
        // filled in by hand, which the check on the HTML looks for.
        const common::casefile::RecordFields fields{"", "李工", "王工"};
        form->setRecordFieldsEditor([&](const common::casefile::RecordFields&) { return std::optional(fields); });
        form->findChild<QAction*>("actionRecordFields")->trigger();
        QCOMPARE(form->windowTitle(), QStringLiteral("pipe.t1case * - 管道保温计算软件"));
        // An empty optional means the user cancelled, which is different from accepting three
        // empty texts.
        form->setRecordFieldsEditor([](const common::casefile::RecordFields&) {
            return std::optional<common::casefile::RecordFields>();  // cancelled: nothing changes
        });
        form->findChild<QAction*>("actionRecordFields")->trigger();
        QCOMPARE(form->recordFields(), fields);
        QVERIFY(form->saveCaseAs(path));
        QCOMPARE(form->windowTitle(), QStringLiteral("pipe.t1case - 管道保温计算软件"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("\nrecord.designer=李工\nrecord.checker=王工\n"));

        // Cleared first, so the fields compared after opening can only have come from the file.
        form->setRecordFields({});
        QVERIFY(form->openCase(path));
        QCOMPARE(form->recordFields(), fields);
        QVERIFY(QString::fromStdString(form->recordHtml()).isEmpty());  // no click yet
        QTest::mouseClick(child("cmdCommand3"), Qt::LeftButton);
        const QString html = QString::fromStdString(form->recordHtml());
        QVERIFY(html.contains(QStringLiteral("<tr><th>设计</th><td>李工</td></tr>")));
        QVERIFY(html.contains(QStringLiteral("<tr><th>工程名称</th><td class=\"sign\"></td></tr>")));
        QVERIFY(messages.isEmpty());
    }

    // Results the latest click did not write turn grey with a note until written.
    void staleResultsAreGrey()
    {
        enter(kRealisticCase);
        QTest::mouseClick(child("cmdCommand1"), Qt::LeftButton);
        // With length 0 the equal-temperature run stops partway. It writes the two resistances and
        // txtQ1; every other result on display is still from the cooling run before it.
        enter(with(kRealisticCase, "txtL1", "0"));
        QTest::mouseClick(child("cmdCommand3"), Qt::LeftButton);  // stops after txtQ1
        const QColor grey(0x80, 0x80, 0x80);
        for (const char* name : {"txtR1_ping", "txtR2_ping", "txtQ1"}) {
            QVERIFY2(field(name)->palette().color(QPalette::Text) != grey, name);
            QVERIFY(field(name)->toolTip().isEmpty());
        }
        // Marking a result changes the colour of its text; the white background of this field is
        // not to be lost when its mark is set and cleared.
        QCOMPARE(field("txtQ1")->palette().color(QPalette::Base), QColor(Qt::white));
        for (const char* name : {"txtt01", "txtQ_lv", "txtt_out"}) {
            QCOMPARE(field(name)->palette().color(QPalette::Text), grey);
            QCOMPARE(field(name)->toolTip(), QStringLiteral("上一次计算的结果"));
        }
        // A full cooling run writes txtt_out again, which takes its note away.
        enter(kRealisticCase);
        QTest::mouseClick(child("cmdCommand1"), Qt::LeftButton);
        QVERIFY(field("txtt_out")->toolTip().isEmpty());
    }

    void enterPressesTheFocusedButton()
    {
        int equal = 0;
        form->setEqualTemperatureCalculation([&](const FieldTexts&, CalculationDetails*) {
            ++equal;
            return Outcome{};
        });
        child("cmdCommand3")->setFocus();
        // Return and the keypad's Enter are two different key codes, so both are sent and the
        // count must be 2.
        QTest::keyClick(child("cmdCommand3"), Qt::Key_Return);
        QTest::keyClick(child("cmdCommand3"), Qt::Key_Enter);
        QCOMPARE(equal, 2);
    }

    // The record as HTML and PDF: the fields' texts in it, Chinese text in the PDF.
    void exportRecord()
    {
        QTemporaryDir dir;
        QVERIFY(!form->exportRecord(dir.filePath("none.html")));  // nothing computed yet
        // Drops whatever the refused export told, so that the later check for no messages covers
        // only the exports that succeed.
        messages.clear();
        enter(kRealisticCase);
        QTest::mouseClick(child("cmdCommand1"), Qt::LeftButton);
        // True says only that the export was started. The file is written on a worker thread, so
        // waitForRecordExport() has to come before it is read.
        QVERIFY(form->exportRecord(dir.filePath("r.html")));
        form->waitForRecordExport();
        QFile html(dir.filePath("r.html"));
        QVERIFY(html.open(QIODevice::ReadOnly));
        const QString page = QString::fromUtf8(html.readAll());
        // The record rounds the numbers with engineerNumber(), so the field's text is passed
        // through the same function before it is looked for. The cell before it must hold the
        // field's name, which ties each number to its result.
        for (const QString& name : kResultFields)
            QVERIFY2(page.contains(
                         "<td>" + name + "</td><td class=\"num\">" +
                         QString::fromStdString(common::record::engineerNumber(field(name)->text().toStdString())) +
                         "</td>"),
                     qPrintable(name));

        QVERIFY(form->exportRecord(dir.filePath("r.pdf")));
        form->waitForRecordExport();
        QProcess pdftotext;
        // Reads the PDF with the external pdftotext program, which writes to standard output
        // because of the final "-". This shows that the Chinese text can be extracted as text and
        // is not just drawn.
        pdftotext.start("pdftotext", {"-enc", "UTF-8", dir.filePath("r.pdf"), "-"});
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString text = QString::fromUtf8(pdftotext.readAllStandardOutput());
        QVERIFY2(text.contains("管道保温计算书"), qPrintable(text.left(200)));
        QVERIFY(text.contains(field("txtQ1")->text()));
        QVERIFY(messages.isEmpty());

        // A write that fails on the worker thread is told when it ends.
        QVERIFY(form->exportRecord(dir.filePath("missing/r.pdf")));
        form->waitForRecordExport();
        QCOMPARE(messages.size(), 1);
        QVERIFY2(messages[0].startsWith(QStringLiteral("无法写出计算书")), qPrintable(messages[0]));
    }

    // 导出计算书 after an input change asks first; each answer does what it says: a
    // fresh calculation's record, the earlier click's with the note that the inputs
    // changed, or nothing. Typed back to the click's inputs is no change. A fresh
    // calculation that ends in a fault is told as a click's is, and its record tells it.
    void staleExportAsks_data()
    {
        QTest::addColumn<QString>("length");  // 管长 typed after the click
        QTest::addColumn<QString>("answer");  // the button pressed; empty: no question
        QTest::addColumn<bool>("written");
        QTest::addColumn<bool>("noted");
        QTest::addColumn<bool>("recalculated");
        QTest::addColumn<QString>("fault");  // how the one message told starts; empty: none
        QTest::newRow("recalculate") << "200" << QStringLiteral("重新计算后导出") << true << false << true << QString();
        QTest::newRow("earlier click") << "200" << QStringLiteral("导出上一次的计算") << true << true << false
                                       << QString();
        QTest::newRow("cancel") << "200" << QStringLiteral("取消") << false << false << false << QString();
        // The length of the realistic case. The field is changed to 7 in between, yet with the
        // inputs equal to the click's again there must be no question.
        QTest::newRow("typed back") << "100" << QString() << true << false << false << QString();
        // The text is not a number, so the new calculation stops with a type mismatch. The record
        // is still written, and the loss field keeps its earlier text, hence false for
        // recalculated.
        QTest::newRow("recalculated into a fault")
            << "两百" << QStringLiteral("重新计算后导出") << true << false << false << QStringLiteral("类型不匹配");
    }
    void staleExportAsks()
    {
        QFETCH(QString, length);
        QFETCH(QString, answer);
        QFETCH(bool, written);
        QFETCH(bool, noted);
        QFETCH(bool, recalculated);
        QFETCH(QString, fault);
        QTemporaryDir dir;
        const QString path = dir.filePath("r.txt");
        // Counts how often a path is asked for. After the answer 取消 it must stay 0: the question
        // comes before the file dialog.
        int chosen = 0;
        form->setFileChooser([&](PipeWindow::FileKind, const QString&) {
            ++chosen;
            return path;
        });
        enter(kRealisticCase);
        QTest::mouseClick(child("cmdCommand1"), Qt::LeftButton);
        const QString earlierLoss = field("txtQ1")->text();
        // A value no row uses, so that the text really changes in each row, also in the one that
        // returns to 100.
        field("txtL1")->setText("7");
        field("txtL1")->setText(length);

        boxesExpected = true;
        testing_support::StaleExportQuestion question;
        // Arranged before the action is triggered, because the question holds up trigger() until
        // it is answered. What was asked is stored in question and judged afterwards.
        testing_support::answerStaleExportLater(this, answer, question);
        form->findChild<QAction*>("actionExportRecord")->trigger();
        form->waitForRecordExport();
        // Gives an empty text when the question went as the row expects, also where none was to
        // appear, and otherwise a description that becomes the failure's message.
        const QString questionFault = testing_support::staleExportQuestionFault(question, answer);
        QVERIFY2(questionFault.isEmpty(), qPrintable(questionFault));
        QCOMPARE(chosen, written ? 1 : 0);
        QCOMPARE(QFile::exists(path), written);
        QCOMPARE(field("txtL1")->text(), length);
        QCOMPARE(field("txtQ1")->text() != earlierLoss, recalculated);
        // The loss is marked unless it is the output of the inputs shown (a fault writes none).
        QCOMPARE(field("txtQ1")->toolTip().isEmpty(), written && !noted && fault.isEmpty());
        if (written) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QString record = QString::fromUtf8(file.readAll());
            QCOMPARE(record.contains(QStringLiteral("此后输入已更改")), noted);
            // The loss as the record prints it, which need not be the text in the field.
            const QString loss = QString::fromStdString(common::record::engineerNumber(earlierLoss.toStdString()));
            // The earlier click's loss only in its own record; a fault's record lists no
            // result but the fault the window told.
            QCOMPARE(record.contains(" " + loss + "\n"), !recalculated && fault.isEmpty());
            if (!fault.isEmpty())
                QVERIFY2(!messages.isEmpty() && record.contains("计算中途停止：" + messages.first()),
                         qPrintable(record));
        }
        // The earlier checks cover the file; this one covers the window, which tells a fault once
        // and otherwise says nothing.
        if (fault.isEmpty())
            QVERIFY(messages.isEmpty());
        else
            QVERIFY2(messages.size() == 1 && messages.first().startsWith(fault), qPrintable(messages.join('|')));
    }

    // The record of an equal-temperature click tells what that click's run found; it
    // runs nothing again.
    void equalTemperatureRecordTellsTheClicksRun()
    {
        int runs = 0;
        // Runs the core and then overwrites one detail with a number the core would not give. If
        // recordHtml() shows 12345.5 it has used the details of the click, and the run count of 1
        // confirms it. The number has an exact float form, so its text is the same on each
        // machine.
        form->setEqualTemperatureCalculation([&](const FieldTexts& in, CalculationDetails* details) {
            ++runs;
            const Outcome o = tolvane1::runFields(tolvane1::CalculationKind::EqualTemperature, in,
                                                  tolvane1::RequestOptions{{}, {}, nullptr, details});
            details->Re = 12345.5f;  // only this run's details carry it
            return o;
        });
        enter(kRealisticCase);
        QTest::mouseClick(child("cmdCommand3"), Qt::LeftButton);
        const QString html = QString::fromStdString(form->recordHtml());
        QCOMPARE(runs, 1);
        QVERIFY(html.contains(QStringLiteral("<th>雷诺数 Re</th><td class=\"num\">12345.5</td>")));
        QVERIFY(messages.isEmpty());
    }

    // The profile window: the table holds every segment, its last end temperature
    // is the outlet air's, the chart has four thinned series, CSV as the core writes it.
    void profileWindow()
    {
        enter(kRealisticCase);
        QTest::mouseClick(child("cmdCommand1"), Qt::LeftButton);
        form->findChild<QAction*>("actionProfile")->trigger();
        tolvane1::app::ProfileWindow* w = form->profileWindow();
        QVERIFY(w->isVisible());
        QAbstractItemModel* model = w->table()->model();
        // 100 m at 0.5 m a segment: one row for each of the 200 segments, numbered from 0 in the
        // model, so the last is row 199.
        QCOMPARE(model->rowCount(), 200);
        QCOMPARE(model->headerData(5, Qt::Horizontal).toString(), QStringLiteral("外表面温度 t3（℃）"));
        // The table holds more digits than the result field, so the end temperature is formatted
        // again with the field's pattern before the two texts are compared.
        const double tEnd = model->index(199, 9).data().toString().toDouble();
        QCOMPARE(QString::fromStdString(tolvane1::formatNumber(float(tEnd), tolvane1::kPattern2)),
                 field("txtt_out")->text());
        QCOMPARE(w->chart()->series().size(), 4);
        w->close();

        // A million-segment store: the chart keeps a few thousand points a series,
        // the note says the table is thinned.
        auto big = std::make_shared<tolvane1::ProfileStore>();
        for (long long k = 1; k <= 1000000; ++k) {
            tolvane1::SegmentRow r;
            r.k = k;
            r.x = 0.5 * double(k);
            // A slow fall of 100 degrees over the whole length with a sawtooth of 0 to 6 on top,
            // so the curve has ups and downs everywhere and cannot be thinned to a few straight
            // pieces. The last row has 300 - 100 + 1 = 201.
            r.ts = float(300.0 - 1e-4 * double(k) + (k % 7));
            big->add(r);
        }
        w->setProfile(big);
        QVERIFY2(w->note()->text().contains("均匀保留"), qPrintable(w->note()->text()));
        // The thinning may leave up to four points for each chart column, so the limit is four
        // times the number of columns, far below the million rows added.
        for (QAbstractSeries* s : w->chart()->series())
            QVERIFY(static_cast<QLineSeries*>(s)->count() <= int(4 * tolvane1::app::ProfileWindow::kChartColumns));
        // Compared with the rows the store holds now, not with the million that were added.
        QCOMPARE(w->table()->model()->rowCount(), int(big->size()));

        QTemporaryDir dir;
        QVERIFY(w->exportCsv(dir.filePath("p.csv")));
        QFile csv(dir.filePath("p.csv"));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll().toStdString(), tolvane1::profileCsv(*big));
    }

    // Sizing from the dialog: answer, 应用 into the main window, cancel, refusal.
    void sizingDialog()
    {
        // A thinner inner layer than in the base case, so the outer one has work left to do for
        // the limit.
        enter(with(kRealisticCase, "txtb1", "0.02"));
        form->findChild<QAction*>("actionSizing")->trigger();
        tolvane1::app::SizingDialog* d = form->sizingDialog();
        QVERIFY(d->isVisible());
        // Picks an entry by the data behind it and not by its text. An unknown value gives index
        // -1 and leaves the box without a choice.
        auto set = [&](const char* name, const QVariant& data) {
            auto* box = d->findChild<QComboBox*>(name);
            box->setCurrentIndex(box->findData(data));
        };
        set("sizingCalculation", int(tolvane1::CalculationKind::EqualTemperature));
        set("sizingCriterion", "txtt03");
        d->findChild<QLineEdit*>("sizingLimit")->setText("40");
        d->findChild<QLineEdit*>("sizingStep")->setText("0.005");
        QTest::mouseClick(d->findChild<QPushButton*>("sizingStart"), Qt::LeftButton);
        // Waits with the event loop running. The dialog learns of the end through a timer, so a
        // plain sleep here would never see running() turn false.
        QTRY_VERIFY_WITH_TIMEOUT(!d->running(), 30000);
        // The answer is an index into the points and may be absent, so it is checked before it is
        // used.
        QVERIFY(d->result() && d->result()->answer);
        const QString answer = QString::fromStdString(d->result()->points[*d->result()->answer].thickness);
        QVERIFY2(d->answerLabel()->text().contains(answer), qPrintable(d->answerLabel()->text()));
        QCOMPARE(d->chart()->series().size(), 3);  // curve, limit, answer
        QTest::mouseClick(d->applyButton(), Qt::LeftButton);
        QCOMPARE(field("txtb2")->text(), answer);
        // Checks the answer where it counts: after 应用, the main window's own calculation with that
        // thickness must stay within the 40 degree limit.
        QVERIFY(field("txtt03")->text().toDouble() <= 40.0);
        QCOMPARE(field("txtt_out")->text(), "");  // the equal-temperature calculation ran
        // The record of that click tells the sizing too.
        QVERIFY(QString::fromStdString(form->recordHtml()).contains("外保温层厚度 = " + answer + " m（判据："));

        // Cancel a long cooling sizing at once.
        set("sizingCalculation", int(tolvane1::CalculationKind::CoolingPipe));
        // A fifth of the earlier step gives about five times as many points, and the cooling
        // calculation goes through every segment for each, so the run is still going when Cancel
        // is pressed.
        d->findChild<QLineEdit*>("sizingStep")->setText("0.001");
        QTest::mouseClick(d->findChild<QPushButton*>("sizingStart"), Qt::LeftButton);
        QVERIFY(d->running());
        QTest::mouseClick(d->findChild<QPushButton*>("sizingCancel"), Qt::LeftButton);
        // Cancel only asks the threads to stop; running() turns false once they have, so this has
        // to wait.
        QTRY_VERIFY_WITH_TIMEOUT(!d->running(), 30000);
        // A cancelled run still leaves a result, marked as cancelled, and 应用 must be disabled for
        // it.
        QVERIFY(d->result() && d->result()->cancelled);
        QCOMPARE(d->answerLabel()->text(), QStringLiteral("计算已取消"));
        QVERIFY(!d->applyButton()->isEnabled());

        // A criterion the equal-temperature calculation does not write: refused.
        set("sizingCalculation", int(tolvane1::CalculationKind::EqualTemperature));
        set("sizingCriterion", "txtt3");
        QTest::mouseClick(d->findChild<QPushButton*>("sizingStart"), Qt::LeftButton);
        // No waiting here: a refusal comes from start() itself, before any thread is at work.
        QVERIFY(!d->running());
        QVERIFY2(d->answerLabel()->text().contains("txtt3"), qPrintable(d->answerLabel()->text()));
        d->close();
    }

    // 经济厚度 in the dialog: the costs come from the case file and go back into it,
    // the answer is the core's, the chart shows the annual cost and its two parts with
    // the optimum, 应用 types it in.
    void economicSizingKeepsCostsWithTheCase()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("e.t1case");
        {
            // In a block of its own, so the file is closed and its contents are on disk before
            // openCase() reads it.
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(
                "# Tolvane1 case 1\nTxttin=300\ntxtTw=20\ntxtu=10\ntxtw=3\ntxtL1=100\ntxtd1=0.2\n"
                "txtb=0.005\ntxtb1=0.02\ntxtb2=0.03\nCombo1=保温材料硅酸铝\nCombo2=保温材料石棉(580)\n"
                "cost.heat=40\ncost.hours=8000\ncost.inner=900\ncost.outer=600\ncost.interest=0.08\n");
        }
        QVERIFY(form->openCase(path));
        form->findChild<QAction*>("actionSizing")->trigger();
        tolvane1::app::SizingDialog* d = form->sizingDialog();
        // The cost fields carry the same names as the keys in the case file, which is also how the
        // refusal below names the missing one.
        QCOMPARE(d->findChild<QLineEdit*>("cost.heat")->text(), "40");
        QCOMPARE(d->findChild<QLineEdit*>("cost.interest")->text(), "0.08");
        auto set = [&](const char* name, const QVariant& data) {
            auto* box = d->findChild<QComboBox*>(name);
            box->setCurrentIndex(box->findData(data));
        };
        set("sizingMethod", true);
        set("sizingCalculation", int(tolvane1::CalculationKind::EqualTemperature));
        set("sizingCriterion", "txtt03");
        // No limit in the first run, so the answer is the least annual cost alone. The later run
        // with a limit is compared with it.
        d->findChild<QLineEdit*>("sizingLimit")->setText("");
        d->findChild<QLineEdit*>("sizingStep")->setText("0.01");
        d->findChild<QLineEdit*>("sizingMax")->setText("0.3");

        // A missing cost is refused by name before anything runs.
        QTest::mouseClick(d->findChild<QPushButton*>("sizingStart"), Qt::LeftButton);
        QVERIFY(!d->running());
        QVERIFY2(d->answerLabel()->text().contains("cost.years"), qPrintable(d->answerLabel()->text()));

        // Typing the cost is an unsaved change of the case.
        d->findChild<QLineEdit*>("cost.years")->setText("15");
        QCOMPARE(form->windowTitle(), QStringLiteral("e.t1case * - 管道保温计算软件"));
        QTest::mouseClick(d->findChild<QPushButton*>("sizingStart"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!d->running(), 30000);
        QVERIFY(d->result() && d->result()->answer);
        // The same request is run again directly in the core. lastRequest() is what was really
        // started, so later edits in the dialog cannot disturb the comparison.
        const tolvane1::SizingResult expected = tolvane1::runSizing(d->lastRequest()).value();
        QCOMPARE(d->result()->answer, expected.answer);
        const QString answer = QString::fromStdString(expected.points[*expected.answer].thickness);
        QVERIFY2(d->answerLabel()->text().startsWith("经济厚度：外保温层厚度 = " + answer + " m"),
                 qPrintable(d->answerLabel()->text()));
        QCOMPARE(d->chart()->series().size(), 4);  // annual cost, heat cost, first cost's share, optimum
        QTest::mouseClick(d->applyButton(), Qt::LeftButton);
        QCOMPARE(field("txtb2")->text(), answer);
        // The record the window exports then has the 经济厚度 section with the costs there.
        const QString record = QString::fromStdString(form->recordHtml());
        QVERIFY(record.contains("<h2>经济厚度</h2>"));
        // The annual cost of the answer, with the rounding the record uses for derived numbers.
        QVERIFY(record.contains(
            QString::fromStdString(common::record::derivedNumber(expected.points[*expected.answer].costs->annual, 2))));

        // With a limit, only points that meet it count: never thinner.
        d->findChild<QLineEdit*>("sizingLimit")->setText("30");
        QTest::mouseClick(d->findChild<QPushButton*>("sizingStart"), Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!d->running(), 30000);
        QVERIFY(d->result() && d->result()->answer);
        QVERIFY(tolvane1::thicknessValue(d->result()->points[*d->result()->answer]) >= answer.toDouble());
        d->close();

        // Closing the dialog comes first and must not lose the costs: they belong to the case, and
        // the file ends with the years typed in above.
        QVERIFY(form->saveCaseAs(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().endsWith("\ncost.interest=0.08\ncost.years=15\n"));
    }

    // A long curve thinned for the chart keeps each column's extremes.
    void chartThinningKeepsExtremes()
    {
        std::vector<tolvane1::app::ChartPoint> points;
        // A sawtooth from 0 to 9 with one peak of 500 and one dip of -80. With 100 columns each
        // holds about 1000 points, so taking every so many points would nearly always miss both.
        for (int i = 0; i < 100000; ++i)
            points.push_back({double(i), i == 54321 ? 500.0 : i == 7777 ? -80.0 : double(i % 10)});
        const auto thin = tolvane1::app::thinForChart(points, 100);
        QVERIFY(thin.size() <= 400);
        auto has = [&](double x, double y) {
            return std::any_of(thin.begin(), thin.end(), [&](const auto& p) { return p.x == x && p.y == y; });
        };
        QVERIFY(has(54321, 500));
        QVERIFY(has(7777, -80));
        // The first and the last point have to stay as well, or the drawn curve would begin late
        // or end early. The last is 9 because 99999 leaves 9 when divided by 10.
        QVERIFY(has(0, 0) && has(99999, 9));
        // A line series joins its points in the order given, so points out of order in x would
        // draw the line backwards.
        QVERIFY(std::is_sorted(thin.begin(), thin.end(), [](const auto& a, const auto& b) { return a.x < b.x; }));
        // A curve already shorter than the limit keeps all its points.
        QCOMPARE(tolvane1::app::thinForChart({{0, 1}, {1, 2}}, 100).size(), std::size_t(2));
    }

    // "计算已取消" comes as an information box whose title fits.
    void cancelIsAnInformationBox()
    {
        form->setMessageSink(boxSink);
        boxesExpected = true;
        // Start values that fail both checks at the end if the box never opens.
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        int width = 0;
        // The calculation waits in an event loop of its own: look for the box
        // until it opens.
        QTimer closer;
        closer.setInterval(5);
        connect(&closer, &QTimer::timeout, this, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                    icon = box->icon();
                    // Measured while the box is still open, since it is closed on the next line.
                    width = box->width();
                    box->accept();
                    closer.stop();
                }
            }
        });
        closer.start();
        form->setCoolingPipeCalculation([](const FieldTexts&, const tolvane1::RequestOptions&) {
            Outcome o;
            // The kind of the fault is what makes this an information box; the text alone does not
            // decide it.
            o.fault = tolvane1::Fault{tolvane1::FaultKind::Cancelled, "", "计算已取消", {}};
            return o;
        });
        QTest::mouseClick(child("cmdCommand1"), Qt::LeftButton);
        QCOMPARE(icon, QMessageBox::Information);
        // The title's own width plus 100 pixels for what else the title bar holds. The box's text
        // is shorter than its title, so sizing the box to the text alone could cut the title off.
        QVERIFY(width > QFontMetrics(QApplication::font()).horizontalAdvance("管道保温计算软件") + 100);
    }
};

// Supplies main() with a QApplication, which the widgets need. The moc file is included after it
// because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(PipeWindowTest)
#include "pipe_window_test.moc"
