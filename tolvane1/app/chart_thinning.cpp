/*
 * Walks the sorted points once, collecting each run that shares a column and emitting up to four
 * of its points.
 */
#include "chart_thinning.h"

#include <algorithm>

namespace tolvane1::app {

std::vector<ChartPoint> thinForChart(const std::vector<ChartPoint>& points, std::size_t columns)
{
    if (columns == 0 || points.size() <= 4 * columns)
        return points;
    const double x0 = points.front().x;
    const double span = points.back().x - x0;
    std::vector<ChartPoint> out;
    out.reserve(4 * columns + 1);
    std::size_t i = 0;
    while (i < points.size()) {
        // The last point's quotient equals columns, so min folds it into the last column; a zero
        // span uses column 0 and avoids the division.
        const std::size_t column =
            span > 0 ? std::min(columns - 1, static_cast<std::size_t>((points[i].x - x0) / span * columns)) : 0;
        // The points of this column: [i, j).
        std::size_t j = i + 1;
        std::size_t lo = i, hi = i;
        while (j < points.size()) {
            const std::size_t c =
                span > 0 ? std::min(columns - 1, static_cast<std::size_t>((points[j].x - x0) / span * columns)) : 0;
            if (c != column)
                break;
            if (points[j].y < points[lo].y)
                lo = j;
            if (points[j].y > points[hi].y)
                hi = j;
            ++j;
        }
        // These indices never decrease, so comparing neighbours removes repeats: a lone point
        // gives the same index four times and is kept once.
        std::size_t keep[4] = {i, std::min(lo, hi), std::max(lo, hi), j - 1};
        for (int k = 0; k < 4; ++k)
            if (k == 0 || keep[k] != keep[k - 1])
                out.push_back(points[keep[k]]);
        i = j;
    }
    return out;
}

}  // namespace tolvane1::app
