/*
 * Groups points into places by rounding both coordinates to a cell and sorting, so that the points
 * of one cell become neighbours.
 */
#include "Job/PlaceSet.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Velmora {

PlaceSet PlaceSet::of(const std::vector<std::pair<double, double>>& points)
{
    // Cells of SamePlace, clamped so that the rounding is defined however far a point lies.
    const auto cell = [](double v) { return std::llround(std::clamp(v / SamePlace, -9e15, 9e15)); };
    std::vector<std::pair<std::pair<int64_t, int64_t>, size_t>> cells;
    cells.reserve(points.size());
    for (size_t i = 0; i < points.size(); ++i)
        cells.push_back({{cell(points[i].first), cell(points[i].second)}, i});
    // Sorts by cell, then by index, so each place is represented by its lowest index. For example,
    // 4.9996 and 5.0004 both round to cell 5000.
    std::sort(cells.begin(), cells.end());
    PlaceSet out;
    for (size_t k = 0; k < cells.size(); ++k) {
        if (k == 0 || cells[k].first != cells[k - 1].first) {
            out.at.push_back(points[cells[k].second]);
            out.members.emplace_back();
        }
        out.members.back().push_back(cells[k].second);
    }
    return out;
}

} // namespace Velmora
