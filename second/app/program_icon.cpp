#include "program_icon.h"

#include <QPainter>

namespace second::app {
namespace {

// Plain 16-colour palette shades: navy shell, silver sheet, red tube rims on white.
// icons/second.svg draws the same picture for the icon theme.
const QColor kShell(0, 0, 128);
const QColor kSheet(192, 192, 192);
const QColor kTubeRim(255, 0, 0);
const QColor kTubeBore(255, 255, 255);

}  // namespace

QPixmap paintTubeSheetIcon(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing, size >= 32);

    // Shell: a filled circle nearly as large as the icon.
    p.setPen(QPen(kShell, size >= 32 ? 2.0 : 1.0));
    p.setBrush(kSheet);
    if (size >= 32)
        p.drawEllipse(QRectF(1.5, 1.5, 29, 29));
    else
        p.drawEllipse(QRect(1, 1, 13, 13));

    // Tubes on a triangular pitch around the centre: rows of 2, 3 and 2 at 32 px,
    // a five-hole cross at 16 px.
    p.setPen(QPen(kTubeRim, 1.0));
    p.setBrush(kTubeBore);
    if (size >= 32) {
        constexpr qreal d = 6.0;  // tube diameter
        const QPointF centres[] = {{12, 9}, {20, 9}, {8, 16}, {16, 16}, {24, 16}, {12, 23}, {20, 23}};
        for (const QPointF& c : centres)
            p.drawEllipse(QRectF(c.x() - d / 2, c.y() - d / 2, d, d));
    } else {
        const QPoint holes[] = {{4, 4}, {9, 4}, {6, 7}, {4, 9}, {9, 9}};
        for (const QPoint& h : holes)
            p.drawRect(QRect(h, QSize(1, 1)));  // a 2 x 2 red hole
    }
    return pixmap;
}

QIcon programIcon()
{
    QIcon icon;
    icon.addPixmap(paintTubeSheetIcon(32));
    icon.addPixmap(paintTubeSheetIcon(16));
    return icon;
}

}  // namespace second::app
