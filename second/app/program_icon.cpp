#include "program_icon.h"

#include <QPainter>

namespace second_app {
namespace {

// A 16-colour palette look: navy shell, silver sheet, red tube rims on white.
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
    const qreal s = size / 32.0;
    p.setPen(QPen(kShell, size >= 32 ? 2.0 : 1.0));
    p.setBrush(kSheet);
    p.drawEllipse(QRectF(1.5 * s, 1.5 * s, 29 * s, 29 * s));

    // Tubes on a triangular pitch: 3 rows of 2, 3 and 2 at 32 px; a 2-1-2 cross at 16 px.
    p.setPen(QPen(kTubeRim, 1.0));
    p.setBrush(kTubeBore);
    if (size >= 32) {
        const qreal d = 7.0;
        const qreal rows[3][2] = {{2, 8.5}, {3, 4.5}, {2, 8.5}};  // count, first x
        for (int r = 0; r < 3; ++r) {
            const qreal y = 5.5 + r * 7.5;
            for (int i = 0; i < int(rows[r][0]); ++i)
                p.drawEllipse(QRectF(rows[r][1] + i * 8.0, y, d, d));
        }
    } else {
        const QPoint tubes[] = {{4, 4}, {9, 4}, {6, 7}, {4, 10}, {9, 10}};
        for (const QPoint& t : tubes)
            p.drawRect(QRect(t, QSize(2, 2)));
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

}  // namespace second_app
