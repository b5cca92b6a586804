#include <algorithm>
#include <map>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "common/record_document.h"
#include "common/record_pdf.h"
#include "files.h"

namespace rec = common::record;

namespace {

// What a poppler tool prints for the file; the test fails when the tool is missing.
QString run(const QString& tool, QStringList args)
{
    QProcess p;
    p.start(tool, args);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QStringLiteral("<%1 failed: %2>").arg(tool, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}
QString pageText(const QString& pdf, int page)
{
    return run(QStringLiteral("pdftotext"),
               {QStringLiteral("-layout"), QStringLiteral("-enc"), QStringLiteral("UTF-8"), QStringLiteral("-f"),
                QString::number(page), QStringLiteral("-l"), QString::number(page), pdf, QStringLiteral("-")});
}
int pageCount(const QString& pdf)
{
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(run(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}

// A record of the shape the programs write: title block, headings, a long table of
// long numbers, a chart, a note.
// A project name longer than its line in the title block.
const char* const kLongProject = "一号工程热风管道改造（二期）第三标段北区至南区架空管线保温设计与复核计算";

rec::Document document(std::string title, std::string caseName = {}, common::casefile::RecordFields fields = {})
{
    rec::Document d;
    d.title = std::move(title);
    d.program = "测试程序";
    d.version = "1.0";
    d.date = "2026-12-17 09:30";
    d.fields = std::move(fields);
    d.caseName = std::move(caseName);
    return d;
}

rec::Document longRecord(int rows)
{
    rec::Document d = document("管道保温计算书", "pipe.t1case", {kLongProject, "", ""});
    d.heading("输入参数");
    d.keyValues({{"管道的长度 txtL1（m）", "200"}, {"导热系数 λ（W/(m·K)）", "0.0563"}});
    d.heading("沿程分布");
    std::vector<std::vector<std::string>> body;
    for (int i = 1; i <= rows; ++i)
        body.push_back({std::to_string(i), std::to_string(i) + ".5", "285.97647" + std::to_string(i % 10),
                        "0.0750986" + std::to_string(i % 10), "31723.796805627124", "−4.25e-05", "W/(m²·K)"});
    const auto value = rec::ColumnKind::Value;
    d.table({{"分段序号 k", value},
             {"分段末端位置 x（m）", value},
             {"分段起点空气温度 t_s（℃）", value},
             {"λ1m（W/(m·K)）", value},
             {"累计散热量 q_sum（W）", value},
             {"偏差", value},
             {"单位", rec::ColumnKind::Unit}},
            body, "profile");
    rec::Chart chart;
    chart.xLabel = "管长 x（m）";
    chart.yLabel = "温度（℃）";
    chart.series.push_back({"外表面 t3", "#1e8449", {0, 100, 200}, {40, 35, 30}});
    d.chart(chart);
    d.paragraph("结束。", "note");
    return d;
}

}  // namespace

class RecordPdfTest : public QObject {
    Q_OBJECT
private slots:
    // A long record on A4: footer and running header on every page, the title block
    // on the first, every number whole, the table's header on each page it
    // continues on, the chart drawn as vectors, every font embedded.
    void longRecordIsLaidOutForFiling()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("record.pdf"));
        const int rows = 150;
        const auto written = common::writeRecordPdf(longRecord(rows), pdf);
        QVERIFY2(written, written ? "" : written.error().message.c_str());

        const int pages = pageCount(pdf);
        QVERIFY2(pages >= 3 && pages <= 6, qPrintable(QString::number(pages)));
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(
                     QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))),
                 qPrintable(info));

        int numbersSeen = 0;
        for (int page = 1; page <= pages; ++page) {
            const QString text = pageText(pdf, page);
            QVERIFY2(text.contains(QStringLiteral("第 %1 页 共 %2 页").arg(page).arg(pages)),
                     qPrintable(text.right(300)));
            QVERIFY(text.contains(QStringLiteral("测试程序")));
            QVERIFY(text.contains(QStringLiteral("算例文件：pipe.t1case")));
            numbersSeen += int(text.count(QStringLiteral("31723.796805627124")));
            // A page with rows of the table starts them under its header row.
            if (text.contains(QStringLiteral("31723.796805627124")))
                QVERIFY2(text.contains(QStringLiteral("q_sum")), qPrintable(QStringLiteral("page %1").arg(page)));
            QVERIFY(!text.contains(QStringLiteral("svg")));  // the drawing is no stray markup
        }
        QCOMPARE(numbersSeen, rows);  // every long number on one line, none broken
        const QString all = run(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
        for (int i = 1; i <= rows; ++i)
            QVERIFY2(all.contains(QStringLiteral("285.97647%1").arg(i % 10)), qPrintable(QString::number(i)));
        QCOMPARE(all.count(QStringLiteral("W/(m²·K)")), rows);  // units whole too

        const QString first = pageText(pdf, 1);
        for (const char* label : {"工程名称", "设计", "校核", "日期"})
            QVERIFY2(first.contains(QString::fromUtf8(label)), label);
        QString joined = first;
        joined.remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(joined.contains(QString::fromUtf8(kLongProject)), qPrintable(first.left(800)));  // whole, over lines
        QVERIFY(first.contains(QStringLiteral("2026-12-17")));

        const QString fonts = run(QStringLiteral("pdffonts"), {pdf});
        const QStringList lines = fonts.split(u'\n', Qt::SkipEmptyParts).mid(2);
        QVERIFY2(!lines.isEmpty(), qPrintable(fonts));
        for (const QString& line : lines)
            QVERIFY2(line.contains(QRegularExpression(QStringLiteral("\\byes\\s+(yes|no)\\s+(yes|no)\\s+\\d+"))),
                     qPrintable(line));  // the "emb" column

        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(!f.readAll().contains("/Subtype /Image"));  // charts as vectors, no pictures
    }

    // A heading never stands alone at a page's foot: it goes over with its table,
    // whatever amount of text comes before it.
    void headingKeepsWithWhatFollows()
    {
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        int lastPages = 1, pageBreaks = 0;
        for (int filler = 20; filler <= 45; ++filler) {
            rec::Document d = document("计算书");
            for (int i = 0; i < filler; ++i)
                d.paragraph("第 " + std::to_string(i) + " 行说明文字。");
            d.heading("末尾标题");
            d.table({{"名称"}, {"数值", rec::ColumnKind::Value}}, {{"甲", "1.5"}, {"乙", "2.5"}});
            QVERIFY(common::writeRecordPdf(d, pdf).ok());
            const int pages = pageCount(pdf);
            pageBreaks += pages > lastPages;
            lastPages = pages;
            for (int page = 1; page <= pages; ++page) {
                const QString text = pageText(pdf, page);
                QVERIFY2(text.contains(QStringLiteral("末尾标题")) == text.contains(QStringLiteral("1.5")),
                         qPrintable(QStringLiteral("%1 lines, page %2").arg(filler).arg(page)));
            }
        }
        QCOMPARE(pageBreaks, 1);  // the page's foot was passed once on the way
    }

    // The page breaks, read from the layout with every amount of text before them:
    // a heading is never last on its page and keeps the first two rows of its table
    // (all three of a three-row one) or its chart; no table row stands alone at
    // the top of a page; a chart lies whole inside one page's margins.
    void pageBreaksKeepWhatBelongsTogether()
    {
        const auto value = rec::ColumnKind::Value;
        int breaksInTables = 0, chartsMoved = 0;
        for (const int tableRows : {1, 2, 3, 4, 5, 12})
            for (int filler = 0; filler <= 140; ++filler) {
                // Rows of a table and a line of text before: every place on the page.
                rec::Document d = document("计算书");
                std::vector<std::pair<std::string, std::string>> before;
                for (int i = 0; i < filler / 2; ++i)
                    before.push_back({"前文 " + std::to_string(i), "1"});
                if (!before.empty())
                    d.keyValues(before);
                if (filler % 2)
                    d.paragraph("一行说明文字。");
                d.heading("表");
                std::vector<std::vector<std::string>> rows;
                for (int i = 0; i < tableRows; ++i)
                    rows.push_back({"行 " + std::to_string(i), std::to_string(i) + ".5"});
                d.table({{"名称"}, {"数值", value}}, rows);
                d.heading("图");
                rec::Chart chart;
                chart.xLabel = "管长 x（m）";
                chart.yLabel = "温度（℃）";
                chart.series.push_back({"外表面 t3", "#1e8449", {0, 100, 200}, {40, 35, 30}});
                d.chart(chart);
                d.heading("键值");
                d.keyValues({{"甲", "1"}, {"乙", "2"}, {"丙", "3"}, {"丁", "4"}, {"戊", "5"}});

                const auto pages = common::recordPages(d);
                const QString where = QStringLiteral("%1 rows after %2 lines").arg(tableRows).arg(filler);
                std::map<int, int> pagesOfBlock;
                for (std::size_t p = 0; p < pages.size(); ++p) {
                    const auto& page = pages[p];
                    QVERIFY2(!page.empty(), qPrintable(where));
                    for (std::size_t k = 0; k < page.size(); ++k) {
                        const common::PagePiece& piece = page[k];
                        if (piece.block < 0)
                            continue;
                        ++pagesOfBlock[piece.block];
                        const rec::Block& block = d.blocks[std::size_t(piece.block)];
                        const bool table =
                            block.kind == rec::Block::Kind::Table || block.kind == rec::Block::Kind::KeyValues;
                        if (block.kind == rec::Block::Kind::Heading) {
                            chartsMoved += k == 0 && p > 0 &&
                                           d.blocks[std::size_t(piece.block) + 1].kind == rec::Block::Kind::Chart;
                            QVERIFY2(k + 1 < page.size(), qPrintable(where + QStringLiteral(": heading last")));
                            const common::PagePiece& next = page[k + 1];
                            QCOMPARE(next.block, piece.block + 1);
                            const rec::Block& following = d.blocks[std::size_t(next.block)];
                            if (!following.rows.empty())
                                QVERIFY2(
                                    next.rows >=
                                        std::min<int>(following.rows.size() <= 3 ? 3 : 2, int(following.rows.size())),
                                    qPrintable(where + QStringLiteral(": %1 rows under the heading").arg(next.rows)));
                        }
                        if (table && pagesOfBlock[piece.block] > 1) {
                            ++breaksInTables;
                            QVERIFY2(piece.rows >= 2, qPrintable(where + QStringLiteral(": a row alone on top")));
                        }
                        if (block.kind == rec::Block::Kind::Chart) {
                            QVERIFY2(piece.top >= 20 && piece.bottom <= 297 - 20, qPrintable(where));
                        }
                    }
                }
                for (int b = 0; b < int(d.blocks.size()); ++b)
                    if (d.blocks[std::size_t(b)].kind == rec::Block::Kind::Chart)
                        QVERIFY2(pagesOfBlock[b] == 1, qPrintable(where + QStringLiteral(": chart split")));
            }
        QVERIFY(breaksInTables > 0);  // the sweep did run tables over page breaks
        QVERIFY(chartsMoved > 0);     // and moved a chart with its heading
    }

    // A run of letters or digits longer than a line breaks where the line ends: a
    // drawing code in a paragraph and a table, a long name in the title block stay
    // inside the right margin, every character kept.
    void longRunsBreakInsideTheMargin()
    {
        const std::string code =
            "DWG" + std::string(40, '7') + "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + std::string(26, '0');  // 95 characters
        const std::string name(200, 'N');
        rec::Document d = document("计算书", "x.t1case", {name, "", ""});
        d.paragraph("图号：" + code);
        d.table({{"名称"}, {"图号"}}, {{"管道", code}});
        for (const auto& page : common::recordPages(d))
            for (const common::PagePiece& piece : page)
                QVERIFY2(piece.right <= 210 - 20 + 0.5,
                         qPrintable(QStringLiteral("block %1 reaches %2 mm").arg(piece.block).arg(piece.right)));
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY(common::writeRecordPdf(d, pdf).ok());
        QString all = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        all.remove(QRegularExpression(QStringLiteral("\\s")));
        QCOMPARE(all.count(QString::fromStdString(code)), 2);
        QVERIFY(all.contains(QString::fromStdString(name)));
    }

    // A record of an earlier calculation says so on page 1 directly under the title
    // block, in every form, with the calculation's time (its date too on another
    // day); a record without the mark is the same as before, bytes and all.
    void earlierCalculationIsNotedUnderTheTitleBlock_data()
    {
        QTest::addColumn<QString>("computedAt");
        QTest::addColumn<QString>("note");
        QTest::newRow("same day") << "2026-12-17 08:05"
                                  << "注意：本计算书为 08:05 的计算结果，此后输入已更改，与当前显示的输入不同。";
        QTest::newRow("day before") << "2026-12-16 23:59"
                                    << "注意：本计算书为 2026-12-16 23:59 "
                                       "的计算结果，此后输入已更改，与当前显示的输入不同。";
        QTest::newRow("time not known") << ""
                                        << "注意：本计算书为此前一次的计算结果，此后输入已更改，与当前显示的输入不同。";
    }
    void earlierCalculationIsNotedUnderTheTitleBlock()
    {
        QFETCH(QString, computedAt);
        QFETCH(QString, note);
        const std::string noteText = note.toStdString();
        rec::Document plain = document("计算书", "a.t1case");
        plain.heading("输入参数");
        plain.keyValues({{"管长", "100"}});
        rec::Document marked = plain;
        marked.markEarlierCalculation(computedAt.toStdString());

        const std::string html = rec::renderHtml(marked);
        const std::size_t titleBlockEnd = html.find("</table>");
        const std::string expected = "</table>\n<p class=\"warning\">" + noteText + "</p>\n<h2>";
        QCOMPARE(html.substr(titleBlockEnd, expected.size()), expected);
        QVERIFY(html.find("p.warning {") < html.find("</style>"));
        QVERIFY(rec::renderHtml(plain).find("warning") == std::string::npos);
        QCOMPARE(rec::renderText(marked), [&] {
            std::string text = rec::renderText(plain);
            const std::size_t day = text.find("日期：2026-12-17\n") + std::string("日期：2026-12-17\n").size();
            return text.insert(day, "\n" + noteText + "\n");
        }());

        // Page 1: the title block, then the note, then the document's first heading.
        const auto pages = common::recordPages(marked);
        QVERIFY(pages.size() == 1 && pages[0].size() >= 3);
        auto at = [&](int block) {
            return std::find_if(pages[0].begin(), pages[0].end(),
                                [&](const common::PagePiece& p) { return p.block == block; }) -
                   pages[0].begin();
        };
        QCOMPARE(at(0), at(-1) + 1);
        QCOMPARE(at(1), at(0) + 1);
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("r.pdf"));
        QVERIFY(common::writeRecordPdf(marked, pdf).ok());
        QString first = pageText(pdf, 1);
        first.remove(QRegularExpression(QStringLiteral("\\s")));
        QVERIFY2(first.contains(QString(note).remove(QLatin1Char(' '))), qPrintable(first));
        QVERIFY(first.indexOf(QStringLiteral("日期2026-12-17")) < first.indexOf(QStringLiteral("注意：")));
    }

    // The HTML page, the plain text for ".txt", or the PDF for a name ending in
    // ".pdf", in any case; other suffixes are no record format.
    void recordFileTakesItsFormFromTheName()
    {
        QTemporaryDir dir;
        rec::Document d = document("计算书");
        d.paragraph("计算书正文");
        const QString htmlPath = dir.filePath(QStringLiteral("r.html"));
        QVERIFY(common::writeRecordFile(d, htmlPath).ok());
        QCOMPARE(readFile(htmlPath.toStdString()), rec::renderHtml(d));
        const QString textPath = dir.filePath(QStringLiteral("r.TXT"));
        QVERIFY(common::writeRecordFile(d, textPath).ok());
        QCOMPARE(readFile(textPath.toStdString()), rec::renderText(d));
        const QString pdfPath = dir.filePath(QStringLiteral("r.PDF"));
        QVERIFY(common::writeRecordFile(d, pdfPath).ok());
        QVERIFY(readFile(pdfPath.toStdString()).starts_with("%PDF"));
        QCOMPARE(common::recordFormat(std::string("a/b.Html")), common::RecordFormat::Html);
        QCOMPARE(common::recordFormat(std::string("x.pdf")), common::RecordFormat::Pdf);
        QCOMPARE(common::recordFormat(std::string("x.Txt")), common::RecordFormat::Text);
        for (const char* name : {"x.text", "x", "x.pdf.bak", "pdf", "x.htm"})
            QVERIFY2(!common::recordFormat(std::string(name)), name);
    }

    // A write that fails half-way (the disk full) is reported and leaves the
    // earlier file at the target as it was.
    void failedWriteKeepsTheEarlierFile_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("pdf") << QStringLiteral("record.pdf");
        QTest::newRow("html") << QStringLiteral("record.html");
        QTest::newRow("txt") << QStringLiteral("record.txt");
    }
    void failedWriteKeepsTheEarlierFile()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        const QByteArray earlier = "the earlier record";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(earlier);
        }
        rec::Document d = document("管道保温计算书");
        d.paragraph(std::string(8000, 'x'));
        std::string reason;
        {
            FileSizeLimit limit(4096);
            QVERIFY(limit.active());
            const auto written = common::writeRecordFile(d, path);
            QVERIFY(!written);
            reason = written.error().message;
        }
        QVERIFY(!reason.empty());
        QCOMPARE(QByteArray::fromStdString(readFile(path.toStdString())), earlier);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{name});  // no temporary left behind
    }

    void unwritablePathReportsAnError()
    {
        const auto written = common::writeRecordPdf(document("x"), QStringLiteral("/nonexistent-dir/x.pdf"));
        QVERIFY(!written);
        QVERIFY(!written.error().message.empty());
    }
};

QTEST_MAIN(RecordPdfTest)
#include "record_pdf_test.moc"
