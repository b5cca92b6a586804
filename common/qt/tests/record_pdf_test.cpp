/*
 * Checks written record files from outside: the PDF's text through the external pdftotext program,
 * its raw bytes for an embedded picture, and the first bytes of a file for its format. Failure is
 * provoked in two ways, by a cap on the file size and by a directory that does not exist. The
 * tests that succeed in writing use a temporary directory of their own, so none depends on
 * another's files.
 */
#include "common/record_pdf.h"
#include "files.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

// The PDF form of a record keeps its Chinese as text (pdftotext finds it) and
// carries the inline drawing.
class RecordPdfTest : public QObject {
    Q_OBJECT
private slots:
    // Qt runs this once before the tests. It names a face to use for 宋体 where that font is not
    // installed.
    void initTestCase()
    {
        QFont::insertSubstitutions(QStringLiteral("宋体"), {QStringLiteral("AR PL UMing CN")});
    }

    void chineseTextIsSelectable()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString path = dir.filePath(QStringLiteral("record.pdf"));
        const QString html = QStringLiteral(
            "<html><body><h1>管道保温计算书</h1><p>外表面温度 t3（℃）：48.25</p>"
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"50\">"
            "<rect x=\"1\" y=\"1\" width=\"98\" height=\"48\" fill=\"#ff0000\"/></svg>"
            "<p>结束</p></body></html>");
        QString error;
        QVERIFY2(common::writeRecordPdf(html, path, &error), qPrintable(error));

        QProcess p;
        p.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), path,
                                              QStringLiteral("-")});
        // This also fails when pdftotext cannot be started, so the test needs that program on the
        // machine.
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("管道保温计算书")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("48.25")));
        QVERIFY(text.contains(QStringLiteral("结束")));
        QVERIFY(!text.contains(QStringLiteral("svg")));  // the drawing is no stray markup

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // A PDF marks an embedded picture with the subtype /Image.
        QVERIFY(f.readAll().contains("/Image"));
    }

    // The HTML itself, or the PDF for a name ending in ".pdf" in any case.
    void recordFileTakesItsFormFromTheName()
    {
        QTemporaryDir dir;
        const std::string html = "<html><body><p>计算书</p></body></html>";
        const QString htmlPath = dir.filePath(QStringLiteral("r.html"));
        QVERIFY(common::writeRecordFile(html, htmlPath));
        QCOMPARE(readFile(htmlPath.toStdString()), html);
        const QString pdfPath = dir.filePath(QStringLiteral("r.PDF"));
        QVERIFY(common::writeRecordFile(html, pdfPath));
        QVERIFY(readFile(pdfPath.toStdString()).starts_with("%PDF"));
    }

    // A write that fails half-way (the disk full) is reported and leaves the
    // earlier file at the target as it was.
    void failedWriteKeepsTheEarlierFile_data()
    {
        // Qt runs the test of the same name once for each row, so both formats meet the same
        // failure.
        QTest::addColumn<QString>("name");
        QTest::newRow("pdf") << QStringLiteral("record.pdf");
        QTest::newRow("html") << QStringLiteral("record.html");
    }
    void failedWriteKeepsTheEarlierFile()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QByteArray earlier = "the earlier record";
        {
            // The scope closes the file, so the earlier content is on disk before the write under
            // test.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        const std::string html = "<html><body><p>管道保温计算书</p><p>" + std::string(8000, 'x') + "</p></body></html>";
        QString error;
        // Starts as true, so that only a failure returned by the call can pass the check below.
        bool written = true;
        {
            // The 8000 filler characters take the HTML past these 4096 bytes. The limit's scope
            // covers the write alone, and active() makes sure that there was a limit to run into.
            FileSizeLimit limit(4096);
            QVERIFY(limit.active());
            written = common::writeRecordFile(html, path, &error);
        }
        QVERIFY(!written);
        QVERIFY(!error.isEmpty());
        QCOMPARE(QByteArray::fromStdString(readFile(path.toStdString())), earlier);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});  // no temporary left behind
    }

    void unwritablePathReportsAnError()
    {
        QString error;
        QVERIFY(!common::writeRecordPdf(QStringLiteral("<p>x</p>"), QStringLiteral("/nonexistent-dir/x.pdf"), &error));
        QVERIFY(!error.isEmpty());
    }
};

QTEST_MAIN(RecordPdfTest)
#include "record_pdf_test.moc"
