// What the window tells about its own state, offscreen: messages shown whole,
// results that no longer match the inputs, unsaved inputs, 应用 during a cooling
// run, the profile window's totals, chart ticks and CSV name.
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cmath>
#include <memory>

#include <QAbstractAxis>
#include <QAction>
#include <QChart>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QValueAxis>

#include "common/examples.h"
#include "common/qt_translations.h"
#include "message_box_fit.h"
#include "other_user.h"
#include "pipe_window.h"
#include "pipe_window_layout.h"
#include "profile_window.h"
#include "sizing_dialog.h"
#include "tolvane1/case_file.h"
#include "tolvane1/request.h"
#include "unsaved_choice_rows.h"

using common::UnsavedChoice;
using tolvane1::FieldTexts;
using tolvane1::app::PipeWindow;

namespace {

const std::pair<const char*, const char*> kEverydayCase[] = {
    {"Txttin", "300"}, {"txtTw", "20"},   {"txtu", "10"},    {"txtw", "3"},     {"txtL1", "100"},
    {"txtd1", "0.2"},  {"txtb", "0.005"}, {"txtb1", "0.05"}, {"txtb2", "0.03"},
};

// A text the grey of a result that no longer holds.
const QColor kGrey(0x80, 0x80, 0x80);

// Ticks at round values: the step between them is 1, 2 or 5 times a power of ten
// (2.5 too, as Qt's nice numbers give), and the first tick is a multiple of it.
QString roundTicksFault(const QValueAxis* axis)
{
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    const double scale = std::pow(10.0, std::floor(std::log10(step)));
    const double mantissa = step / scale;
    bool nice = false;
    for (double m : {1.0, 2.0, 2.5, 5.0, 10.0})
        nice = nice || std::abs(mantissa - m) < 1e-9;
    const double k = axis->min() / step;
    if (nice && std::abs(k - std::round(k)) < 1e-9)
        return {};
    return QStringLiteral("%1: %2 … %3 in %4 ticks")
        .arg(axis->titleText())
        .arg(axis->min())
        .arg(axis->max())
        .arg(axis->tickCount());
}

}  // namespace

class WindowStateTest : public QObject {
    Q_OBJECT

    std::unique_ptr<PipeWindow> form;
    QStringList messages;
    QStringList asked;  // what the unsaved-inputs question named
    UnsavedChoice answer = UnsavedChoice::Cancel;
    QTemporaryDir dir;
    PipeWindow::MessageSink boxSink;  // the window's own: a message box
    QString openPath;                 // what 打开算例 is given

    QLineEdit* field(const char* name) { return form->findChild<QLineEdit*>(QString::fromUtf8(name)); }
    void enterEverydayCase()
    {
        for (const auto& [name, text] : kEverydayCase)
            field(name)->setText(QString::fromUtf8(text));
        form->findChild<QComboBox*>(QStringLiteral("Combo1"))->setCurrentIndex(0);
        form->findChild<QComboBox*>(QStringLiteral("Combo2"))->setCurrentIndex(1);
    }
    bool grey(QLineEdit* f) { return f->palette().color(QPalette::Text) == kGrey; }
    QString casePath(const char* name) { return dir.filePath(QString::fromUtf8(name)); }

private slots:
    void initTestCase()
    {
        tolvane1::app::installFonts();
        QVERIFY(dir.isValid());
    }

    void init()
    {
        messages.clear();
        asked.clear();
        form = std::make_unique<PipeWindow>();
        boxSink = PipeWindow::defaultMessageSink(form.get());
        form->setMessageSink([this](const QString&, const QString& message) { messages << message; });
        form->setUnsavedQuestion([this](const QString& what) {
            asked << what;
            return answer;
        });
        form->setFileChooser([this](PipeWindow::FileKind kind, const QString&) {
            return kind == PipeWindow::FileKind::SaveCase ? casePath("saved.t1case") : openPath;
        });
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    // On a screen as wide as an office one's, the box sizes itself to the text: a
    // long fault message wraps, the About text stands whole.
    void messageBoxesShowWholeText_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("fault with detail") << "fault";
        QTest::newRow("case file error") << "case";
        QTest::newRow("about") << "about";
    }
    void messageBoxesShowWholeText()
    {
        QFETCH(QString, kind);
        form->setMessageSink(boxSink);
        QString clipping = QStringLiteral("no box shown");
        QString shownText;
        QTimer::singleShot(0, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                clipping = testing_support::messageBoxClipping(*box);
                shownText = box->text();
                box->accept();
            }
        });
        if (kind == QLatin1String("fault")) {
            // A pipe without bore: the fault names the step and the inputs it read.
            enterEverydayCase();
            field("txtd1")->setText(QStringLiteral("0"));
            form->calculateEqualTemperature();
            QVERIFY2(shownText.startsWith(QStringLiteral("计算中出现无效的运算：管内对流换热系数")),
                     qPrintable(shownText));
        } else if (kind == QLatin1String("case")) {
            QFile bad(casePath("bad.t1case"));
            QVERIFY(bad.open(QIODevice::WriteOnly));
            bad.write("# Tolvane1 case 1\nTxttin=300\nunknownName=1\n");
            bad.close();
            QVERIFY(!form->openCase(bad.fileName()));
        } else {
            form->showAbout();
        }
        QVERIFY2(clipping.isEmpty(), qPrintable(clipping));
    }

    // A click's results turn grey once an input changes, and only the next click
    // makes them current again; results the click did not write keep their note.
    void resultsNotCurrentTurnGrey()
    {
        enterEverydayCase();
        form->calculateEqualTemperature();
        QLineEdit* written = field("txtQ1");
        QVERIFY(!grey(written));
        QCOMPARE(written->toolTip(), QString());

        field("txtTw")->setText(QStringLiteral("25"));
        for (const char* name : {"txtQ1", "txtR1_ping", "txtt03", "txtQ_lv"}) {
            QVERIFY2(grey(field(name)), name);
            QCOMPARE(field(name)->toolTip(), PipeWindow::outdatedNote());
        }

        // Typed back, the results hold again; a list's text counts as an input too.
        field("txtTw")->setText(QStringLiteral("20"));
        QVERIFY(!grey(written));
        QCOMPARE(written->toolTip(), QString());
        form->findChild<QComboBox*>(QStringLiteral("Combo2"))->setCurrentIndex(2);
        QCOMPARE(written->toolTip(), PipeWindow::outdatedNote());

        form->calculateEqualTemperature();
        QVERIFY(!grey(written));
        QCOMPARE(written->toolTip(), QString());

        // A click stopped by a fault leaves the earlier click's results marked as
        // such; an input change after it does not relabel them.
        field("txtd1")->setText(QStringLiteral("0"));
        form->calculateEqualTemperature();
        QCOMPARE(messages.size(), 1);
        QVERIFY(grey(written));
        QCOMPARE(written->toolTip(), PipeWindow::earlierClickNote());
        field("txtTw")->setText(QStringLiteral("30"));
        QCOMPARE(written->toolTip(), PipeWindow::earlierClickNote());
    }

    // Closing the window or opening another case with unsaved inputs asks first;
    // each answer does what it says.
    void unsavedInputsAreAskedAbout_data() { common::testing::addUnsavedChoiceRows(); }
    void unsavedInputsAreAskedAbout()
    {
        QFETCH(bool, closing);
        QFETCH(UnsavedChoice, choice);
        QFETCH(bool, goesOn);
        QFETCH(bool, saved);
        auto writeCase = [this](const char* name, const char* content) {
            QFile file(casePath(name));
            return file.open(QIODevice::WriteOnly) && file.write(content) > 0;
        };
        QVERIFY(writeCase("first.t1case", "# Tolvane1 case 1\nTxttin=450\n"));
        QVERIFY(writeCase("other.t1case", "# Tolvane1 case 1\nTxttin=600\n"));

        // Nothing typed yet: nothing to ask.
        openPath = casePath("first.t1case");
        form->openCaseFromMenu();
        QVERIFY(asked.isEmpty());
        QCOMPARE(field("Txttin")->text(), QStringLiteral("450"));

        field("Txttin")->setText(QStringLiteral("300"));
        QVERIFY(form->windowTitle().startsWith(QStringLiteral("first.t1case *")));
        answer = choice;
        openPath = casePath("other.t1case");
        if (closing)
            form->close();
        else
            form->openCaseFromMenu();
        QCOMPARE(asked, QStringList{QStringLiteral("first.t1case")});
        if (closing)
            QCOMPARE(form->isVisible(), !goesOn);
        else
            QCOMPARE(field("Txttin")->text(), goesOn ? QStringLiteral("600") : QStringLiteral("300"));
        QFile first(casePath("first.t1case"));
        QVERIFY(first.open(QIODevice::ReadOnly));
        QCOMPARE(first.readAll().contains("Txttin=300"), saved);
        QVERIFY(!QFile::exists(casePath("saved.t1case")));  // saved into the open case's file
        QVERIFY(messages.isEmpty());
    }

    // A cooling run in progress disables 应用: a thickness typed in then would sit
    // beside results of the old one.
    void applyDisabledWhileCoolingRuns()
    {
        enterEverydayCase();
        tolvane1::app::SizingDialog* sizing = form->sizingDialog();
        sizing->findChild<QComboBox*>(QStringLiteral("sizingCalculation"))->setCurrentIndex(1);  // equal
        sizing->findChild<QComboBox*>(QStringLiteral("sizingCriterion"))->setCurrentIndex(0);    // txtt03
        sizing->findChild<QLineEdit*>(QStringLiteral("sizingLimit"))->setText(QStringLiteral("40"));
        sizing->findChild<QLineEdit*>(QStringLiteral("sizingStep"))->setText(QStringLiteral("0.002"));
        sizing->findChild<QLineEdit*>(QStringLiteral("sizingMax"))->setText(QStringLiteral("0.2"));
        sizing->show();
        sizing->start();
        QTRY_VERIFY_WITH_TIMEOUT(!sizing->running(), 60000);
        QVERIFY(sizing->applyButton()->isEnabled());
        // The answer and the chart speak in captions.
        QVERIFY2(sizing->answerLabel()->text().contains(QStringLiteral("外保温层厚度 = ")),
                 qPrintable(sizing->answerLabel()->text()));
        const auto vertical = sizing->chart()->axes(Qt::Vertical);
        QCOMPARE(vertical.size(), 1);
        QCOMPARE(vertical[0]->titleText(), QStringLiteral("管道入口端外保温层外表面温度（℃）"));
        QCOMPARE(sizing->chart()->axes(Qt::Horizontal).value(0)->titleText(), QStringLiteral("外保温层厚度（m）"));
        for (QAbstractAxis* axis : sizing->chart()->axes()) {
            const QString fault = roundTicksFault(qobject_cast<QValueAxis*>(axis));
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
        }

        std::atomic<bool> release{false};
        form->setCoolingPipeCalculation([&release](const FieldTexts& in, const tolvane1::RequestOptions& hooks) {
            while (!release.load())
                QThread::msleep(5);
            return tolvane1::runFields(tolvane1::CalculationKind::CoolingPipe, in, hooks);
        });
        bool enabledDuringRun = true;
        QString thicknessAfterClick;
        QTimer::singleShot(50, this, [&] {
            enabledDuringRun = sizing->applyButton()->isEnabled();
            sizing->applyAnswer();  // as a click that got through would
            thicknessAfterClick = field("txtb2")->text();
            release = true;
        });
        form->calculateCoolingPipe();
        QVERIFY(!enabledDuringRun);
        QCOMPARE(thicknessAfterClick, QStringLiteral("0.03"));
        QVERIFY(sizing->applyButton()->isEnabled());
    }

    // 文件 → 打开示例 opens the shipped everyday cases, each ready to calculate; the
    // window names it as an example and has no file of it, so that 保存 asks for a
    // name of the user's own; the save and export dialogs start in the user's
    // documents (or home) folder, then in the folder he last chose, never in the
    // examples' folder.
    void examplesOpenAndCalculate()
    {
        const QString folder = common::examplesFolder();
        QVERIFY2(!folder.isEmpty(), "no examples folder");
        const QStringList files = QDir(folder).entryList({QStringLiteral("*.t1case")});
        QVERIFY(!files.isEmpty());
        QVERIFY(form->findChild<QAction*>(QStringLiteral("actionOpenExample")));
        const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString userFolder = QFileInfo(documents).isDir() ? documents : QDir::homePath();
        QStringList suggested;
        QString savePath;  // what the save dialog gives; empty: the user gives up
        form->setFileChooser([&](PipeWindow::FileKind kind, const QString& start) {
            if (kind == PipeWindow::FileKind::OpenExample)
                return openPath;
            suggested << start;
            return kind == PipeWindow::FileKind::SaveCase ? savePath : QString();
        });
        for (const QString& file : files) {
            openPath = QDir(folder).filePath(file);
            form->openExampleFromMenu();
            QVERIFY2(messages.isEmpty(), qPrintable(messages.join('\n')));
            QVERIFY(!field("Txttin")->text().isEmpty());
            QCOMPARE(form->casePath(), QString());
            QCOMPARE(form->windowTitle(), QStringLiteral("示例：") + file + QStringLiteral(" - ") +
                                              QString::fromUtf8(tolvane1::app::kCaption));
            form->calculateCoolingPipe();
            QVERIFY2(messages.isEmpty(), qPrintable(file + ": " + messages.join('\n')));
            QVERIFY(!field("txtt_out")->text().isEmpty());
            QVERIFY(QString::fromStdString(form->recordHtml()).contains(QStringLiteral("示例：") + file));

            suggested.clear();
            form->saveCaseAsFromMenu();
            form->exportRecordFromMenu();
            QCOMPARE(suggested, (QStringList{QDir(userFolder).filePath(file), userFolder}));
        }
        // Saved into a folder of the user's: the next dialogs start there, the window
        // names the file.
        savePath = casePath("mine.t1case");
        form->saveCaseAsFromMenu();
        QCOMPARE(form->casePath(), savePath);
        QCOMPARE(form->windowTitle(), QStringLiteral("mine.t1case - ") + QString::fromUtf8(tolvane1::app::kCaption));
        openPath = QDir(folder).filePath(files.first());
        form->openExampleFromMenu();
        form->calculateCoolingPipe();
        suggested.clear();
        form->exportRecordFromMenu();
        QCOMPARE(suggested, QStringList{QFileInfo(savePath).absolutePath()});
    }

    // File dialogs take sizes and dates from the system locale: Chinese whatever
    // the environment said.
    void chineseLocale()
    {
        QCOMPARE(QLocale().language(), QLocale::Chinese);
        QCOMPARE(QLocale::system().language(), QLocale::Chinese);
        QCOMPARE(QLocale::system().formattedDataSize(167), QStringLiteral("167 字节"));
    }

    // The profile window opens over the main window, names both totals with their
    // ratio, ticks at round values written without ".0", and a CSV name without
    // suffix gets ".csv".
    void profileTotalsTicksAndCsvName()
    {
        enterEverydayCase();
        form->calculateCoolingPipe();
        form->showProfile();
        tolvane1::app::ProfileWindow* profile = form->profileWindow();
        const QString note = profile->note()->text();
        for (const QString& part :
             {QStringLiteral("管道的总热损失量 Q = ") + field("txtQ1")->text() + QStringLiteral(" W"),
              QStringLiteral("逐段散热累计 Σq = "), QStringLiteral("Σq / Q = "), QStringLiteral("两者不同")})
            QVERIFY2(note.contains(part), qPrintable(note + QStringLiteral("\nlacks: ") + part));
        for (QAbstractAxis* axis : profile->chart()->axes()) {
            auto* values = qobject_cast<QValueAxis*>(axis);
            const QString fault = roundTicksFault(values);
            QVERIFY2(fault.isEmpty(), qPrintable(fault));
            // Tick labels as an engineer writes them: 400, 50, 2.5, never 400.0.
            const double step = (values->max() - values->min()) / (values->tickCount() - 1);
            for (int k = 0; k < values->tickCount(); ++k) {
                const double tick = values->min() + k * step;
                const QString label = QString::asprintf(qPrintable(values->labelFormat()), tick);
                QCOMPARE(label, QString::number(tick, 'g', 10));
            }
        }
        // Opened over the main window, not at the screen's corner.
        const QPoint offset = profile->frameGeometry().center() - form->frameGeometry().center();
        QVERIFY2(offset.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("profile window at %1,%2, main window at %3,%4")
                                .arg(profile->x())
                                .arg(profile->y())
                                .arg(form->x())
                                .arg(form->y())));

        profile->setFileChooser([this] { return casePath("profile"); });
        QTest::mouseClick(profile->findChild<QPushButton*>(QStringLiteral("exportCsv")), Qt::LeftButton);
        QVERIFY(QFile::exists(casePath("profile.csv")));
        QVERIFY(!QFile::exists(casePath("profile")));
    }

    // The reasons a file could not be opened or saved, in the window's Chinese,
    // whatever language the C library speaks.
    void fileReasonsInChinese_data()
    {
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("case file over 1 MiB") << "open"
                                              << "big.t1case"
                                              << "无法打开算例“%1”：文件超过 1048576 字节的上限（1 MiB）";
        QTest::newRow("open from a missing folder") << "open"
                                                    << "none/c.t1case"
                                                    << "无法打开算例“%1”：没有这个文件或文件夹";
        QTest::newRow("save into a missing folder") << "save"
                                                    << "none/c.t1case"
                                                    << "无法保存算例“%1”：没有这个文件或文件夹";
        QTest::newRow("save onto a folder") << "save"
                                            << "folder"
                                            << "无法保存算例“%1”：这是一个文件夹";
    }
    void fileReasonsInChinese()
    {
        QFETCH(QString, action);
        QFETCH(QString, name);
        QFETCH(QString, message);
        {
            QFile big(casePath("big.t1case"));
            QVERIFY(big.open(QIODevice::WriteOnly));
            big.write(QByteArray((1 << 20) + 1, '#'));
        }
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("folder")));
        const QString path = casePath(name.toUtf8().constData());
        if (action == u"open")
            QVERIFY(!form->openCase(path));
        else
            QVERIFY(!form->saveCaseAs(path));
        QCOMPARE(messages, QStringList{message.arg(path)});
    }

    // 另存为 onto a case file the user may not write (in a folder he may): the
    // refusal is shown and the file stays as it was, mode and content. Root may
    // write any file, so as root the check runs again as a user of its own.
    void saveAsOntoReadOnlyFileIsRefused()
    {
        if (::geteuid() == 0) {
            QProcess child;
            child.setProcessChannelMode(QProcess::MergedChannels);
            const QString command =
                QString::fromStdString(asUnusedUserPrefix()) +
                QStringLiteral("'%1' %2").arg(QCoreApplication::applicationFilePath(), QTest::currentTestFunction());
            child.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("cd / && exec ") + command});
            QVERIFY(child.waitForFinished(120000));
            const QByteArray output = child.readAll();
            QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0, output.constData());
            QVERIFY2(output.contains("PASS   : WindowStateTest::saveAsOntoReadOnlyFileIsRefused"), output.constData());
            return;
        }
        const QString path = casePath("saved.t1case");
        QFile::remove(path);
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("old\n");
        }
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        enterEverydayCase();
        form->saveCaseAsFromMenu();
        QCOMPARE(messages.size(), 1);
        QCOMPARE(messages[0], QStringLiteral("无法保存算例“%1”：文件是只读的").arg(path));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("old\n"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0444u);
        QCOMPARE(form->casePath(), QString());
        QVERIFY(QFile::remove(path) || QFile::setPermissions(path, QFile::WriteOwner));
    }
};

// The locale is set as the program sets it, before the application object.
int main(int argc, char** argv)
{
    common::useChineseLocale();
    QApplication app(argc, argv);
    WindowStateTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "window_state_test.moc"
