/*
 * Lays a record out on A4 pages and writes it as PDF, and picks the writer for PDF, HTML or plain
 * text from a path's suffix. fromDocument turns the document into Qt blocks, Layout measures them
 * and places text, lines and figures page by page as Items, and paint then draws those Items
 * without deciding any break. Because layout ends before painting starts, the footers can give the
 * page count, and recordPages can report the breaks without painting. Charts and drawings are held
 * as pointers into the caller's document, which must outlive the layout and the painting.
 */
#include "common/record_pdf.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <new>
#include <numeric>

#include <QBuffer>
#include <QColor>
#include <QCoreApplication>
#include <QFileInfo>
#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include "common/save_file.h"
#include "common/whole_file.h"

namespace common {

namespace {

// ------------------------------------------------------------------ the blocks
// What the page layout places, taken from the record's document: the names
// column the HTML page keeps for batch users is left out, number columns are set
// right.

struct Cell {
    // Already simplified for table cells, and drawn with the fonts that layRow and drawRow choose
    // from head.
    QString text;
    bool head = false;   // a caption cell set like a header
    bool sign = false;   // an empty line to sign on
    bool right = false;  // a number
};
using Row = QList<Cell>;

struct Block {
    enum class Kind { Title, Meta, Heading, Paragraph, Table, TitleBlock, Figure };
    Kind kind = Kind::Paragraph;
    QString text;   // title, meta, heading, paragraph
    QString style;  // paragraph: "note", "fault", "answer"
    Row header;     // a table's header row, if any
    QList<Row> rows;
    // Points into the document passed to fromDocument and owns nothing.
    const record::Block* figure = nullptr;  // a chart or a drawing
    bool keepWithNext = false;
};

struct Record {
    QString title, program, caseName;
    QList<Block> blocks;
};

// The size is passed along, so a NUL inside the text does not cut it short.
QString qs(const std::string& s) { return QString::fromUtf8(s.data(), qsizetype(s.size())); }

// A value that is a number alone (as engineerNumber writes it) or the dash that
// stands for one, set right; words and sentences (a material's name) stay left.
bool isNumber(const QString& text)
{
    // All of these are single UTF-16 units, so a test per QChar is enough, where isNumberText in
    // the HTML output has to match byte sequences. Both accept the same characters and should be
    // changed together, or a column would be aligned differently in the two outputs.
    static const QString kNumberChars = QStringLiteral("0123456789.-+×⁰¹²³⁴⁵⁶⁷⁸⁹⁻");
    if (text == u"—")
        return true;
    return !text.isEmpty() && text[0] != u'.' &&
           std::all_of(text.begin(), text.end(), [](QChar c) { return kNumberChars.contains(c); });
}

// The blocks a record starts with before the document's own: title, program
// line, title block.
constexpr int kPrefaceBlocks = 3;

// Pushes the three preface blocks and then exactly one block for each block of the document, even
// an empty one. Layout relies on this when it subtracts kPrefaceBlocks to get the document's own
// index.
Record fromDocument(const record::Document& d)
{
    Record rec;
    rec.title = qs(d.title);
    // The fallback serves the running header and the PDF's creator entry; the program line under
    // the title shows the name as given, even if empty.
    rec.program = d.program.empty() ? QStringLiteral("计算书") : qs(d.program);
    rec.caseName = qs(d.caseName);
    Block title;
    title.kind = Block::Kind::Title;
    title.text = rec.title;
    rec.blocks.push_back(title);
    Block meta;
    meta.kind = Block::Kind::Meta;
    meta.text = QStringLiteral("程序：%1　版本：%2　日期：%3").arg(qs(d.program), qs(d.version), qs(d.date));
    rec.blocks.push_back(meta);
    Block signing;
    signing.kind = Block::Kind::TitleBlock;
    // Must stay a named local, because the list below keeps its address.
    const std::string day = d.date.substr(0, d.date.find(' '));
    const std::pair<const char*, const std::string*> rows[] = {
        {"工程名称", &d.fields.project}, {"设计", &d.fields.designer}, {"校核", &d.fields.checker}, {"日期", &day}};
    for (const auto& [label, text] : rows)
        signing.rows.push_back({Cell{QString::fromUtf8(label), true}, Cell{qs(*text), false, text->empty()}});
    rec.blocks.push_back(signing);

    // Taken by reference, since a figure's block stores the address of b; a copy would be gone
    // after each turn of the loop.
    for (const record::Block& b : d.blocks) {
        Block out;
        out.keepWithNext = b.keepWithNext;
        switch (b.kind) {
        case record::Block::Kind::Heading:
            out.kind = Block::Kind::Heading;
            out.text = qs(b.text);
            break;
        case record::Block::Kind::Paragraph:
            out.kind = Block::Kind::Paragraph;
            out.text = qs(b.text);
            out.style = qs(b.style);
            break;
        case record::Block::Kind::KeyValues:
        case record::Block::Kind::Table: {
            out.kind = Block::Kind::Table;
            const bool keyValues = b.kind == record::Block::Kind::KeyValues;
            // Holds the columns' indices in the document, so the same index finds the heading, the
            // kind and the cell even with a names column left out before it.
            QList<std::size_t> shown;
            for (std::size_t i = 0; i < b.columns.size(); ++i)
                if (b.columns[i].kind != record::ColumnKind::Name)
                    shown.push_back(i);
            // Key and value pairs keep an empty header, which table() takes as no header row.
            if (!keyValues)
                for (std::size_t i : shown)
                    out.header.push_back(Cell{qs(b.columns[i].heading), true});
            for (const auto& r : b.rows) {
                Row row;
                for (std::size_t i : shown) {
                    // A row shorter than the columns is filled with empty cells. simplified()
                    // turns line ends and runs of blanks into single blanks, so a cell wraps only
                    // by its width.
                    Cell c{i < r.size() ? qs(r[i]).simplified() : QString()};
                    c.head = keyValues && i == 0;
                    c.right = b.columns[i].kind == record::ColumnKind::Value && isNumber(c.text);
                    row.push_back(c);
                }
                out.rows.push_back(row);
            }
            break;
        }
        case record::Block::Kind::Chart:
        case record::Block::Kind::Drawing:
            out.kind = Block::Kind::Figure;
            out.figure = &b;
            break;
        }
        rec.blocks.push_back(out);
    }
    return rec;
}

// The size of a chart or drawing in its own pixels.
QSizeF pixelSize(const record::Block& b);

// ------------------------------------------------------------------ line breaks
// A line may break at a blank and between two Chinese characters, never inside a
// run of other characters: a number, a symbol with its index, a unit such as
// "W/(m²·K)" stays whole. Closing punctuation stays with what it closes, opening
// punctuation with what it opens.

bool isCjk(char32_t c)
{
    // Gets one UTF-16 unit at a time. Halves of a surrogate pair lie outside these ranges, so such
    // characters count as a run of other characters and are kept together. The curly quotes are
    // listed so that the punctuation rules see them.
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x3000 && c <= 0x303F) || c == 0x201C || c == 0x201D;
}
bool isClosing(QChar c) { return QStringLiteral("，。、；：）」』”！？》").contains(c); }
bool isOpening(QChar c) { return QStringLiteral("（「『“《").contains(c); }

// The text in pieces no line breaks: words, single Chinese characters (with their
// punctuation), and the blanks between them as " ".
QStringList pieces(const QString& text)
{
    // For "数（W/m）值" the result is "数", "（W/m）" and "值": the bracket starts a piece, the Latin run
    // joins it because it follows an opening mark, and the closing bracket joins that run.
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
        // Line ends count as blanks here, so they do not force a new line in the output. Each
        // blank gives its own piece.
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
            // Without this test an opening mark could be left at a line's end, with the character
            // it opens on the next line.
            const bool afterOpening = !word.isEmpty() && isOpening(word.back());
            if (!afterOpening)
                flush();
            word += c;
            wordIsLatin = false;
            continue;
        }
        // The step from Chinese to Latin text is a place to break; within a Latin run the flag is
        // set and nothing is flushed.
        if (!wordIsLatin && !word.isEmpty() && !isOpening(word.back()))
            flush();
        word += c;
        wordIsLatin = true;
    }
    flush();
    return out;
}

// Fills each line with as many pieces as fit and returns the lines trimmed. The font metrics must
// come from the device painted on, or the lines will not have the width measured here.
QStringList wrapped(const QString& text, const QFontMetricsF& fm, qreal width)
{
    QStringList lines;
    QString line;
    for (const QString& p : pieces(text)) {
        if (p == u" ") {
            // A blank is added without measuring, as it is trimmed if the line ends there. At a
            // line's start it is dropped.
            if (!line.isEmpty())
                line += p;
            continue;
        }
        const QString candidate = line + p;
        if (fm.horizontalAdvance(candidate) <= width) {
            line = candidate;
            continue;
        }
        // The piece does not fit behind what is there, so the line is closed and the piece is
        // tried again on an empty one.
        if (!line.trimmed().isEmpty())
            lines.push_back(line.trimmed());
        line.clear();
        if (fm.horizontalAdvance(p) <= width) {
            line = p;
            continue;
        }
        // A run longer than a whole line (a drawing code, a name without blanks)
        // breaks where the line ends, between any two characters.
        for (qsizetype i = 0; i < p.size(); ++i) {
            // A surrogate pair is taken as two units, since a break between its halves would leave
            // two invalid characters.
            const qsizetype n = p[i].isHighSurrogate() && i + 1 < p.size() ? 2 : 1;
            const QString next = line + p.mid(i, n);
            // A line takes at least one character even if that alone is too wide; without the test
            // for an empty line a very narrow column would yield empty lines.
            if (!line.isEmpty() && fm.horizontalAdvance(next) > width) {
                lines.push_back(line);
                line = p.mid(i, n);
            } else {
                line = next;
            }
            i += n - 1;
        }
    }
    // At least one line comes back, so an empty text still takes up the height of a line in a
    // table row.
    if (!line.trimmed().isEmpty() || lines.isEmpty())
        lines.push_back(line.trimmed());
    return lines;
}

// The least width at which wrapped breaks no piece apart; zero for an empty text.
qreal widestPiece(const QString& text, const QFontMetricsF& fm)
{
    qreal w = 0;
    for (const QString& p : pieces(text))
        w = std::max(w, fm.horizontalAdvance(p));
    return w;
}

// ------------------------------------------------------------------ the pages

constexpr qreal kDpi = 600;
// The text area is what the margins leave: 170 mm by 257 mm.
constexpr qreal kPageWidthMm = 210, kPageHeightMm = 297, kMarginMm = 20;
const QString kFace = QStringLiteral("AR PL UMing CN");

// Layout positions are device units counted from the paper's corner, about 23.6 to a millimetre.
// This holds only for a writer set to kDpi with zero page margins, as both callers of Layout set
// it up.
qreal mm(qreal v) { return v * kDpi / 25.4; }

enum class Face { Body, Small, Note, Title, Heading, TableText, TableHead };

// One thing to draw, with its position settled. A page's items are painted in the order they were
// added, so a later one covers an earlier one.
struct Item {
    enum class Kind { Text, Line, Fill, Figure };
    Kind kind = Kind::Text;
    QPointF at;  // text: the baseline's start
    QRectF box;  // line: from top-left to bottom-right; fill, figure
    QString text;
    QFont font;
    QColor colour = Qt::black;
    int figure = -1;  // index in the figures
};

class Layout {
public:
    // The first page is opened here because the other members write to the last page without
    // asking whether there is one. The device needs its resolution set beforehand, as text is
    // measured on it from the first block on.
    explicit Layout(QPaintDevice* device) : device_(device) { newPage(); }

    void place(const Record& rec)
    {
        for (qsizetype b = 0; b < rec.blocks.size(); ++b) {
            const Block& block = rec.blocks[b];
            // The title, program line and title block get -3, -2 and -1, so a negative number
            // marks a piece that is not from the document's own blocks.
            block_ = int(b) - kPrefaceBlocks;
            if (block.keepWithNext) {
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
            case Block::Kind::Table: table(block); break;
            case Block::Kind::TitleBlock: titleBlock(block); break;
            case Block::Kind::Figure: figure(*block.figure); break;
            }
        }
    }

    QList<QList<Item>> pages;
    QList<const record::Block*> figures;
    QList<QList<PagePiece>> pieces;  // what each page holds, block by block

private:
    QPaintDevice* device_;
    qreal y_ = 0;
    int block_ = -1;  // the document's block being placed

    static qreal left() { return mm(kMarginMm); }
    static qreal width() { return mm(kPageWidthMm - 2 * kMarginMm); }
    static qreal top() { return mm(kMarginMm); }
    static qreal bottom() { return mm(kPageHeightMm - kMarginMm); }

    // The two lists grow together, because add() writes to the last entry of both.
    void newPage()
    {
        pages.push_back({});
        pieces.push_back({});
        y_ = top();
    }
    // Judged by what was placed and not by y_, since a table moves y_ down by its leading gap
    // before it asks.
    bool atPageTop() const { return pages.back().isEmpty(); }
    // Every item passes through here, which lets the reported extents follow the drawing: each one
    // widens its block's entry on the current page, in millimetres.
    void add(Item item)
    {
        QList<PagePiece>& page = pieces.back();
        QRectF extent = item.box.normalized();
        if (item.kind == Item::Kind::Text) {
            const QFontMetricsF fm = metrics(item.font);
            // A text's position is its baseline, so the box reaches up by the ascent and down by
            // the descent.
            extent = QRectF(item.at.x(), item.at.y() - fm.ascent(), 0, fm.ascent() + fm.descent());
        }
        if (item.kind == Item::Kind::Text)
            extent.setWidth(metrics(item.font).horizontalAdvance(item.text));
        const double top = extent.top() * 25.4 / kDpi, bottom = extent.bottom() * 25.4 / kDpi;
        const double right = extent.right() * 25.4 / kDpi;
        // A block carried over a page break finds no entry of its own on the new page and gets a
        // second one there, with its row count starting at zero.
        if (page.isEmpty() || page.back().block != block_)
            page.push_back({block_, 0, top, bottom, right});
        page.back().top = std::min(page.back().top, top);
        page.back().bottom = std::max(page.back().bottom, bottom);
        page.back().right = std::max(page.back().right, right);
        pages.back().push_back(std::move(item));
    }

    // The face decides only whether the type is bold; the size comes from the caller.
    QFont font(Face face, qreal points) const
    {
        QFont f(kFace);
        f.setPointSizeF(points);
        f.setBold(face == Face::Title || face == Face::Heading || face == Face::TableHead);
        return f;
    }
    // Measured on the output device, so that widths are in the same units as the positions.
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
        // The line is 1.15 times the font's spacing. What exceeds the font's height is split above
        // and below the text, then the ascent leads down to the baseline.
        item.at = QPointF(x, top + (lineHeight(f) - fm.height()) / 2 + fm.ascent());
        add(item);
    }
    void line(QPointF a, QPointF b, QColor colour = QColor(0x77, 0x77, 0x77))
    {
        Item item;
        item.kind = Item::Kind::Line;
        // A level or upright line makes a box without height or width. That is enough, since
        // paint() reads its two corners back as the end points.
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
    // The page end is checked for each line, so a long title may run on to the next page. The gap
    // asked for follows the last line only.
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

    // Must equal what heading() uses up: 5 mm above, the line, then 0.8 mm to the rule and 1.7 mm
    // below it, which make the 2.5 here.
    qreal headingHeight() const { return mm(5) + lineHeight(font(Face::Heading, 12)) + mm(2.5); }
    void heading(const QString& s)
    {
        const QFont f = font(Face::Heading, 12);
        // Makes no page check of its own; place() has made the room when the block is marked to
        // keep with the next.
        y_ += mm(5);
        text(f, left(), y_, s);
        y_ += lineHeight(f) + mm(0.8);
        line(QPointF(left(), y_), QPointF(left() + width(), y_), QColor(0x44, 0x44, 0x44));
        y_ += mm(1.7);
    }

    // Shared with firstPieceHeight, so the room kept for a paragraph is measured in the type it is
    // set in.
    QFont paragraphFont(const Block& b) const
    {
        QFont f = font(b.style == u"note" ? Face::Note : Face::Body, b.style == u"note" ? 9 : 10);
        f.setBold(b.style == u"fault" || b.style == u"answer" || b.style == u"warning");
        return f;
    }
    void paragraph(const Block& b)
    {
        const QFont f = paragraphFont(b);
        const bool warning = b.style == u"warning";
        const QColor colour = b.style == u"fault" || warning ? QColor(0xa0, 0, 0)
                              : b.style == u"note"           ? QColor(0x33, 0x33, 0x33)
                                                             : QColor(Qt::black);
        // A warning stands in a frame, its lines inset from it.
        const qreal inset = warning ? mm(2) : 0;
        y_ += mm(1.2);
        const qreal frameTop = y_;
        y_ += inset / 2;
        // The width is less by the inset on both sides, which keeps the text off the frame's right
        // edge as well as its left.
        for (const QString& l : wrapped(b.text, metrics(f), width() - 2 * inset)) {
            if (y_ + lineHeight(f) > bottom())
                newPage();
            text(f, left() + inset, y_, l, colour);
            y_ += lineHeight(f);
        }
        y_ += inset / 2;
        if (warning) {
            // Drawn after the text because only then is its lower edge known.
            const QRectF frame(QPointF(left(), frameTop), QPointF(left() + width(), y_));
            line(frame.topLeft(), frame.topRight(), colour);
            line(frame.bottomLeft(), frame.bottomRight(), colour);
            line(frame.topLeft(), frame.bottomLeft(), colour);
            line(frame.topRight(), frame.bottomRight(), colour);
            y_ += mm(1);
        }
        // With the gap above it this makes the 2.4 mm that firstPieceHeight adds for a paragraph.
        y_ += mm(1.2);
    }

    // ---------------------------------------------------------------- tables
    struct Columns {
        QFont body, head;
        // One width for each column of the longest row, padding on both sides included. drawRow
        // uses it as it stands and layRow takes the padding off for wrapping.
        QList<qreal> widths;  // with the padding
    };
    static constexpr qreal kPadXMm = 1.4, kPadYMm = 0.7;

    // Columns as wide as their content; where the table is wider than the page, the
    // columns with long texts give way down to their widest unbreakable piece (a
    // cell shorter than 45 mm stays on one line), then the type gets smaller.
    Columns columnsFor(const Block& t) const
    {
        // Rows may differ in length, so the longest one, header included, sets the number of
        // columns.
        qsizetype n = t.header.size();
        for (const Row& r : t.rows)
            n = std::max(n, r.size());
        Columns c;
        const qreal pad = 2 * mm(kPadXMm);
        QList<qreal> least;
        // Eight attempts in order of preference: at each size first with short cells kept on one
        // line, then with every cell free to wrap, and only then the next smaller type. The first
        // that fits is returned.
        for (const qreal points : {9.0, 8.0, 7.0, 6.5}) {
            for (const bool wholeCells : {true, false}) {
                c.body = font(Face::TableText, points);
                c.head = font(Face::TableHead, points);
                const QFontMetricsF fb = metrics(c.body), fh = metrics(c.head);
                QList<qreal> natural(n, 0);
                least = QList<qreal>(n, 0);
                // Gathers two widths for each column: natural holds every text on one line, least
                // is how far the column may shrink in this attempt. Captions are measured in the
                // head font, as they are drawn.
                auto measure = [&](const Row& r, bool header) {
                    for (qsizetype i = 0; i < r.size(); ++i) {
                        const QFontMetricsF& fm = (header || r[i].head) ? fh : fb;
                        const qreal w = fm.horizontalAdvance(r[i].text);
                        natural[i] = std::max(natural[i], w);
                        const bool whole = wholeCells && !header && w <= mm(45);
                        // A heading keeps at least four characters a line where it can.
                        const qreal heading =
                            header ? std::min(w, fm.horizontalAdvance(QStringLiteral("分段序号"))) : 0;
                        // For a short heading the four-character width is capped at the heading's
                        // own, so it does not widen the column for nothing.
                        least[i] = std::max({least[i], heading, whole ? w : widestPiece(r[i].text, fm)});
                    }
                };
                measure(t.header, true);
                for (const Row& r : t.rows)
                    measure(r, false);
                const qreal sumNatural = std::accumulate(natural.begin(), natural.end(), 0.0) + pad * n;
                const qreal sumLeast = std::accumulate(least.begin(), least.end(), 0.0) + pad * n;
                c.widths.resize(n);
                // The table fits as it is and stays narrower than the page, with no stretching.
                if (sumNatural <= width()) {
                    for (qsizetype i = 0; i < n; ++i)
                        c.widths[i] = natural[i] + pad;
                    return c;
                }
                if (sumLeast <= width()) {
                    // Each column gets its least width and the same share of what it lacks. With
                    // 170 mm to fill, a least sum of 120 and a natural one of 220, the share is
                    // 0.5, and a column between 20 and 60 gets 40. The divisor is positive, as the
                    // natural sum exceeds the page and the least one does not.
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
        // The widths add up to the full text width again. Columns are now narrower than their
        // widest pieces, so wrapped breaks inside them. The least widths are those of the last
        // attempt, at 6.5 points.
        for (qsizetype i = 0; i < n; ++i)
            c.widths[i] = (least[i] + pad) * width() / total;
        return c;
    }

    struct LaidRow {
        // One list of lines for each cell the row has, in the row's order, so drawRow can use the
        // same index for both.
        QList<QStringList> lines;
        qreal height = 0;
    };
    LaidRow layRow(const Row& r, const Columns& c, bool header) const
    {
        LaidRow out;
        int most = 1;
        for (qsizetype i = 0; i < r.size(); ++i) {
            const QFont& f = (header || r[i].head) ? c.head : c.body;
            // The half unit of slack keeps a text in a column of exactly its natural width on one
            // line, where rounding might otherwise wrap it.
            out.lines.push_back(wrapped(r[i].text, metrics(f), c.widths[i] - 2 * mm(kPadXMm) + 0.5));
            most = std::max(most, int(out.lines.back().size()));
        }
        // The height follows the cell with the most lines. Head cells count in body line heights
        // too, as drawRow steps by the same amount.
        out.height = most * lineHeight(c.body) + 2 * mm(kPadYMm);
        return out;
    }

    void drawRow(const Row& r, const LaidRow& laid, const Columns& c, bool header)
    {
        qreal x = left();
        // Runs over the columns and not the cells, so a short row still gets its empty boxes.
        for (qsizetype i = 0; i < c.widths.size(); ++i) {
            const QRectF box(x, y_, c.widths[i], laid.height);
            const bool head = header || (i < r.size() && r[i].head);
            // The shading has to be added before the borders and the text, or it would cover them.
            if (head)
                fill(box, QColor(0xee, 0xee, 0xee));
            line(box.topLeft(), box.topRight());
            line(box.bottomLeft(), box.bottomRight());
            line(box.topLeft(), box.bottomLeft());
            line(box.topRight(), box.bottomRight());
            if (i < r.size()) {
                const QFont& f = head ? c.head : c.body;
                const bool right = !head && r[i].right;
                qreal ly = y_ + mm(kPadYMm);
                for (const QString& l : laid.lines[i]) {
                    // Each line is measured by itself, so all lines of a wrapped number end at the
                    // same right edge.
                    const qreal w = metrics(f).horizontalAdvance(l);
                    text(f, right ? box.right() - mm(kPadXMm) - w : box.left() + mm(kPadXMm), ly, l);
                    ly += lineHeight(c.body);
                }
            }
            x += c.widths[i];
        }
        y_ += laid.height;
        // The borders added above have made the block's entry on this page. Headers are not
        // counted, so a repeated header does not change the number of rows reported.
        if (!header)
            ++pieces.back().back().rows;
    }

    // The rows a table keeps together at its start: two, or all of a table of three
    // (two and then one would leave a row alone on the next page).
    static qsizetype keptRows(const Block& t) { return t.rows.size() <= 3 ? t.rows.size() : 2; }

    void table(const Block& t)
    {
        const Columns c = columnsFor(t);
        const bool hasHeader = !t.header.isEmpty();
        const LaidRow header = hasHeader ? layRow(t.header, c, true) : LaidRow{};
        y_ += mm(1);
        QList<LaidRow> laid;
        // All rows are measured before any is drawn, because the loop below looks one row ahead.
        for (const Row& r : t.rows)
            laid.push_back(layRow(r, c, false));
        // The header never stands alone: it starts a page with the first rows.
        qreal start = header.height;
        for (qsizetype i = 0; i < keptRows(t); ++i)
            start += laid[i].height;
        // At the top of a page a break would gain nothing and leave an empty page behind, even
        // where the first rows are taller than a page.
        if (y_ + start > bottom() && !atPageTop())
            newPage();
        if (hasHeader)
            drawRow(t.header, header, c, true);
        int onThisPage = 0;
        // Take ten rows with eight placed here: if the ninth fits but the tenth does not, both
        // move on. The demand for two rows on this page keeps this from leaving a single row
        // behind instead.
        for (qsizetype i = 0; i < t.rows.size(); ++i) {
            // No row alone at the top of a page: the last one takes the one before
            // it along when this page has rows enough to give one.
            const bool lastAlone =
                i + 2 == t.rows.size() && onThisPage >= 2 && y_ + laid[i].height + laid[i + 1].height > bottom();
            if (y_ + laid[i].height > bottom() || lastAlone) {
                newPage();
                onThisPage = 0;
                if (hasHeader)
                    drawRow(t.header, header, c, true);  // the continued table's header
            }
            drawRow(t.rows[i], laid[i], c, false);
            ++onThisPage;
        }
        y_ += mm(1.5);
    }

    // 工程名称, 设计, 校核, 日期: the label, then the text or a line to sign on.
    qreal titleBlockHeight(const Block& t) const
    {
        // One line of one and a half line heights for each row, plus the 2 mm that titleBlock adds
        // above and below.
        return t.rows.size() * lineHeight(font(Face::Body, 10.5)) * 1.5 + mm(4);
    }
    void titleBlock(const Block& t)
    {
        const QFont label = font(Face::Heading, 10.5), value = font(Face::Body, 10.5);
        const qreal rowHeight = lineHeight(value) * 1.5;
        if (y_ + titleBlockHeight(t) > bottom())
            newPage();
        y_ += mm(2);
        // In millimetres from the paper's edge the labels start at 45, the texts at 67, and the
        // rules end at 155, so a text wraps at 88 mm.
        const qreal x0 = left() + mm(25), valueX = x0 + mm(22), lineEnd = x0 + mm(110);
        for (const Row& r : t.rows) {
            if (r.size() < 2)
                continue;
            // A long text takes more lines, each on its own rule.
            const QStringList lines =
                r[1].text.isEmpty() ? QStringList{QString()} : wrapped(r[1].text, metrics(value), lineEnd - valueX);
            // Set once for each row, beside the first line. Labels and texts both stand 0.8 mm
            // clear of the rule below them.
            text(label, x0, y_ + rowHeight - lineHeight(value) - mm(0.8), r[0].text);
            // An empty text was given as one empty line, so the loop still runs once and draws the
            // rule to sign on.
            for (const QString& l : lines) {
                text(value, valueX, y_ + rowHeight - lineHeight(value) - mm(0.8), l);
                line(QPointF(valueX, y_ + rowHeight), QPointF(lineEnd, y_ + rowHeight), Qt::black);
                y_ += rowHeight;
            }
        }
        y_ += mm(2);
    }

    // ---------------------------------------------------------------- figures
    QSizeF figureSize(const record::Block& b) const
    {
        const QSizeF px = pixelSize(b);
        // A chart spans the text width; a smaller drawing keeps about 0.35 mm a pixel.
        qreal w = px.width() >= 400 ? width() : std::min(width(), mm(px.width() * 0.35));
        // A drawing 300 pixels wide becomes 105 mm wide, and the height follows from the pixel
        // ratio.
        qreal h = w * px.height() / px.width();
        const qreal most = bottom() - top();
        // Both sides shrink by one factor, so the shape is kept and the picture is no taller than
        // the 257 mm of a page.
        if (h > most) {
            w *= most / h;
            h = most;
        }
        return {w, h};
    }
    // A chart or drawing moves whole to the next page when the rest of this one is
    // too short.
    void figure(const record::Block& b)
    {
        const QSizeF size = figureSize(b);
        y_ += mm(1.5);
        if (y_ + size.height() > bottom())
            newPage();
        Item item;
        item.kind = Item::Kind::Figure;
        item.box = QRectF(QPointF(left() + (width() - size.width()) / 2, y_), size);
        // Taken before the append, so it is the index the figure is about to get; paint() looks
        // the block up by it.
        item.figure = int(figures.size());
        figures.push_back(&b);
        add(item);
        y_ += size.height() + mm(1.5);
    }

    // How much of a block must fit under a heading for the two to share a page. It has to follow
    // the gaps and fonts of the drawing functions; if one of those changes, this changes with it.
    qreal firstPieceHeight(const Block& b) const
    {
        switch (b.kind) {
        // Room for two lines is asked even when the paragraph has only one.
        case Block::Kind::Paragraph: return 2 * lineHeight(paragraphFont(b)) + mm(2.4);
        case Block::Kind::Table: {
            // The widths are worked out again when the table is placed, with the same result, as
            // they depend only on the block and the device.
            const Columns c = columnsFor(b);
            qreal h = mm(1) + (b.header.isEmpty() ? 0 : layRow(b.header, c, true).height);
            for (qsizetype i = 0; i < keptRows(b); ++i)
                h += layRow(b.rows[i], c, false).height;
            return h;
        }
        case Block::Kind::TitleBlock: return titleBlockHeight(b);
        case Block::Kind::Figure: return figureSize(*b.figure).height() + mm(3);
        default: return lineHeight(font(Face::Body, 10));
        }
    }
};

// ------------------------------------------------------------------ charts and drawings
// Drawn with the painter in the figure's own pixels, scaled into its box: the same
// geometry as the HTML page's inline SVG.

constexpr qreal kChartLeft = 62, kChartRight = 16, kChartTop = 14, kChartBottom = 44, kLegendRow = 16;

// Includes the legend's rows, counted as lineChart counts them. Sizes below 1 are raised to 1,
// because figureSize and paintFigure divide by them.
QSizeF pixelSize(const record::Block& b)
{
    if (b.kind == record::Block::Kind::Drawing)
        return QSizeF(std::max(1, b.drawing.width), std::max(1, b.drawing.height));
    const qreal legend = kLegendRow * qreal(b.chart.series.size() + (b.chart.hasLimit ? 1 : 0));
    return QSizeF(std::max(1, b.chart.width), std::max(1, b.chart.height) + legend);
}

// Qt knows colour names and the # forms, but not CSS functions such as rgb(); what it cannot read
// is drawn black.
QColor qcolour(const std::string& css)
{
    const QColor c = QColor::fromString(QString::fromStdString(css));
    return c.isValid() ? c : QColor(Qt::black);
}

// Expects a painter already moved and scaled so that one unit is one chart pixel. The numbers
// match those in lineChart, and a change to one picture has to be made in the other as well.
void paintChart(QPainter& painter, const record::Chart& chart)
{
    const qreal w = chart.width, plotW = w - kChartLeft - kChartRight;
    const qreal plotH = chart.height - kChartTop - kChartBottom;
    const record::ChartAxes a = record::chartAxes(chart);
    auto px = [&](double x) { return kChartLeft + (x - a.xmin) / (a.xmax - a.xmin) * plotW; };
    auto py = [&](double y) { return kChartTop + (a.ymax - y) / (a.ymax - a.ymin) * plotH; };
    QFont f(kFace);
    // A pixel size, not points, so the type scales with the chart and its widths come out in chart
    // units.
    f.setPixelSize(11);
    painter.setFont(f);
    const QFontMetricsF fm(f, painter.device());
    // drawText starts at the left end of the baseline, so centring and right alignment are done by
    // moving the start. This stands for the text-anchor values in the SVG.
    auto label = [&](qreal x, qreal baseline, const QString& s, Qt::Alignment align) {
        const qreal tw = fm.horizontalAdvance(s);
        const qreal x0 = align == Qt::AlignHCenter ? x - tw / 2 : align == Qt::AlignRight ? x - tw : x;
        painter.drawText(QPointF(x0, baseline), s);
    };
    const QPen grid(QColor(0xdd, 0xdd, 0xdd), 0.5), ink(Qt::black, 1);
    // The same end test and ceiling as in the SVG, so both pictures show the same ticks.
    for (int i = 0; i <= 100; ++i) {
        const double x = a.xmin + i * a.xstep;
        if (x > a.xmax + a.xstep * 1e-9)
            break;
        painter.setPen(grid);
        painter.drawLine(QPointF(px(x), kChartTop + plotH), QPointF(px(x), kChartTop));
        painter.setPen(ink);
        label(px(x), kChartTop + plotH + 14, qs(record::tickText(x)), Qt::AlignHCenter);
    }
    for (int i = 0; i <= 100; ++i) {
        const double y = a.ymin + i * a.ystep;
        if (y > a.ymax + a.ystep * 1e-9)
            break;
        painter.setPen(grid);
        painter.drawLine(QPointF(kChartLeft, py(y)), QPointF(kChartLeft + plotW, py(y)));
        painter.setPen(ink);
        label(kChartLeft - 4, py(y) + 4, qs(record::tickText(y)), Qt::AlignRight);
    }
    // The frame comes after the grid, so the pale lines do not run over its edges.
    painter.setPen(ink);
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(kChartLeft, kChartTop, plotW, plotH));
    label(kChartLeft + plotW / 2, kChartTop + plotH + 32, qs(chart.xLabel), Qt::AlignHCenter);
    painter.save();
    // The origin moves to the label's centre before the turn, so that the text rotates about its
    // own middle. Restoring the painter then undoes both for the legend.
    painter.translate(14, kChartTop + plotH / 2);
    painter.rotate(-90);
    label(0, 0, qs(chart.yLabel), Qt::AlignHCenter);
    painter.restore();

    qreal legendY = chart.height + 2;
    for (const record::Series& s : chart.series) {
        QPolygonF line;
        // Points that are not finite are left out, as chartAxes leaves them out of the ranges.
        for (std::size_t i = 0; i < s.x.size() && i < s.y.size(); ++i)
            if (std::isfinite(s.x[i]) && std::isfinite(s.y[i]))
                line << QPointF(px(s.x[i]), py(s.y[i]));
        painter.setPen(QPen(qcolour(s.colour), 1.5));
        painter.drawPolyline(line);
        painter.setPen(QPen(qcolour(s.colour), 2));
        painter.drawLine(QPointF(kChartLeft, legendY + 6), QPointF(kChartLeft + 24, legendY + 6));
        painter.setPen(ink);
        label(kChartLeft + 30, legendY + 10, qs(s.name), Qt::AlignLeft);
        legendY += kLegendRow;
    }
    if (chart.hasLimit && std::isfinite(chart.limit)) {
        QPen dashed(QColor(0xc0, 0, 0), 1);
        // Qt counts dashes in pen widths. At a width of 1 they equal the 6 and 3 of the SVG; a
        // wider pen would stretch them.
        dashed.setDashPattern({6, 3});
        painter.setPen(dashed);
        painter.drawLine(QPointF(kChartLeft, py(chart.limit)), QPointF(kChartLeft + plotW, py(chart.limit)));
        painter.drawLine(QPointF(kChartLeft, legendY + 6), QPointF(kChartLeft + 24, legendY + 6));
        painter.setPen(ink);
        label(kChartLeft + 30, legendY + 10, qs(chart.limitLabel), Qt::AlignLeft);
    }
}

// Shapes are drawn in list order, later ones on top. Their right and bottom edges are exclusive: a
// shape from 10 to 20 is stroked from 10.5 to 19.5, through the centres of its first and last
// pixels.
void paintDrawing(QPainter& painter, const record::Drawing& drawing)
{
    // Brings the drawing's own left edge to the box's. The clip is set after it, so it is given in
    // the shapes' coordinates; paintFigure's restore ends both.
    painter.translate(-drawing.x, 0);
    painter.setClipRect(QRectF(drawing.x, 0, drawing.width, drawing.height));
    for (const record::Shape& p : drawing.shapes) {
        if (p.right <= p.left || p.bottom <= p.top)
            continue;  // nothing to stroke, as on screen
        // The mask brings each part into 0 to 255, the range a QColor takes.
        painter.setPen(QPen(QColor(p.pen.r & 0xff, p.pen.g & 0xff, p.pen.b & 0xff), 1));
        painter.setBrush(p.brush ? QBrush(QColor(p.brush->r & 0xff, p.brush->g & 0xff, p.brush->b & 0xff))
                                 : QBrush(Qt::NoBrush));
        // The stroke runs through the centres of the edge pixels.
        const QRectF box(QPointF(p.left + 0.5, p.top + 0.5), QPointF(p.right - 0.5, p.bottom - 0.5));
        switch (p.kind) {
        case record::Shape::Kind::Rect: painter.drawRect(box); break;
        case record::Shape::Kind::Ellipse: painter.drawEllipse(box); break;
        case record::Shape::Kind::Arc: {
            // The angles arrive in radians and drawArc wants whole sixteenths of a degree: a
            // quarter turn of π/2 becomes 1440.
            const auto [a0, span] = record::arcAngles(p);
            constexpr double kSixteenthsOfDegree = 16 * 180 / 3.14159265358979323846;
            painter.drawArc(box, int(std::lround(a0 * kSixteenthsOfDegree)),
                            int(std::lround(span * kSixteenthsOfDegree)));
            break;
        }
        }
    }
}

void paintFigure(QPainter& painter, const record::Block& b, const QRectF& box)
{
    const QSizeF px = pixelSize(b);
    painter.save();
    painter.translate(box.topLeft());
    // figureSize has kept the pixel ratio, so both factors are equal and circles stay round. The
    // scale follows the move, as the box's corner is given in device units.
    painter.scale(box.width() / px.width(), box.height() / px.height());
    if (b.kind == record::Block::Kind::Chart)
        paintChart(painter, b.chart);
    else
        paintDrawing(painter, b.drawing);
    painter.restore();
}

// Draws a finished layout and changes nothing in it. Header and footer are not among the items, so
// they do not appear in the extents that recordPages reports.
void paint(QPainter& painter, QPdfWriter& writer, const Layout& layout, const Record& rec)
{
    painter.setRenderHint(QPainter::Antialiasing);
    QFont small(kFace);
    small.setPointSizeF(8.5);
    const QFontMetricsF fm(small, &writer);
    const int count = int(layout.pages.size());
    for (int n = 0; n < count; ++n) {
        // The writer starts with a page open, so a new one is asked for only between pages; asking
        // before the first would put an empty page in front.
        if (n > 0)
            writer.newPage();
        // Running header and footer, inside the page's margin band.
        painter.setFont(small);
        painter.setPen(QColor(0x33, 0x33, 0x33));
        // The text's baseline lies 14 mm below the paper's top and its rule at 15.5 mm, clear of
        // the content that starts at 20. The footer's baseline is at 286 mm.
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
                // Items carry their own font and colour, so what the header or the item before
                // left set in the painter does not matter.
                painter.setPen(item.colour);
                painter.drawText(item.at, item.text);
                break;
            case Item::Kind::Line:
                painter.setPen(QPen(item.colour, mm(0.15)));
                painter.drawLine(item.box.topLeft(), item.box.bottomRight());
                break;
            case Item::Kind::Fill: painter.fillRect(item.box, item.colour); break;
            case Item::Kind::Figure: paintFigure(painter, *layout.figures[item.figure], item.box); break;
            }
        }
    }
}

}  // namespace

Result<void> writeRecordPdf(const record::Document& document, const QString& path)
{
    // Lives to the end of the call, since the layout and the painting read from it. Its figures
    // still point into the document.
    const Record rec = fromDocument(document);

    // The pages are made in memory and then saved whole: an earlier file at the
    // target stays as it was unless every byte of the new one was written.
    QBuffer pages;
    pages.open(QIODevice::WriteOnly);
    {
        // The writer lives in this inner scope so that it is gone, and the file complete in the
        // buffer, before the bytes are handed to saveFile.
        auto writer = std::make_unique<QPdfWriter>(&pages);
        writer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                          QPageLayout::Millimeter));
        // Has to come before the layout, which measures its text on this writer at this
        // resolution.
        writer->setResolution(int(kDpi));
        writer->setCreator(rec.program);
        writer->setTitle(rec.title);
        Layout layout(writer.get());
        layout.place(rec);
        // Memory that runs out while the pages are painted must not unwind through
        // the painter: ending it writes the file's tail, which Qt's PDF engine cannot
        // do with no memory left. The painter and its writer are then left as they
        // are, and the want of memory goes on to the caller.
        auto painter = std::make_unique<QPainter>(writer.get());
        try {
            paint(*painter, *writer, layout, rec);
        } catch (const std::bad_alloc&) {
            // release() gives up ownership without running a destructor, so neither object is
            // touched again while the exception passes through. Both are leaked on purpose.
            [[maybe_unused]] QPainter* abandonedPainter = painter.release();
            [[maybe_unused]] QPdfWriter* abandonedWriter = writer.release();
            throw;
        }
        // Ends the painting while the writer and its buffer are still there.
        painter.reset();
    }
    return saveFile(path, pages.data());
}

// Runs the same layout as writeRecordPdf but paints nothing; the writer serves only to measure
// text. Page size, margins and resolution must be kept equal to those there, or the breaks
// reported would differ from the file's.
std::vector<std::vector<PagePiece>> recordPages(const record::Document& document)
{
    const Record rec = fromDocument(document);
    QBuffer sink;
    sink.open(QIODevice::WriteOnly);
    QPdfWriter writer(&sink);
    writer.setPageLayout(
        QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
    writer.setResolution(int(kDpi));
    Layout layout(&writer);
    layout.place(rec);
    std::vector<std::vector<PagePiece>> out;
    for (const QList<PagePiece>& page : layout.pieces)
        out.emplace_back(page.begin(), page.end());
    return out;
}

// Looks at what follows the last dot, in any case: "a.b.PDF" is a PDF. Another suffix, "htm" among
// them, or none at all gives nullopt, and the callers decide what that means.
std::optional<RecordFormat> recordFormat(const QString& path)
{
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == u"pdf")
        return RecordFormat::Pdf;
    if (suffix == u"html")
        return RecordFormat::Html;
    if (suffix == u"txt")
        return RecordFormat::Text;
    return std::nullopt;
}

std::optional<RecordFormat> recordFormat(const std::string& path) { return recordFormat(QString::fromStdString(path)); }

// A path whose suffix is not known gets HTML. Text and HTML are rendered to a string first and
// then handed to saveFile whole, as the PDF is.
Result<void> writeRecordFile(const record::Document& document, const QString& path)
{
    const auto format = recordFormat(path);
    if (format == RecordFormat::Pdf)
        return writeRecordPdf(document, path);
    const std::string text = format == RecordFormat::Text ? record::renderText(document) : record::renderHtml(document);
    return saveFile(path, QByteArrayView(text.data(), qsizetype(text.size())));
}

// Text and HTML are written at once and need no application object; only a PDF goes on to the Qt
// setup. An unknown suffix is written as HTML, as in writeRecordFile.
Result<void> writeBatchRecord(const std::string& path, const record::Document& document)
{
    const auto format = recordFormat(path);
    if (format == RecordFormat::Text)
        return common::writeFileAtomically(path, record::renderText(document));
    if (format != RecordFormat::Pdf)
        return common::writeFileAtomically(path, record::renderHtml(document));
    // The PDF's fonts and drawing need Qt's GUI side; a batch tool has no display,
    // so it gets the offscreen platform, set before the application object exists.
    // Qt's notes about the bare environment (no runtime folder, no session) are no
    // concern of the tool's user: only the tool's own messages reach standard error.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
            // Warnings and notes are dropped while the PDF is being made; critical and fatal
            // messages still get through.
            if (type == QtFatalMsg || type == QtCriticalMsg)
                fprintf(stderr, "%s\n", qPrintable(m));
        });
    std::unique_ptr<QGuiApplication> app;
    // An application that already exists is used as it is, and its platform is left alone. One
    // made here lasts until the function returns.
    if (!QCoreApplication::instance()) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        // QGuiApplication keeps a reference to argc and the argv pointer for as long as it lives,
        // so both are static. The name is an array because argv holds pointers to writable
        // characters.
        static int argc = 1;
        static char name[] = "record";
        static char* argv[] = {name, nullptr};
        app = std::make_unique<QGuiApplication>(argc, argv);
    }
    auto written = writeRecordPdf(document, QString::fromStdString(path));
    // The caller's handler is put back once the PDF is done, before the application made here goes
    // away.
    qInstallMessageHandler(previous);
    return written;
}

}  // namespace common
