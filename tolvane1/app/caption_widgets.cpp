/*
 * Paints the captions of both controls by hand. The label cuts its text into graphemes and gives
 * each an equal slice of its height; the button lets the style draw an empty bevel and then places
 * its wrapped lines on top. Nothing is cached, so each paint works from the current text, font and
 * size. captionLines() returns the same lines that the button paints, so its wrapping can be
 * checked without rendering.
 */
#include "caption_widgets.h"

#include <algorithm>
#include <cmath>

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextBoundaryFinder>
#include <QTextLayout>

namespace tolvane1::app {

namespace {

// The caption's user-perceived characters (a surrogate pair or a base with
// its combining marks counts as one).
QStringList graphemes(const QString& text)
{
    QStringList out;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    // Empty text gives -1 at once, so the list comes back empty.
    while (finder.toNextBoundary() != -1) {
        const qsizetype end = finder.position();
        out << text.mid(start, end - start);
        start = end;
    }
    return out;
}

}  // namespace

void StackedLabel::paintEvent(QPaintEvent*)
{
    // The background is filled by the widget itself (autoFillBackground).
    const QStringList chars = graphemes(text());
    // Also keeps the division by the character count below from dividing by zero.
    if (chars.isEmpty())
        return;
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const double cell = double(height()) / double(chars.size());
    for (qsizetype i = 0; i < chars.size(); ++i) {
        // Both edges come from the same rounded formula, so one cell's bottom is the next one's
        // top. Height 50 with three characters gives edges 0, 17, 33 and 50, with no gap and no
        // pixel lost.
        const int top = int(std::lround(cell * double(i)));
        const int bottom = int(std::lround(cell * double(i + 1)));
        painter.drawText(QRect(0, top, width(), bottom - top), Qt::AlignLeft | Qt::AlignVCenter, chars[i]);
    }
}

QRect WrappingButton::captionRect() const
{
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
}

QStringList WrappingButton::captionLines() const
{
    QTextOption textOption(Qt::AlignHCenter);
    textOption.setWrapMode(QTextOption::WordWrap);
    QTextLayout layout(text(), font());
    layout.setTextOption(textOption);
    const qreal width = captionRect().width();
    QStringList lines;
    layout.beginLayout();
    // createLine() turns invalid once the text is used up. The width must be set before
    // textStart() and textLength() are read, because setting it decides where the line breaks.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Blanks at a break belong to neither line.
        const QString part = text().mid(line.textStart(), line.textLength()).trimmed();
        if (!part.isEmpty())
            lines << part;
    }
    layout.endLayout();
    return lines;
}

void WrappingButton::paintEvent(QPaintEvent*)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // With text and icon removed the style cannot draw its own single-line caption under the
    // wrapped one.
    option.text.clear();
    option.icon = QIcon();
    painter.drawControl(QStyle::CE_PushButton, option);  // bevel and focus frame

    const QStringList lines = captionLines();
    if (lines.isEmpty())
        return;
    const QRect area = captionRect();
    const QFontMetrics metrics(font());
    const int pitch = std::max(metrics.lineSpacing(), int(std::ceil(1.2 * QFontInfo(font()).pixelSize())));
    // Centres the block of lines: height 60 with two lines of pitch 20 starts 10 below the top. A
    // block taller than the area gets a negative offset and sticks out evenly at both ends.
    int top = area.top() + (area.height() - pitch * int(lines.size())) / 2;
    for (const QString& line : lines) {
        style()->drawItemText(&painter, QRect(area.left(), top, area.width(), pitch), Qt::AlignCenter, option.palette,
                              isEnabled(), line, QPalette::ButtonText);
        top += pitch;
    }
}

}  // namespace tolvane1::app
