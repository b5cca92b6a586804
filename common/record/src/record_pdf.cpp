#include "common/record_pdf.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>

#include <QBuffer>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSvgRenderer>

#include "common/save_file.h"
#include "common/whole_file.h"

namespace common {

namespace {

// ------------------------------------------------------------------ the blocks
// The record's HTML read back into what the page layout places: it is the small,
// regular subset common/record_html writes, so a tag scanner is enough.

struct Cell {
    QString text;
    bool head = false;  // <th>
    bool sign = false;  // an empty line to sign on
};
using Row = QList<Cell>;

struct Block {
    enum class Kind { Title, Meta, Heading, Paragraph, Table, Figure };
    Kind kind = Kind::Paragraph;
    QString text;   // title, meta, heading, paragraph
    QString style;  // the class: paragraph "note"/"fault"/"answer", table "title-block"
    Row header;     // a table's <thead> row, if any
    QList<Row> rows;
    QByteArray svg;
};

struct Record {
    QString program, caseName;
    QList<Block> blocks;
};

QString unescaped(QStringView s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] != u'&') {
            out += s[i];
            continue;
        }
        const qsizetype semi = s.indexOf(u';', i);
        if (semi < 0) {
            out += s[i];
            continue;
        }
        const QStringView name = s.mid(i + 1, semi - i - 1);
        if (name == u"amp")
            out += u'&';
        else if (name == u"lt")
            out += u'<';
        else if (name == u"gt")
            out += u'>';
        else if (name == u"quot")
            out += u'"';
        else if (name == u"nbsp")
            out += QChar(0xA0);
        else if (name.startsWith(u'#')) {
            bool ok = false;
            const uint code = name.startsWith(u"#x") ? name.mid(2).toUInt(&ok, 16) : name.mid(1).toUInt(&ok, 10);
            if (!ok) {
                out += s[i];
                continue;
            }
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        } else {
            out += s[i];
            continue;
        }
        i = semi;
    }
    return out;
}

QString attribute(QStringView attributes, const QString& name)
{
    const QRegularExpression re(QStringLiteral("\\b%1=\"([^\"]*)\"").arg(name));
    const QRegularExpressionMatch m = re.match(attributes.toString());
    return m.hasMatch() ? unescaped(m.capturedView(1)) : QString();
}

Record readRecord(const QString& html)
{
    Record rec;
    Block table;
    Row row;
    Cell cell;
    QString text;
    bool inTable = false, inHead = false, collecting = false;
    Block::Kind textKind = Block::Kind::Paragraph;
    QString textStyle;

    for (qsizetype i = 0; i < html.size();) {
        if (html[i] != u'<') {
            const qsizetype next = html.indexOf(u'<', i);
            const qsizetype end = next < 0 ? html.size() : next;
            if (collecting)
                text += QStringView(html).mid(i, end - i);
            i = end;
            continue;
        }
        if (QStringView(html).mid(i, 4) == u"<svg") {
            const qsizetype close = html.indexOf(QStringLiteral("</svg>"), i);
            const qsizetype end = close < 0 ? html.size() : close + 6;
            Block figure;
            figure.kind = Block::Kind::Figure;
            figure.svg = QStringView(html).mid(i, end - i).toUtf8();
            rec.blocks.push_back(figure);
            i = end;
            continue;
        }
        const qsizetype gt = html.indexOf(u'>', i);
        if (gt < 0)
            break;
        QStringView tag = QStringView(html).mid(i + 1, gt - i - 1);
        i = gt + 1;
        if (tag.startsWith(u'!'))
            continue;
        const bool closing = tag.startsWith(u'/');
        if (closing)
            tag = tag.mid(1);
        qsizetype nameEnd = 0;
        while (nameEnd < tag.size() && tag[nameEnd].isLetterOrNumber())
            ++nameEnd;
        const QString name = tag.left(nameEnd).toString().toLower();
        const QStringView attributes = tag.mid(nameEnd);

        if (name == u"style" || name == u"title") {
            if (!closing) {  // their text is no part of the page
                const qsizetype close = html.indexOf(QStringLiteral("</") + name, i);
                i = close < 0 ? html.size() : close;
            }
            continue;
        }
        if (name == u"meta" && !closing) {
            const QString what = attribute(attributes, QStringLiteral("name"));
            if (what == u"case-file")
                rec.caseName = attribute(attributes, QStringLiteral("content"));
            if (what == u"program")
                rec.program = attribute(attributes, QStringLiteral("content"));
            continue;
        }
        if (name == u"h1" || name == u"h2" || name == u"p") {
            if (!closing) {
                collecting = true;
                text.clear();
                textStyle = attribute(attributes, QStringLiteral("class"));
                textKind = name == u"h1"          ? Block::Kind::Title
                           : name == u"h2"        ? Block::Kind::Heading
                           : textStyle == u"meta" ? Block::Kind::Meta
                                                  : Block::Kind::Paragraph;
            } else if (collecting) {
                collecting = false;
                Block b;
                b.kind = textKind;
                b.text = unescaped(text).simplified();
                b.style = textStyle;
                rec.blocks.push_back(b);
            }
            continue;
        }
        if (name == u"table") {
            if (!closing) {
                inTable = true;
                table = Block{};
                table.kind = Block::Kind::Table;
                table.style = attribute(attributes, QStringLiteral("class"));
            } else if (inTable) {
                inTable = false;
                rec.blocks.push_back(table);
            }
            continue;
        }
        if (!inTable)
            continue;
        if (name == u"thead") {
            inHead = !closing;
        } else if (name == u"tr") {
            if (!closing)
                row.clear();
            else if (inHead)
                table.header = row;
            else
                table.rows.push_back(row);
        } else if (name == u"th" || name == u"td") {
            if (!closing) {
                collecting = true;
                text.clear();
                cell = Cell{};
                cell.head = name == u"th";
                cell.sign = attribute(attributes, QStringLiteral("class")) == u"sign";
            } else if (collecting) {
                collecting = false;
                cell.text = unescaped(text).simplified();
                row.push_back(cell);
            }
        }
    }
    return rec;
}

// ------------------------------------------------------------------ line breaks
// A line may break at a blank and between two Chinese characters, never inside a
// run of other characters: a number, a symbol with its index, a unit such as
// "W/(m²·K)" stays whole. Closing punctuation stays with what it closes, opening
// punctuation with what it opens.

bool isCjk(char32_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x3000 && c <= 0x303F) || c == 0x201C || c == 0x201D;
}
bool isClosing(QChar c) { return QStringLiteral("，。、；：）」』”！？》").contains(c); }
bool isOpening(QChar c) { return QStringLiteral("（「『“《").contains(c); }

// The text in pieces no line breaks: words, single Chinese characters (with their
// punctuation), and the blanks between them as " ".
QStringList pieces(const QString& text)
{
    QStringList out;
    QString word;
    bool wordIsLatin = false;
    auto flush = [&] {
        if (!word.isEmpty())
            out.push_back(word);
        word.clear();
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.isSpace()) {
            flush();
            out.push_back(QStringLiteral(" "));
            continue;
        }
        const bool cjk = isCjk(c.unicode());
        if (cjk) {
            if (isClosing(c)) {
                word += c;  // joins the piece before it
                continue;
            }
            const bool afterOpening = !word.isEmpty() && isOpening(word.back());
            if (!afterOpening)
                flush();
            word += c;
            wordIsLatin = false;
            continue;
        }
        if (!wordIsLatin && !word.isEmpty() && !isOpening(word.back()))
            flush();
        word += c;
        wordIsLatin = true;
    }
    flush();
    return out;
}

QStringList wrapped(const QString& text, const QFontMetricsF& fm, qreal width)
{
    QStringList lines;
    QString line;
    for (const QString& p : pieces(text)) {
        if (p == u" ") {
            if (!line.isEmpty())
                line += p;
            continue;
        }
        const QString candidate = line + p;
        if (!line.isEmpty() && fm.horizontalAdvance(candidate) > width) {
            lines.push_back(line.trimmed());
            line = p;
        } else {
            line = candidate;
        }
    }
    if (!line.trimmed().isEmpty() || lines.isEmpty())
        lines.push_back(line.trimmed());
    return lines;
}

qreal widestPiece(const QString& text, const QFontMetricsF& fm)
{
    qreal w = 0;
    for (const QString& p : pieces(text))
        w = std::max(w, fm.horizontalAdvance(p));
    return w;
}

bool looksNumeric(const QString& text)
{
    static const QRegularExpression number(QStringLiteral("^[-+−]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?$"));
    return number.match(text).hasMatch();
}

// ------------------------------------------------------------------ the pages

constexpr qreal kDpi = 600;
constexpr qreal kPageWidthMm = 210, kPageHeightMm = 297, kMarginMm = 20;
const QString kFace = QStringLiteral("AR PL UMing CN");

qreal mm(qreal v) { return v * kDpi / 25.4; }

enum class Face { Body, Small, Note, Title, Heading, TableText, TableHead };

struct Item {
    enum class Kind { Text, Line, Fill, Svg };
    Kind kind = Kind::Text;
    QPointF at;  // text: the baseline's start
    QRectF box;  // line: from top-left to bottom-right; fill, svg
    QString text;
    QFont font;
    QColor colour = Qt::black;
    int figure = -1;  // index in the figures
};

class Layout {
public:
    explicit Layout(QPaintDevice* device) : device_(device) { newPage(); }

    void place(const Record& rec)
    {
        for (qsizetype b = 0; b < rec.blocks.size(); ++b) {
            const Block& block = rec.blocks[b];
            if (block.kind == Block::Kind::Heading) {
                // A heading keeps the start of what follows it on its page.
                qreal needed = headingHeight();
                if (b + 1 < rec.blocks.size())
                    needed += firstPieceHeight(rec.blocks[b + 1]);
                if (y_ + needed > bottom())
                    newPage();
            }
            switch (block.kind) {
            case Block::Kind::Title: title(block.text); break;
            case Block::Kind::Meta: centred(block.text, font(Face::Small, 9), QColor(0x33, 0x33, 0x33), mm(2)); break;
            case Block::Kind::Heading: heading(block.text); break;
            case Block::Kind::Paragraph: paragraph(block); break;
            case Block::Kind::Table:
                if (block.style == u"title-block")
                    titleBlock(block);
                else
                    table(block);
                break;
            case Block::Kind::Figure: figure(block.svg); break;
            }
        }
    }

    QList<QList<Item>> pages;
    QList<QByteArray> figures;

private:
    QPaintDevice* device_;
    qreal y_ = 0;

    static qreal left() { return mm(kMarginMm); }
    static qreal width() { return mm(kPageWidthMm - 2 * kMarginMm); }
    static qreal top() { return mm(kMarginMm); }
    static qreal bottom() { return mm(kPageHeightMm - kMarginMm); }

    void newPage()
    {
        pages.push_back({});
        y_ = top();
    }
    void add(Item item) { pages.back().push_back(std::move(item)); }

    QFont font(Face face, qreal points) const
    {
        QFont f(kFace);
        f.setPointSizeF(points);
        f.setBold(face == Face::Title || face == Face::Heading || face == Face::TableHead);
        return f;
    }
    QFontMetricsF metrics(const QFont& f) const { return QFontMetricsF(f, device_); }
    qreal lineHeight(const QFont& f) const { return metrics(f).lineSpacing() * 1.15; }

    void text(const QFont& f, qreal x, qreal top, const QString& s, QColor colour = Qt::black)
    {
        Item item;
        item.kind = Item::Kind::Text;
        item.font = f;
        item.text = s;
        item.colour = colour;
        const QFontMetricsF fm = metrics(f);
        item.at = QPointF(x, top + (lineHeight(f) - fm.height()) / 2 + fm.ascent());
        add(item);
    }
    void line(QPointF a, QPointF b, QColor colour = QColor(0x77, 0x77, 0x77))
    {
        Item item;
        item.kind = Item::Kind::Line;
        item.box = QRectF(a, b);
        item.colour = colour;
        add(item);
    }
    void fill(const QRectF& r, QColor colour)
    {
        Item item;
        item.kind = Item::Kind::Fill;
        item.box = r;
        item.colour = colour;
        add(item);
    }

    void title(const QString& s)
    {
        const QFont f = font(Face::Title, 16);
        centred(s, f, Qt::black, mm(1));
    }
    void centred(const QString& s, const QFont& f, QColor colour, qreal after)
    {
        const QFontMetricsF fm = metrics(f);
        for (const QString& l : wrapped(s, fm, width())) {
            if (y_ + lineHeight(f) > bottom())
                newPage();
            text(f, left() + (width() - fm.horizontalAdvance(l)) / 2, y_, l, colour);
            y_ += lineHeight(f);
        }
        y_ += after;
    }

    qreal headingHeight() const { return mm(5) + lineHeight(font(Face::Heading, 12)) + mm(2.5); }
    void heading(const QString& s)
    {
        const QFont f = font(Face::Heading, 12);
        y_ += mm(5);
        text(f, left(), y_, s);
        y_ += lineHeight(f) + mm(0.8);
        line(QPointF(left(), y_), QPointF(left() + width(), y_), QColor(0x44, 0x44, 0x44));
        y_ += mm(1.7);
    }

    QFont paragraphFont(const Block& b) const
    {
        QFont f = font(b.style == u"note" ? Face::Note : Face::Body, b.style == u"note" ? 9 : 10);
        f.setBold(b.style == u"fault" || b.style == u"answer");
        return f;
    }
    void paragraph(const Block& b)
    {
        const QFont f = paragraphFont(b);
        const QColor colour = b.style == u"fault"  ? QColor(0xa0, 0, 0)
                              : b.style == u"note" ? QColor(0x33, 0x33, 0x33)
                                                   : QColor(Qt::black);
        y_ += mm(1.2);
        for (const QString& l : wrapped(b.text, metrics(f), width())) {
            if (y_ + lineHeight(f) > bottom())
                newPage();
            text(f, left(), y_, l, colour);
            y_ += lineHeight(f);
        }
        y_ += mm(1.2);
    }

    // ---------------------------------------------------------------- tables
    struct Columns {
        QFont body, head;
        QList<qreal> widths;  // with the padding
    };
    static constexpr qreal kPadXMm = 1.4, kPadYMm = 0.7;

    // Columns as wide as their content; where the table is wider than the page, the
    // columns with long texts give way down to their widest unbreakable piece (a
    // cell shorter than 45 mm stays on one line), then the type gets smaller.
    Columns columnsFor(const Block& t) const
    {
        qsizetype n = t.header.size();
        for (const Row& r : t.rows)
            n = std::max(n, r.size());
        Columns c;
        const qreal pad = 2 * mm(kPadXMm);
        QList<qreal> least;
        for (const qreal points : {9.0, 8.0, 7.0, 6.5}) {
            for (const bool wholeCells : {true, false}) {
                c.body = font(Face::TableText, points);
                c.head = font(Face::TableHead, points);
                const QFontMetricsF fb = metrics(c.body), fh = metrics(c.head);
                QList<qreal> natural(n, 0);
                least = QList<qreal>(n, 0);
                auto measure = [&](const Row& r, bool header) {
                    for (qsizetype i = 0; i < r.size(); ++i) {
                        const QFontMetricsF& fm = (header || r[i].head) ? fh : fb;
                        const qreal w = fm.horizontalAdvance(r[i].text);
                        natural[i] = std::max(natural[i], w);
                        const bool whole = wholeCells && !header && w <= mm(45);
                        // A heading keeps at least four characters a line where it can.
                        const qreal heading =
                            header ? std::min(w, fm.horizontalAdvance(QStringLiteral("分段序号"))) : 0;
                        least[i] = std::max({least[i], heading, whole ? w : widestPiece(r[i].text, fm)});
                    }
                };
                measure(t.header, true);
                for (const Row& r : t.rows)
                    measure(r, false);
                const qreal sumNatural = std::accumulate(natural.begin(), natural.end(), 0.0) + pad * n;
                const qreal sumLeast = std::accumulate(least.begin(), least.end(), 0.0) + pad * n;
                c.widths.resize(n);
                if (sumNatural <= width()) {
                    for (qsizetype i = 0; i < n; ++i)
                        c.widths[i] = natural[i] + pad;
                    return c;
                }
                if (sumLeast <= width()) {
                    const qreal share = (width() - sumLeast) / (sumNatural - sumLeast);
                    for (qsizetype i = 0; i < n; ++i)
                        c.widths[i] = least[i] + (natural[i] - least[i]) * share + pad;
                    return c;
                }
            }
        }
        // Still too wide at the smallest type: the columns share the width in
        // proportion to their widest pieces.
        const qreal total = std::accumulate(least.begin(), least.end(), 0.0) + pad * n;
        for (qsizetype i = 0; i < n; ++i)
            c.widths[i] = (least[i] + pad) * width() / total;
        return c;
    }

    struct LaidRow {
        QList<QStringList> lines;
        qreal height = 0;
    };
    LaidRow layRow(const Row& r, const Columns& c, bool header) const
    {
        LaidRow out;
        int most = 1;
        for (qsizetype i = 0; i < r.size(); ++i) {
            const QFont& f = (header || r[i].head) ? c.head : c.body;
            out.lines.push_back(wrapped(r[i].text, metrics(f), c.widths[i] - 2 * mm(kPadXMm) + 0.5));
            most = std::max(most, int(out.lines.back().size()));
        }
        out.height = most * lineHeight(c.body) + 2 * mm(kPadYMm);
        return out;
    }

    void drawRow(const Row& r, const LaidRow& laid, const Columns& c, bool header)
    {
        qreal x = left();
        for (qsizetype i = 0; i < c.widths.size(); ++i) {
            const QRectF box(x, y_, c.widths[i], laid.height);
            const bool head = header || (i < r.size() && r[i].head);
            if (head)
                fill(box, QColor(0xee, 0xee, 0xee));
            line(box.topLeft(), box.topRight());
            line(box.bottomLeft(), box.bottomRight());
            line(box.topLeft(), box.bottomLeft());
            line(box.topRight(), box.bottomRight());
            if (i < r.size()) {
                const QFont& f = head ? c.head : c.body;
                const bool right = !head && looksNumeric(r[i].text);
                qreal ly = y_ + mm(kPadYMm);
                for (const QString& l : laid.lines[i]) {
                    const qreal w = metrics(f).horizontalAdvance(l);
                    text(f, right ? box.right() - mm(kPadXMm) - w : box.left() + mm(kPadXMm), ly, l);
                    ly += lineHeight(c.body);
                }
            }
            x += c.widths[i];
        }
        y_ += laid.height;
    }

    void table(const Block& t)
    {
        const Columns c = columnsFor(t);
        const bool hasHeader = !t.header.isEmpty();
        const LaidRow header = hasHeader ? layRow(t.header, c, true) : LaidRow{};
        y_ += mm(1);
        // The header never stands alone: it starts a page with at least one row.
        const qreal firstRow = t.rows.isEmpty() ? 0 : layRow(t.rows.front(), c, false).height;
        if (y_ + header.height + firstRow > bottom())
            newPage();
        if (hasHeader)
            drawRow(t.header, header, c, true);
        for (const Row& r : t.rows) {
            const LaidRow laid = layRow(r, c, false);
            if (y_ + laid.height > bottom()) {
                newPage();
                if (hasHeader)
                    drawRow(t.header, header, c, true);  // the continued table's header
            }
            drawRow(r, laid, c, false);
        }
        y_ += mm(1.5);
    }

    // 工程名称, 设计, 校核, 日期: the label, then the text or a line to sign on.
    qreal titleBlockHeight(const Block& t) const
    {
        return t.rows.size() * lineHeight(font(Face::Body, 10.5)) * 1.5 + mm(4);
    }
    void titleBlock(const Block& t)
    {
        const QFont label = font(Face::Heading, 10.5), value = font(Face::Body, 10.5);
        const qreal rowHeight = lineHeight(value) * 1.5;
        if (y_ + titleBlockHeight(t) > bottom())
            newPage();
        y_ += mm(2);
        const qreal x0 = left() + mm(25), valueX = x0 + mm(22), lineEnd = x0 + mm(110);
        for (const Row& r : t.rows) {
            if (r.size() < 2)
                continue;
            // A long text takes more lines, each on its own rule.
            const QStringList lines =
                r[1].text.isEmpty() ? QStringList{QString()} : wrapped(r[1].text, metrics(value), lineEnd - valueX);
            text(label, x0, y_ + rowHeight - lineHeight(value) - mm(0.8), r[0].text);
            for (const QString& l : lines) {
                text(value, valueX, y_ + rowHeight - lineHeight(value) - mm(0.8), l);
                line(QPointF(valueX, y_ + rowHeight), QPointF(lineEnd, y_ + rowHeight), Qt::black);
                y_ += rowHeight;
            }
        }
        y_ += mm(2);
    }

    // ---------------------------------------------------------------- figures
    QSizeF figureSize(const QByteArray& svg) const
    {
        QSvgRenderer renderer(svg);
        const QSizeF px = renderer.defaultSize().isValid() ? QSizeF(renderer.defaultSize()) : QSizeF(640, 300);
        // A chart spans the text width; a smaller drawing keeps about 0.35 mm a pixel.
        qreal w = px.width() >= 400 ? width() : std::min(width(), mm(px.width() * 0.35));
        qreal h = w * px.height() / px.width();
        const qreal most = bottom() - top();
        if (h > most) {
            w *= most / h;
            h = most;
        }
        return {w, h};
    }
    void figure(const QByteArray& svg)
    {
        const QSizeF size = figureSize(svg);
        y_ += mm(1.5);
        if (y_ + size.height() > bottom())
            newPage();
        Item item;
        item.kind = Item::Kind::Svg;
        item.box = QRectF(QPointF(left() + (width() - size.width()) / 2, y_), size);
        item.figure = int(figures.size());
        figures.push_back(svg);
        add(item);
        y_ += size.height() + mm(1.5);
    }

    qreal firstPieceHeight(const Block& b) const
    {
        switch (b.kind) {
        case Block::Kind::Paragraph: return 2 * lineHeight(paragraphFont(b)) + mm(2.4);
        case Block::Kind::Table: {
            if (b.style == u"title-block")
                return titleBlockHeight(b);
            const Columns c = columnsFor(b);
            qreal h = mm(1) + (b.header.isEmpty() ? 0 : layRow(b.header, c, true).height);
            for (qsizetype i = 0; i < std::min<qsizetype>(2, b.rows.size()); ++i)
                h += layRow(b.rows[i], c, false).height;
            return h;
        }
        case Block::Kind::Figure: return figureSize(b.svg).height() + mm(3);
        default: return lineHeight(font(Face::Body, 10));
        }
    }
};

// The SVG's text in the record's face, so that the Chinese of labels and legends
// is drawn and embedded like the rest.
QByteArray inRecordFace(QByteArray svg)
{
    svg.replace("font-family=\"sans-serif\"", "font-family=\"" + kFace.toUtf8() + "\"");
    return svg;
}

void paint(QPdfWriter& writer, const Layout& layout, const Record& rec)
{
    QPainter painter(&writer);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont small(kFace);
    small.setPointSizeF(8.5);
    const QFontMetricsF fm(small, &writer);
    const int count = int(layout.pages.size());
    for (int n = 0; n < count; ++n) {
        if (n > 0)
            writer.newPage();
        // Running header and footer, inside the page's margin band.
        painter.setFont(small);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        const qreal headerBase = mm(kMarginMm - 6);
        painter.drawText(QPointF(mm(kMarginMm), headerBase), rec.program);
        const QString caseText =
            QStringLiteral("算例文件：") + (rec.caseName.isEmpty() ? QStringLiteral("（未保存）") : rec.caseName);
        painter.drawText(QPointF(mm(kPageWidthMm - kMarginMm) - fm.horizontalAdvance(caseText), headerBase), caseText);
        painter.setPen(QPen(QColor(0x44, 0x44, 0x44), mm(0.2)));
        painter.drawLine(QPointF(mm(kMarginMm), headerBase + mm(1.5)),
                         QPointF(mm(kPageWidthMm - kMarginMm), headerBase + mm(1.5)));
        const QString footer = QStringLiteral("第 %1 页 共 %2 页").arg(n + 1).arg(count);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        painter.drawText(
            QPointF((mm(kPageWidthMm) - fm.horizontalAdvance(footer)) / 2, mm(kPageHeightMm - kMarginMm + 9)), footer);

        for (const Item& item : layout.pages[n]) {
            switch (item.kind) {
            case Item::Kind::Text:
                painter.setFont(item.font);
                painter.setPen(item.colour);
                painter.drawText(item.at, item.text);
                break;
            case Item::Kind::Line:
                painter.setPen(QPen(item.colour, mm(0.15)));
                painter.drawLine(item.box.topLeft(), item.box.bottomRight());
                break;
            case Item::Kind::Fill: painter.fillRect(item.box, item.colour); break;
            case Item::Kind::Svg: {
                QSvgRenderer renderer(inRecordFace(layout.figures[item.figure]));
                renderer.render(&painter, item.box);
                break;
            }
            }
        }
    }
}

}  // namespace

Result<void> writeRecordPdf(const QString& html, const QString& path)
{
    Record rec = readRecord(html);
    if (rec.program.isEmpty())
        rec.program = QStringLiteral("计算书");

    // The pages are made in memory and then saved whole: an earlier file at the
    // target stays as it was unless every byte of the new one was written.
    QBuffer pages;
    pages.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pages);
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        writer.setResolution(int(kDpi));
        writer.setCreator(rec.program);
        for (const Block& b : rec.blocks)
            if (b.kind == Block::Kind::Title) {
                writer.setTitle(b.text);
                break;
            }
        Layout layout(&writer);
        layout.place(rec);
        paint(writer, layout, rec);
    }
    return saveFile(path, pages.data());
}

std::optional<RecordFormat> recordFormat(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"pdf")
        return RecordFormat::Pdf;
    if (suffix == u"html")
        return RecordFormat::Html;
    return std::nullopt;
}

std::optional<RecordFormat> recordFormat(const std::string& path) { return recordFormat(QString::fromStdString(path)); }

Result<void> writeRecordFile(const std::string& html, const QString& path)
{
    if (recordFormat(path) == RecordFormat::Pdf)
        return writeRecordPdf(QString::fromStdString(html), path);
    return saveFile(path, QByteArrayView(html.data(), qsizetype(html.size())));
}

Result<void> writeBatchRecord(const std::string& path, const std::string& html)
{
    if (recordFormat(path) != RecordFormat::Pdf)
        return common::writeFileAtomically(path, html);
    // The PDF's fonts and drawing need Qt's GUI side; a batch tool has no display,
    // so it gets the offscreen platform, set before the application object exists.
    // Qt's notes about the bare environment (no runtime folder, no session) are no
    // concern of the tool's user: only the tool's own messages reach standard error.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            if (type == QtFatalMsg || type == QtCriticalMsg)
                fprintf(stderr, "%s\n", qPrintable(m));
        });
    std::unique_ptr<QGuiApplication> app;
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "record";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    auto written = writeRecordPdf(QString::fromStdString(html), QString::fromStdString(path));
    qInstallMessageHandler(previous);
    return written;
}

}  // namespace common
