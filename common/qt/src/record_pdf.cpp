#include "common/record_pdf.h"
#include "common/save_file.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgRenderer>
#include <QTextDocument>
#include <QUrl>

namespace common {

bool writeRecordPdf(const QString& html, const QString& path, QString* error)
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("宋体"), 10));

    // Each inline SVG becomes an image resource of the document, at three times its
    // size in the page so that lines stay sharp on paper.
    QString laidOut;
    static const QRegularExpression svgBlock(QStringLiteral("<svg\\b.*?</svg>"),
                                             QRegularExpression::DotMatchesEverythingOption);
    qsizetype from = 0;
    int n = 0;
    for (auto it = svgBlock.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        laidOut += html.mid(from, m.capturedStart() - from);
        from = m.capturedEnd();
        QSvgRenderer renderer(m.captured().toUtf8());
        const QSize size = renderer.defaultSize().isValid() ? renderer.defaultSize() : QSize(640, 300);
        QImage image(size * 3, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            renderer.render(&p);
        }
        const QString name = QStringLiteral("svg-%1.png").arg(n++);
        doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
        laidOut += QStringLiteral("<img src=\"%1\" width=\"%2\" height=\"%3\">")
                       .arg(name)
                       .arg(size.width())
                       .arg(size.height());
    }
    laidOut += html.mid(from);
    doc.setHtml(laidOut);

    // The pages are made in memory and then saved whole: an earlier file at the
    // target stays as it was unless every byte of the new one was written.
    QBuffer pages;
    pages.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pages);
        writer.setPageSize(QPageSize(QPageSize::A4));
        writer.setPageMargins(QMarginsF(15, 18, 15, 18), QPageLayout::Millimeter);
        writer.setResolution(300);
        writer.setCreator(QStringLiteral("计算书"));
        doc.print(&writer);
    }
    return saveFile(path, pages.data(), error);
}

bool writeRecordFile(const std::string& html, const QString& path, QString* error)
{
    if (path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        return writeRecordPdf(QString::fromStdString(html), path, error);
    return saveFile(path, QByteArrayView(html.data(), qsizetype(html.size())), error);
}

}  // namespace common
