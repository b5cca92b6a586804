#include "common/record_pdf.h"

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
        QVERIFY(p.waitForFinished(30000));
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(text.contains(QStringLiteral("管道保温计算书")), qPrintable(text));
        QVERIFY(text.contains(QStringLiteral("48.25")));
        QVERIFY(text.contains(QStringLiteral("结束")));
        QVERIFY(!text.contains(QStringLiteral("svg")));  // the drawing is no stray markup

        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("/Image"));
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
