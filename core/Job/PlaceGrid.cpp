/*
 * Buckets places into square cells as wide as the tolerance, so that a lookup tests the places of
 * nine cells instead of the whole list.
 */
#include "Job/PlaceGrid.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

// The tolerance must be above zero, because index() divides by it.
PlaceGrid::PlaceGrid(const std::vector<std::pair<double, double>>& at, double tolerance) : m_at(at), m_cell(tolerance)
{
    for (size_t i = 0; i < at.size(); ++i)
        m_cells[key(index(at[i].first), index(at[i].second))].push_back(i);
}

std::vector<std::pair<double, size_t>> PlaceGrid::near(double x, double y) const
{
    std::vector<std::pair<double, size_t>> out;
    const int64_t i = index(x), j = index(y);
    // With a tolerance of 10, x = 19 is in cell 1, and cells 0 to 2 span 0 to 30, which covers 9
    // to 29.
    for (int64_t a = i - 1; a <= i + 1; ++a)
        for (int64_t b = j - 1; b <= j + 1; ++b) {
            const auto it = m_cells.find(key(a, b));
            if (it == m_cells.end())
                continue;
            for (size_t k : it->second) {
                const double dx = m_at[k].first - x, dy = m_at[k].second - y;
                const double d2 = dx * dx + dy * dy;
                // Drops places in the corners of the nine cells, and those of a distant cell that
                // shares a key.
                if (d2 <= m_cell * m_cell)
                    out.push_back({d2, k});
            }
        }
    std::sort(out.begin(), out.end());
    return out;
}

int64_t PlaceGrid::index(double v) const
{
    // Far outside every cell: clamped, so that the conversion is defined.
    return static_cast<int64_t>(std::floor(std::clamp(v / m_cell, -1e15, 1e15)));
}

} // namespace Velmora
