#pragma once
// The tube-sheet schematic drawn after a design calculation: a white 250 px
// square in the top-right corner of the client area, the quarter of the
// shell's circle that lies in it, and the tubes of one quarter of the sheet
// in the aligned or staggered arrangement.

#include <vector>

#include "second/calculation.h"

namespace second {

inline constexpr int kClientHeight = 752;                   // client area height, px
inline constexpr int kSchematicSize = 250;                  // side of the white square, px
inline constexpr int kTubeDiameter = 20;                    // px
inline constexpr double kLargestShellRadius = 1'000'000.0;  // px; beyond it only the square

// Shell radius in pixels for row number z: 25 (z − 1) + 40.
double shellRadius(double z);

// The primitives in drawing order, for row number z, the arrangement and the
// client width Rx. Tubes lying wholly right of or below the client area are
// left out; with z not finite or a radius above 1 000 000 px only the square.
std::vector<DrawPrimitive> tubeSheetDrawing(double z, Arrangement arrangement, int clientWidth);

}  // namespace second
