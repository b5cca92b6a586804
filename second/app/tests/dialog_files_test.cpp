// The exchanger dialog's context menu, driven offscreen: case files (with the
// shortcuts from any control), the calculation record as HTML and PDF, the
// runners-up window and applying a row, copying all results, and the look of
// locked, mistyped and cut-off fields.
#include <sys/stat.h>

#include <memory>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "exchanger_app.h"
#include "exchanger_dialog.h"
#include "runners_up_window.h"
#include "second/case_file.h"
#include "second/field_text.h"
#include "second/fields.h"
#include "second/request.h"
#include "stale_export_box.h"

using second::app::ExchangerDialog;

namespace {

using Inputs = std::vector<std::pair<int, QString>>;
const Inputs kDesignCase = {{1001, "80"},   {1002, "50"},  {1003, "20000"}, {1004, "20"}, {1005, "40"},
                            {1022, "3000"}, {1023, "100"}, {1026, "5"},     {1028, "45"}};

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

class DialogFilesTest : public QObject {
    Q_OBJECT

    std::unique_ptr<ExchangerDialog> dialog_;
    QStringList messages_;
    QString chosen_;  // what the file chooser answers
    QTemporaryDir dir_;

    QLineEdit* edit(int id) const { return dialog_->field(id); }
    QComboBox* modeBox() const { return qobject_cast<QComboBox*>(dialog_->control(1038)); }
    QRadioButton* radio(int id) const { return qobject_cast<QRadioButton*>(dialog_->control(id)); }
    QAction* action(const char* name) const { return dialog_->findChild<QAction*>(QString::fromUtf8(name)); }
    void fill(const Inputs& inputs)
    {
        for (const auto& [id, text] : inputs)
            edit(id)->setText(text);
    }
    void clickCalculate() { QTest::mouseClick(qobject_cast<QPushButton*>(dialog_->control(1027)), Qt::LeftButton); }
    QString path(const char* name) const { return dir_.filePath(QString::fromUtf8(name)); }

    std::map<int, QString> texts() const
    {
        std::map<int, QString> t;
        for (const second::FieldInfo& f : second::kFields)
            t[f.id] = edit(f.id)->text();
        return t;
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
        chosen_.clear();
        dialog_ = std::make_unique<ExchangerDialog>();
        dialog_->setMessageSink([this](const QString& text) { messages_ << text; });
        dialog_->setFileChooser([this](ExchangerDialog::FileKind, const QString&) { return chosen_; });
        dialog_->setUnsavedQuestion([](const QString&) { return common::UnsavedChoice::Discard; });
        dialog_->show();
        dialog_->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog_.get()));
    }

    void cleanup() { dialog_.reset(); }

    void menuEntries()
    {
        QStringList names;
        for (QAction* a : dialog_->systemMenu()->actions())
            names << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(names, (QStringList{"打开算例...", "打开示例...", "保存算例", "另存为...", "-", "导出计算书...",
                                     "工程信息...", "备选方案", "复制全部结果", "-", "关于 second(&A)..."}));
        QCOMPARE(action("openCase")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_O));
        QCOMPARE(action("saveCase")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_S));
        QCOMPARE(dialog_->size(), QSize(726, 752));
    }

    void caseRoundTripWithShortcuts()
    {
        fill(kDesignCase);
        edit(1087)->setText(QStringLiteral(" 9o =x "));
        radio(1017)->setChecked(true);
        modeBox()->setCurrentIndex(1);
        const std::map<int, QString> before = texts();

        // Ctrl+S from an edit field asks for a name (no case open yet) and saves there.
        chosen_ = path("first");
        edit(1003)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
        const QString saved = path("first.scase");
        QCOMPARE(dialog_->casePath(), saved);
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("first.scase - second"));
        const QByteArray content = readAll(saved);
        QVERIFY(content.startsWith("# second case 1\n1000=\n1001=80\n"));
        QVERIFY(content.contains("\n1087= 9o =x \n"));
        QVERIFY(content.endsWith("\nmode=校核\narrangement=1017\n"));

        // Ctrl+O from a button, in a fresh dialog, brings everything back.
        dialog_.reset();
        init();
        chosen_ = saved;
        dialog_->control(1094)->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_O, Qt::ControlModifier);
        QCOMPARE(texts(), before);
        QCOMPARE(dialog_->selectedMode(), second::Mode::Rating);
        QVERIFY(radio(1017)->isChecked() && !radio(1016)->isChecked());
        QVERIFY(!edit(1020)->isReadOnly() && edit(1002)->isReadOnly());  // the rating locks
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("first.scase - second"));
        QVERIFY(messages_.isEmpty());

        // Ctrl+S saves to the open case without asking.
        edit(1003)->setText(QStringLiteral("15000"));
        chosen_.clear();
        QTest::keyClick(edit(1003), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(readAll(saved).contains("\n1003=15000\n"));
    }

    void badCaseFileChangesNothing()
    {
        fill(kDesignCase);
        const std::map<int, QString> before = texts();
        const QString bad = path("bad.scase");
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("# second case 1\n1001=99\narrangement=顺流\n");
        f.close();
        QVERIFY(!dialog_->openCaseFile(bad));
        QCOMPARE(texts(), before);
        QVERIFY(radio(1016)->isChecked());
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("未命名 * - second"));  // the typed inputs stay unsaved
        QCOMPARE(messages_.size(), 1);
        QVERIFY2(messages_.first().contains(QStringLiteral("第 3 行")), qPrintable(messages_.first()));
        QVERIFY(!dialog_->openCaseFile(path("missing.scase")));
        QCOMPARE(messages_.size(), 2);
        // What is no regular file is refused at once with the reason in Chinese: an
        // endless device is not read on, a FIFO nobody writes is not waited for.
        QVERIFY(::mkfifo(QFile::encodeName(path("fifo.scase")).constData(), 0600) == 0);
        const std::pair<QString, QString> refused[] = {
            {QStringLiteral("/dev/zero"), QStringLiteral("这是一个设备，不是普通文件")},
            {QStringLiteral("/dev/null"), QStringLiteral("这是一个设备，不是普通文件")},
            {path("fifo.scase"), QStringLiteral("这是一个命名管道（FIFO），不是普通文件")},
            {path(""), QStringLiteral("这是一个文件夹")},
        };
        for (const auto& [file, reason] : refused) {
            QVERIFY(!dialog_->openCaseFile(file));
            QCOMPARE(messages_.last(),
                     QStringLiteral("无法打开算例“%1”：%2").arg(QDir::toNativeSeparators(file), reason));
        }
        QCOMPARE(texts(), before);
    }

    void recordOfANoSolutionClick()
    {
        // Neither arrangement (as a case file can say): no shell coefficients, no solution.
        second::Case c;
        for (const auto& [id, text] : kDesignCase)
            c.fields[id] = text.toStdString();
        c.arrangement = second::Arrangement::None;
        const QString casePath = path("none.scase");
        QFile file(casePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(second::writeCase(c).value()));
        file.close();
        clickCalculate();  // a click of other inputs (empty ones), forgotten when the case opens
        messages_.clear();
        QVERIFY(dialog_->lastOutcome());
        QVERIFY(dialog_->openCaseFile(casePath));
        QVERIFY(!dialog_->lastOutcome());
        QVERIFY(!radio(1016)->isChecked() && !radio(1017)->isChecked());
        QCOMPARE(dialog_->selectedArrangement(), second::Arrangement::None);
        clickCalculate();
        QCOMPARE(messages_, QStringList{QString::fromUtf8(second::noSolutionMessage())});

        chosen_ = path("record.html");
        action("exportRecord")->trigger();
        dialog_->waitForRecordExport();
        const QString html = QString::fromUtf8(readAll(chosen_));
        QVERIFY(html.contains(QString::fromUtf8(second::noSolutionMessage())));
        // Each result row holds exactly the field's text.
        static const QRegularExpression row(QStringLiteral("<tr><td>[^<]*</td><td>(\\d+)</td><td[^>]*>([^<]*)</td>"));
        const QString results =
            html.section(QStringLiteral("<table id=\"results\">"), 1).section(QStringLiteral("</table>"), 0, 0);
        int rows = 0;
        for (auto it = row.globalMatch(results); it.hasNext(); ++rows) {
            const auto m = it.next();
            QCOMPARE(m.captured(2), edit(m.captured(1).toInt())->text());
        }
        QCOMPARE(rows, int(dialog_->lastOutcome()->writes.size()));

        QProcess lint;
        lint.start(QStringLiteral("xmllint"), {QStringLiteral("--html"), QStringLiteral("--noout"), chosen_});
        QVERIFY(lint.waitForFinished(30000));
        QCOMPARE(lint.exitCode(), 0);
    }

    void recordAsPdfKeepsTheChineseText()
    {
        fill(kDesignCase);
        clickCalculate();
        chosen_ = path("record.pdf");
        action("exportRecord")->trigger();
        dialog_->waitForRecordExport();
        QVERIFY(messages_.isEmpty());
        QVERIFY(readAll(chosen_).startsWith("%PDF"));
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {chosen_, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(30000));
        QCOMPARE(text.exitCode(), 0);
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(out.contains(QStringLiteral("管壳式换热器计算书")), qPrintable(out.left(400)));
        QVERIFY(out.contains(QStringLiteral("备选方案")));
        QVERIFY(out.contains(edit(1025)->text()));

        // Without a click there is nothing to export.
        dialog_.reset();
        init();
        QVERIFY(!dialog_->exportRecordFile(path("none.html")));
        QCOMPARE(messages_.size(), 1);
        QVERIFY(!QFile::exists(path("none.html")));
    }

    // 工程信息 goes with the case file and into the record's title block; a rating
    // after a design marks the design's fields it left as an earlier click's.
    void recordFieldsTravelWithTheCaseAndTheRecord()
    {
        const common::casefile::RecordFields fields{"二号厂房 <换热站>", "张工", ""};
        dialog_->setRecordFieldsEditor([&](const common::casefile::RecordFields& now) {
            return now.empty() ? std::optional(fields) : std::nullopt;
        });
        action("recordFields")->trigger();
        QCOMPARE(dialog_->recordFields(), fields);
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("未命名 * - second"));  // unsaved until saved
        QVERIFY(dialog_->saveCaseFile(path("info.scase")));
        QCOMPARE(dialog_->windowTitle(), QStringLiteral("info.scase - second"));
        QVERIFY(readAll(path("info.scase"))
                    .endsWith("arrangement=1016\nrecord.project=二号厂房 <换热站>\nrecord.designer=张工\n"));

        dialog_.reset();
        init();
        QVERIFY(dialog_->openCaseFile(path("info.scase")));
        QCOMPARE(dialog_->recordFields(), fields);
        fill(kDesignCase);
        clickCalculate();
        modeBox()->setCurrentIndex(1);  // 校核 of the design's tubes
        clickCalculate();
        chosen_ = path("info.html");
        action("exportRecord")->trigger();
        dialog_->waitForRecordExport();
        const QString html = QString::fromUtf8(readAll(chosen_));
        QVERIFY(html.contains(QStringLiteral("<tr><th>工程名称</th><td>二号厂房 &lt;换热站&gt;</td></tr>")));
        QVERIFY(html.contains(QStringLiteral("<tr><th>校核</th><td class=\"sign\"></td></tr>")));
        QVERIFY(html.contains(QStringLiteral("<meta name=\"case-file\" content=\"info.scase\">")));
        QVERIFY2(html.contains(QStringLiteral("<td>体积</td><td>1087</td><td class=\"num\">") + edit(1087)->text() +
                               QStringLiteral("</td><td>m³</td><td>上一次计算的结果</td>")),
                 qPrintable(html.section(QStringLiteral("<table id=\"results\">"), 1).left(3000)));
    }

    // 导出计算书 after an input change asks first; each answer does what it says: a
    // fresh click's record, the earlier click's with the note that the inputs
    // changed, or nothing. Typed back to the click's inputs is no change. A fresh
    // click that finds no solution is told as a click's is, and its record tells it.
    void staleExportAsks_data()
    {
        QTest::addColumn<QString>("length");    // 管长 (1022) typed after the click
        QTest::addColumn<QString>("answer");    // the button pressed; empty: no question
        QTest::addColumn<QString>("recorded");  // 管长 in the record; empty: no record
        QTest::addColumn<bool>("noted");
        QTest::addColumn<QString>("told");  // the one message the click told; empty: none
        QTest::newRow("recalculate") << "3500" << QStringLiteral("重新计算后导出") << "3500" << false << QString();
        QTest::newRow("earlier click") << "3500" << QStringLiteral("导出上一次的计算") << "3000" << true << QString();
        QTest::newRow("cancel") << "3500" << QStringLiteral("取消") << QString() << false << QString();
        QTest::newRow("typed back") << "3000" << QString() << "3000" << false << QString();
        QTest::newRow("recalculated into no solution") << "100" << QStringLiteral("重新计算后导出") << "100" << false
                                                       << QString::fromUtf8(second::noSolutionMessage());
    }
    void staleExportAsks()
    {
        QFETCH(QString, length);
        QFETCH(QString, answer);
        QFETCH(QString, recorded);
        QFETCH(bool, noted);
        QFETCH(QString, told);
        fill(kDesignCase);
        clickCalculate();
        const std::map<int, QString> clicked = texts();
        edit(1022)->setText("1");
        edit(1022)->setText(length);
        chosen_ = path("stale.html");
        QFile::remove(chosen_);

        testing_support::StaleExportQuestion question;
        testing_support::answerStaleExportLater(this, answer, question);
        action("exportRecord")->trigger();
        dialog_->waitForRecordExport();
        const QString questionFault = testing_support::staleExportQuestionFault(question, answer);
        QVERIFY2(questionFault.isEmpty(), qPrintable(questionFault));
        QCOMPARE(edit(1022)->text(), length);
        // The results on show are the recorded click's: the first click's unless another
        // was made for the record.
        std::map<int, QString> now = texts();
        now[1022] = clicked.at(1022);
        QCOMPARE(now == clicked, recorded.isEmpty() || recorded == clicked.at(1022));
        QCOMPARE(QFile::exists(chosen_), !recorded.isEmpty());
        if (!recorded.isEmpty()) {
            const QString html = QString::fromUtf8(readAll(chosen_));
            QVERIFY(html.contains(QStringLiteral("<td>1022</td><td class=\"num\">") + recorded + "</td>"));
            QCOMPARE(html.contains(QStringLiteral("此后输入已更改")), noted);
            if (!told.isEmpty())
                QVERIFY(html.contains(told));
        }
        QCOMPARE(messages_, told.isEmpty() ? QStringList() : QStringList{told});
    }

    void applyingARunnerUpRunsARatingClick()
    {
        fill(kDesignCase);
        clickCalculate();
        action("runnersUp")->trigger();
        second::app::RunnersUpWindow* window = dialog_->runnersUpWindow();
        QVERIFY(window && window->isVisible());
        QTableWidget* table = window->table();
        QCOMPARE(table->rowCount(), 10);
        // The first row is the point the fields show.
        QCOMPARE(table->item(0, 1)->text(), edit(1020)->text());
        QCOMPARE(table->item(0, 2)->text(), edit(1021)->text());
        QCOMPARE(table->item(0, 3)->text(), edit(1044)->text());
        QVERIFY(!window->applyButton()->isEnabled());

        const QString di = table->item(2, 1)->text(), dout = table->item(2, 2)->text();
        table->selectRow(2);
        QVERIFY(window->applyButton()->isEnabled());
        second::FieldTexts expectedInputs = dialog_->fieldTexts();
        expectedInputs[1020] = di.toStdString();
        expectedInputs[1021] = dout.toStdString();
        const second::Outcome expected =
            second::runFields(expectedInputs, second::Mode::Rating, second::Arrangement::Aligned, 726);
        QTest::mouseClick(window->applyButton(), Qt::LeftButton);

        QCOMPARE(edit(1020)->text(), di);
        QCOMPARE(edit(1021)->text(), dout);
        QCOMPARE(dialog_->selectedMode(), second::Mode::Rating);
        QVERIFY(!edit(1020)->isReadOnly());
        for (const second::FieldWrite& w : expected.writes)
            QCOMPARE(edit(w.id)->text(), QString::fromStdString(w.text));
        QCOMPARE(table->rowCount(), 10);  // the design's list stays for another try
        QCOMPARE(table->item(2, 1)->text(), di);
        // but is marked as the earlier design's: its first row is no longer what the
        // dialog shows.
        const QString note = window->note()->text();
        QVERIFY2(note.startsWith(QStringLiteral("上一次设计的备选方案")) &&
                     !note.contains(QStringLiteral("即对话框所示")) &&
                     note.contains(QStringLiteral("内径 %1 mm、外径 %2 mm 的校核结果").arg(di, dout)),
                 qPrintable(note));
    }

    // A case opened after a design click shows none of that click: neither its
    // results nor its tube sheet.
    void openingAnotherCaseClearsTheTubeSheet()
    {
        fill(kDesignCase);
        QVERIFY(dialog_->saveCaseFile(path("other.scase")));
        clickCalculate();
        QVERIFY(dialog_->drawing());
        QVERIFY(dialog_->openCaseFile(path("other.scase")));
        QVERIFY(!dialog_->drawing());
        QCOMPARE(edit(1020)->text(), QString());
    }

    void copyAllResults()
    {
        fill(kDesignCase);
        clickCalculate();
        action("copyAllResults")->trigger();
        const QStringList lines = QApplication::clipboard()->text().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 26);
        QCOMPARE(lines.first(), QStringLiteral("1000\t热流量\t") + edit(1000)->text());
        QVERIFY(lines.contains(QStringLiteral("1044\t壁温\t33")));
    }

    void fieldLook()
    {
        const QColor window = QApplication::palette().color(QPalette::Window);
        const QColor base = QApplication::palette().color(QPalette::Base);
        QCOMPARE(edit(1006)->palette().color(QPalette::Base), window);  // read-only result
        QCOMPARE(edit(1000)->palette().color(QPalette::Base), window);  // locked at start-up
        QCOMPARE(edit(1001)->palette().color(QPalette::Base), base);
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog_->control(1095)), Qt::LeftButton);
        QCOMPARE(edit(1000)->palette().color(QPalette::Base), base);  // unlocked by 校核
        QCOMPARE(edit(1002)->palette().color(QPalette::Base), window);
        QTest::mouseClick(qobject_cast<QPushButton*>(dialog_->control(1094)), Qt::LeftButton);

        // A design input that is not wholly a number: warning colour, "按 X 计算".
        fill(kDesignCase);
        edit(1001)->setText(QStringLiteral("9o"));
        edit(1026)->setText(QStringLiteral("９０"));
        edit(1000)->setText(QStringLiteral("abc"));  // design does not read it
        QVERIFY(edit(1001)->palette().color(QPalette::Base) != base);
        QVERIFY(edit(1001)->palette().color(QPalette::Base) != window);
        QCOMPARE(edit(1001)->toolTip(), QStringLiteral("按 9 计算"));
        QCOMPARE(edit(1026)->toolTip(), QStringLiteral("按 0 计算"));
        QCOMPARE(edit(1000)->toolTip(), QString());
        modeBox()->setCurrentIndex(1);  // rating reads 1000
        QCOMPARE(edit(1000)->toolTip(), QStringLiteral("按 0 计算"));
        modeBox()->setCurrentIndex(0);
        edit(1001)->setText(QStringLiteral("80"));
        edit(1026)->setText(QStringLiteral("5"));
        QCOMPARE(edit(1001)->toolTip(), QString());
        QCOMPARE(edit(1001)->palette().color(QPalette::Base), base);

        // A result that does not fit shows whole in the tooltip; a short one needs none.
        clickCalculate();
        QCOMPARE(edit(1006)->text(), QStringLiteral("466666.6667"));
        QCOMPARE(edit(1006)->toolTip(), edit(1006)->text());
        QCOMPARE(edit(1044)->text(), QStringLiteral("33"));
        QCOMPARE(edit(1044)->toolTip(), QString());
    }
};

QTEST_MAIN(DialogFilesTest)
#include "dialog_files_test.moc"
