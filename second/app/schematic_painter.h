#pragma once
// Paints the tube-sheet drawing that a design calculation returns: the white square,
// the shell's quarter circle and the tubes, as boxes with exclusive right and bottom
// edges, solid 1-pixel pens, solid brushes, no antialiasing.

#include <vector>

#include "second/calculation.h"

class QPainter;

namespace second::app {

// Start and span of an arc in 1/16 degree, counter-clockwise from the radial through
// (xStart, yStart) to the radial through (xEnd, yEnd) around the box's centre.
struct ArcAngles {
    int start16;
    int span16;
};
ArcAngles arcAngles(const second::DrawPrimitive& arc);

void paintDrawing(QPainter& painter, const std::vector<second::DrawPrimitive>& drawing);

}  // namespace second::app
