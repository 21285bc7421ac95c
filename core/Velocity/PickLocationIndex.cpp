#include "Velocity/PickLocationIndex.h"

#include "Velocity/PickCollection.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

PickLocationIndex::PickLocationIndex(PickCollection& collection, double radius)
    : m_collection(collection), m_radius(radius)
{
    for (size_t i = 0; i < m_collection.m_locations.size(); ++i)
        add(i);
}

PickLocationIndex::Cell PickLocationIndex::cellOf(double x, double y) const
{
    // A radius that is not positive finds nothing in the scan either; one cell holds everything.
    // A point that is not finite is never within the radius of anything, wherever it is kept.
    if (!(m_radius > 0))
        return {0, 0};
    const auto index = [this](double v) {
        const double i = std::floor(v / m_radius);
        return std::isfinite(i) ? int64_t(std::clamp(i, -1e15, 1e15)) : int64_t(0);
    };
    return {index(x), index(y)};
}

void PickLocationIndex::add(size_t index)
{
    const auto& l = m_collection.m_locations[index];
    m_cells[cellOf(l->m_x, l->m_y)].push_back(index);
}

std::shared_ptr<PickLocation> PickLocationIndex::location_get(double x, double y)
{
    // Anything closer than the radius lies in the point's cell or one of its eight neighbours.
    const Cell c = cellOf(x, y);
    m_candidates.clear();
    for (int64_t i = -1; i <= 1; ++i)
        for (int64_t j = -1; j <= 1; ++j) {
            const auto it = m_cells.find({c.first + i, c.second + j});
            if (it != m_cells.end())
                m_candidates.insert(m_candidates.end(), it->second.begin(), it->second.end());
        }
    // Collection order, so that equal distances resolve as the scan resolves them.
    std::sort(m_candidates.begin(), m_candidates.end());
    double radius = m_radius;
    std::shared_ptr<PickLocation> found;
    for (size_t k : m_candidates) {
        const auto& l = m_collection.m_locations[k];
        const double d = std::sqrt((x - l->m_x) * (x - l->m_x) + (y - l->m_y) * (y - l->m_y) + 1e-10);
        if (d < radius) {
            radius = d;
            found = l;
        }
    }
    if (found)
        return found;
    auto location = std::make_shared<PickLocation>(x, y, m_collection.m_t0, m_collection.m_dt, m_collection.m_n);
    m_collection.m_locations.push_back(location);
    add(m_collection.m_locations.size() - 1);
    return location;
}

} // namespace Velmora
