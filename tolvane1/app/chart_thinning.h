#pragma once
// Thinning a long curve for the screen: the x range is cut into columns (one a
// pixel or so) and each column keeps its first, lowest, highest and last point in x
// order, so every peak and dip of the full curve still shows.

#include <cstddef>
#include <vector>

namespace tolvane1::app {

struct ChartPoint {
    double x, y;
};

// points sorted by x; at most about 4·columns points come back (all when fewer).
std::vector<ChartPoint> thinForChart(const std::vector<ChartPoint>& points, std::size_t columns);

}  // namespace tolvane1::app
