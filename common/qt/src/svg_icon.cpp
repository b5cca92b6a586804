/*
 * Rasterises an SVG into square, transparent images, one for each requested size, and gathers
 * those that succeed in a QIcon, which stays null when none does.
 */
#include "common/svg_icon.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace common {

QImage renderSvgIcon(const QString& path, int size)
{
    QSvgRenderer renderer(path);
    // A null image is the sign of failure that svgIcon() looks for and skips.
    if (!renderer.isValid() || size <= 0)
        return {};
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, size, size));
    painter.end();
    return image;
}

QIcon svgIcon(const QString& path, std::initializer_list<int> sizes)
{
    QIcon icon;
    for (int size : sizes) {
        const QImage image = renderSvgIcon(path, size);
        if (!image.isNull())
            icon.addPixmap(QPixmap::fromImage(image));
    }
    return icon;
}

}  // namespace common
