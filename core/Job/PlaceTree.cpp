/*
 * Finds nearest neighbours with a tree that has no nodes of its own. The constructor permutes
 * m_order so that the middle entry of a range splits it, and the halves on either side are its
 * subtrees. Searches walk the same ranges, so build() and search() must compute the middle alike.
 */
#include "Job/PlaceTree.h"

#include "Job/PlaceSet.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Velmora {

PlaceTree::PlaceTree(const std::vector<std::pair<double, double>>& at) : m_at(at), m_order(at.size())
{
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = i;
    m_axis.assign(at.size(), 0);
    build(0, m_order.size());
}

double PlaceTree::nearest(size_t p)
{
    double best = std::numeric_limits<double>::infinity();
    search(0, m_order.size(), m_at[p].first, m_at[p].second, best);
    return best;
}

// Ranges are half open. A single entry keeps axis 0, which search() never reads.
void PlaceTree::build(size_t lo, size_t hi)
{
    if (hi - lo < 2)
        return;
    double x0 = std::numeric_limits<double>::infinity(), x1 = -x0, y0 = x0, y1 = -x0;
    for (size_t k = lo; k < hi; ++k) {
        const auto& [x, y] = m_at[m_order[k]];
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    const int axis = x1 - x0 >= y1 - y0 ? 0 : 1;
    const size_t mid = lo + (hi - lo) / 2;
    std::nth_element(m_order.begin() + long(lo), m_order.begin() + long(mid), m_order.begin() + long(hi),
                     [&](size_t a, size_t b) { return coordinate(a, axis) < coordinate(b, axis); });
    m_axis[mid] = char(axis);
    build(lo, mid);
    build(mid + 1, hi);
}

void PlaceTree::search(size_t lo, size_t hi, double x, double y, double& best)
{
    if (lo >= hi)
        return;
    const size_t mid = lo + (hi - lo) / 2;
    const size_t i = m_order[mid];
    ++comparisons;
    const double d = std::hypot(m_at[i].first - x, m_at[i].second - y);
    // The lower bound also excludes the queried place itself, at distance 0.
    if (d >= PlaceSet::SamePlace && d < best)
        best = d;
    if (hi - lo == 1)
        return;
    const int axis = m_axis[mid];
    const double diff = (axis == 0 ? x : y) - coordinate(i, axis);
    // The side holding the point first; the other only when it can hold a nearer place.
    if (diff < 0) {
        search(lo, mid, x, y, best);
        // For x values 0, 3 and 10, a search from 0 meets 3 first, finds nothing nearer on the
        // left, and skips 10 because 3 < 3 fails.
        if (-diff < best)
            search(mid + 1, hi, x, y, best);
    } else {
        search(mid + 1, hi, x, y, best);
        if (diff < best)
            search(lo, mid, x, y, best);
    }
}

} // namespace Velmora
