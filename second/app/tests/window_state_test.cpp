// What the dialog tells about its own state, offscreen: messages shown whole,
// results that no longer match the inputs or that a rating left from a design,
// unsaved changes, read-only fields after the focus leaves, cut numbers and the
// no-solution cause.
#include <memory>

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "about_box.h"
#include "common/examples.h"
#include "exchanger_app.h"
#include "exchanger_dialog.h"
#include "message_box_fit.h"
#include "second/fields.h"
#include "unsaved_choice_rows.h"

using common::UnsavedChoice;
using second::app::ExchangerDialog;

namespace {

using Inputs = std::vector<std::pair<int, QString>>;
const Inputs kDesignCase = {{1001, "80"},   {1002, "50"},  {1003, "20000"}, {1004, "20"}, {1005, "40"},
                            {1022, "3000"}, {1023, "100"}, {1026, "5"},     {1028, "45"}};
const QColor kGrey(0x80, 0x80, 0x80);

}  // namespace

class WindowStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ExchangerDialog> dialog_;
    QStringList messages_;
    QStringList asked_;
    UnsavedChoice answer_ = UnsavedChoice::Cancel;
    QString chosen_;
    QTemporaryDir dir_;

    QLineEdit* edit(int id) const { return dialog_->field(id); }
    QComboBox* modeBox() const { return qobject_cast<QComboBox*>(dialog_->control(1038)); }
    void fill(const Inputs& inputs)
    {
        for (const auto& [id, text] : inputs)
            edit(id)->setText(text);
    }
    void clickCalculate() { QTest::mouseClick(qobject_cast<QPushButton*>(dialog_->control(1027)), Qt::LeftButton); }
    bool grey(int id) const { return edit(id)->palette().color(QPalette::Text) == kGrey; }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }
    QString lineOf(int id) const
    {
        for (const QString& line : dialog_->allResultsText().split(QLatin1Char('\n')))
            if (line.startsWith(QString::number(id) + QLatin1Char('\t')))
                return line;
        return {};
    }

private slots:
    void initTestCase()
    {
        second::app::ExchangerApp::prepareApplication();
        QVERIFY(dir_.isValid());
    }

    void init()
    {
        messages_.clear();
        asked_.clear();
        dialog_ = std::make_unique<ExchangerDialog>();
        dialog_->setMessageSink([this](const QString& text) { messages_ << text; });
        dialog_->setFileChooser([this](ExchangerDialog::FileKind, const QString&) { return chosen_; });
        dialog_->setUnsavedQuestion([this](const QString& what) {
            asked_ << what;
            return answer_;
        });
        dialog_->show();
        QVERIFY(QTest::qWaitForWindowExposed(dialog_.get()));
    }

    void cleanup() { dialog_.reset(); }

    // On a screen as wide as an office one's: the dialog's message box with a long
    // text wraps it whole; the About box's texts fit their places.
    void messagesShownWhole()
    {
        ExchangerDialog dialog;  // its own sink: a message box
        dialog.show();
        QString clipping = QStringLiteral("no box shown");
        QTimer::singleShot(0, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                clipping = testing_support::messageBoxClipping(*box);
                box->accept();
            }
        });
        QFile bad(path("a-case-file-with-a-rather-long-name-in-a-folder.scase"));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("# second case 1\n1001=80\nnot-a-field=1\n");
        bad.close();
        QVERIFY(!dialog.openCaseFile(bad.fileName()));
        QVERIFY2(clipping.isEmpty(), qPrintable(clipping));

        second::app::AboutBox about(dialog_.get());
        about.show();
        for (const QLabel* label : about.findChildren<QLabel*>()) {
            if (label->text().isEmpty())
                continue;
            const QSize needed = label->sizeHint();
            QVERIFY2(needed.width() <= label->width() && needed.height() <= label->height(),
                     qPrintable(QStringLiteral("%1 needs %2x%3, has %4x%5")
                                    .arg(label->text())
                                    .arg(needed.width())
                                    .arg(needed.height())
                                    .arg(label->width())
                                    .arg(label->height())));
        }
    }

    // A click's results turn grey once an input, the mode or the arrangement
    // changes, until the next click writes them.
    void resultsNotCurrentTurnGrey()
    {
        fill(kDesignCase);
        clickCalculate();
        QVERIFY(!grey(1024));
        QCOMPARE(edit(1024)->toolTip(), QString());

        edit(1001)->setText(QStringLiteral("85"));
        for (int id : {1000, 1024, 1087, 1085}) {
            QVERIFY2(grey(id), qPrintable(QString::number(id)));
            QCOMPARE(dialog_->resultNote(id), ExchangerDialog::outdatedNote());
            QCOMPARE(edit(id)->toolTip(), ExchangerDialog::outdatedNote());
        }
        QVERIFY(!grey(1001));  // the input itself
        QVERIFY(lineOf(1024).endsWith(QStringLiteral("\t") + ExchangerDialog::outdatedNote()));

        edit(1001)->setText(QStringLiteral("80"));  // typed back: current again
        QVERIFY(!grey(1024));
        qobject_cast<QAbstractButton*>(dialog_->control(1017))->click();
        QVERIFY(grey(1024));
        qobject_cast<QAbstractButton*>(dialog_->control(1016))->click();
        QVERIFY(!grey(1024));

        // A field the design wrote that is an input of the rating is no result there.
        modeBox()->setCurrentIndex(1);
        QVERIFY(grey(1024));
        QVERIFY(!grey(1020));
    }

    // A rating (typed, or a runner-up applied) leaves the design's losses, volume
    // and compactness: grey, noted, and copied with their note.
    void ratingMarksWhatItDoesNotWrite_data()
    {
        QTest::addColumn<bool>("runnerUp");
        QTest::newRow("rating click") << false;
        QTest::newRow("runner-up applied") << true;
    }
    void ratingMarksWhatItDoesNotWrite()
    {
        QFETCH(bool, runnerUp);
        fill(kDesignCase);
        clickCalculate();
        const QString volume = edit(1087)->text();
        if (runnerUp) {
            dialog_->applyRunnerUp(25, 32);
        } else {
            modeBox()->setCurrentIndex(1);
            clickCalculate();
        }
        QCOMPARE(dialog_->selectedMode(), second::Mode::Rating);
        for (int id : {1085, 1086, 1087, 1089}) {
            QVERIFY2(grey(id), qPrintable(QString::number(id)));
            QCOMPARE(edit(id)->toolTip(), ExchangerDialog::earlierClickNote());
            QVERIFY(lineOf(id).endsWith(QStringLiteral("\t") + ExchangerDialog::earlierClickNote()));
        }
        QCOMPARE(edit(1087)->text(), volume);
        for (int id : {1024, 1002, 1005, 1020}) {
            QVERIFY2(!grey(id), qPrintable(QString::number(id)));
            QCOMPARE(dialog_->resultNote(id), QString());
        }
        QCOMPARE(lineOf(1024).count(QLatin1Char('\t')), 2);

        // The next design writes them again.
        modeBox()->setCurrentIndex(0);
        clickCalculate();
        QVERIFY(!grey(1087));
    }

    // The caption marks unsaved changes (a click's own writes are none); closing or
    // opening another case asks first, and each answer does what it says.
    void unsavedChangesAreAskedAbout_data() { common::testing::addUnsavedChoiceRows(); }
    void unsavedChangesAreAskedAbout()
    {
        QFETCH(bool, closing);
        QFETCH(UnsavedChoice, choice);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        auto writeCase = [this](const char* name, const char* content) {
            QFile file(path(name));
            return file.open(QIODevice::WriteOnly) && file.write(content) > 0;
        };
        QVERIFY(writeCase("first.scase", "# second case 1\n1001=80\n1003=20000\n"));
        QVERIFY(writeCase("other.scase", "# second case 1\n1001=90\n"));

        chosen_ = path("first.scase");
        dialog_->openCase();
        QVERIFY(asked_.isEmpty());
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("first.scase - second"));
        clickCalculate();  // writes results, changes nothing the user typed
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("first.scase - second"));

        edit(1001)->setText(QStringLiteral("85"));
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("first.scase * - second"));
        answer_ = choice;
        chosen_ = path("other.scase");
        if (closing)
            dialog_->close();
        else
            dialog_->openCase();
        QCOMPARE(asked_, QStringList{QStringLiteral("first.scase")});
        if (closing)
            QCOMPARE(dialog_->isVisible(), !goesOn);
        else
            QCOMPARE(edit(1001)->text(), goesOn ? QStringLiteral("90") : QStringLiteral("85"));
        QFile first(path("first.scase"));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll().contains("\n1001=85\n"), saved);
        QVERIFY(messages_.size() <= 1);  // the no-solution message of the click, if any
    }

    // 打开示例 opens the shipped everyday cases, each giving a result; the dialog
    // names it as an example and has no file of it, so that 保存 asks for a name of
    // the user's own.
    void examplesOpenAndCalculate()
    {
        const QString folder = common::examplesFolder();
        QVERIFY2(!folder.isEmpty(), "no examples folder");
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.scase")});
        QVERIFY(files.size() >= 2);
        for (const QString& file : files) {
            chosen_ = QDir(folder).filePath(file);
            dialog_->findChild<QAction*>(QStringLiteral("openExample"))->trigger();
            QCOMPARE(dialog_->casePath(), QString());
            QCOMPARE(dialog_->windowTitle(), QStringLiteral("示例：") + file + QStringLiteral(" - second"));
            clickCalculate();
            QVERIFY2(messages_.isEmpty(), qPrintable(file + ": " + messages_.join('\n')));
            QVERIFY(!edit(1024)->text().isEmpty());
        }
        QVERIFY(asked_.isEmpty());
        // The save and export dialogs start in the user's folder, not the examples'.
        QStringList starts;
        dialog_->setFileChooser([&starts](ExchangerDialog::FileKind, const QString& start) {
            starts << start;
            return QString();
        });
        dialog_->saveCaseAs();
        dialog_->exportRecord();
        QCOMPARE(starts.size(), 2);
        QCOMPARE(QFileInfo(starts[0]).fileName(), files.last());
        for (const QString& start : starts)
            QVERIFY2(QFileInfo(start).absolutePath() != QFileInfo(folder).absoluteFilePath(), qPrintable(start));
    }

    // A read-only field shows its text from the start once the focus leaves it.
    void readOnlyFieldShowsItsStart()
    {
        fill(kDesignCase);
        clickCalculate();
        QLineEdit* duty = edit(1006);
        QVERIFY(duty->isReadOnly());
        duty->setFocus();
        duty->end(false);
        QVERIFY(duty->cursorPosition() > 0);
        edit(1001)->setFocus();
        QCOMPARE(duty->cursorPosition(), 0);
    }

    // A number longer than the nine characters read is told apart from a text that
    // is no number.
    void cutNumberIsMarkedAsCut()
    {
        fill(kDesignCase);
        edit(1003)->setText(QStringLiteral("20000.00001"));
        edit(1002)->setText(QStringLiteral("5o"));
        QCOMPARE(edit(1003)->toolTip(), QStringLiteral("只读取前 9 个字符：按 20000 计算"));
        QCOMPARE(edit(1002)->toolTip(), QStringLiteral("按 5 计算"));
    }

    // The no-solution message keeps its text and names a cause on a second line.
    void noSolutionNamesACause()
    {
        fill(kDesignCase);
        edit(1005)->setText(QStringLiteral("95"));
        clickCalculate();
        QCOMPARE(messages_.size(), 1);
        const QStringList lines = messages_.first().split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QString::fromUtf8(second::noSolutionMessage()));
        QCOMPARE(lines[1], QStringLiteral("可能的原因：冷出口 95 ℃ 不低于热入口 80 ℃"));
    }
};

QTEST_MAIN(WindowStateTest)
#include "window_state_test.moc"
