#include "schematic_painter.h"

#include <cmath>
#include <numbers>

#include <QPainter>

namespace second::app {
namespace {

QColor toColor(const second::Rgb& c) { return QColor(c.r, c.g, c.b); }

// A 1-pixel pen strokes QRect(x, y, w, h) on the pixels x … x + w, so a box whose right
// and bottom edges are exclusive becomes (l, t, r − l − 1, b − t − 1).
QRect strokeRect(const second::DrawPrimitive& p)
{
    return QRect(p.left, p.top, p.right - p.left - 1, p.bottom - p.top - 1);
}

// Angle in degrees, counter-clockwise from 3 o'clock, of the point on the box's ellipse
// that lies on the radial from the centre through (x, y). Screen y grows downwards.
double radialAngle(const second::DrawPrimitive& p, int x, int y)
{
    const double cx = (double(p.left) + double(p.right)) / 2.0;
    const double cy = (double(p.top) + double(p.bottom)) / 2.0;
    const double rx = (double(p.right) - double(p.left)) / 2.0;
    const double ry = (double(p.bottom) - double(p.top)) / 2.0;
    // On an ellipse the radial angle differs from the parametric one that Qt's arc uses;
    // scaling by the half-axes turns one into the other.
    return std::atan2(-(y - cy) / ry, (x - cx) / rx) * 180.0 / std::numbers::pi;
}

}  // namespace

ArcAngles arcAngles(const second::DrawPrimitive& arc)
{
    const double start = radialAngle(arc, arc.xStart, arc.yStart);
    double span = radialAngle(arc, arc.xEnd, arc.yEnd) - start;
    while (span <= 0.0)  // same radial for start and end: the whole ellipse
        span += 360.0;
    return {int(std::lround(start * 16.0)), int(std::lround(span * 16.0))};
}

void paintDrawing(QPainter& painter, const std::vector<second::DrawPrimitive>& drawing)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const second::DrawPrimitive& p : drawing) {
        if (p.right <= p.left || p.bottom <= p.top)
            continue;  // empty box: nothing to stroke
        painter.setPen(QPen(toColor(p.pen), 1, Qt::SolidLine));
        painter.setBrush(p.brush ? QBrush(toColor(*p.brush), Qt::SolidPattern) : QBrush(Qt::NoBrush));
        switch (p.kind) {
        case second::DrawPrimitive::Kind::Rect: painter.drawRect(strokeRect(p)); break;
        case second::DrawPrimitive::Kind::Ellipse: painter.drawEllipse(strokeRect(p)); break;
        case second::DrawPrimitive::Kind::Arc: {
            const ArcAngles a = arcAngles(p);
            painter.drawArc(strokeRect(p), a.start16, a.span16);
            break;
        }
        }
    }
    painter.restore();
}

}  // namespace second::app
