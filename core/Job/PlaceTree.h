#pragma once

// A k-d tree over places, split at the median of the wider side: every place's nearest other
// place in about log(places) steps, whatever the layout (a line along an axis, a grid). The
// places are held by reference and must outlive the tree.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace Velmora {

class PlaceTree {
public:
    explicit PlaceTree(const std::vector<std::pair<double, double>>& at);

    // The distance from place p to the nearest place at least PlaceSet::SamePlace away;
    // infinity when there is none.
    double nearest(size_t p);

    // The distances the searches computed so far.
    int64_t comparisons = 0;

private:
    void build(size_t lo, size_t hi);
    double coordinate(size_t i, int axis) const { return axis == 0 ? m_at[i].first : m_at[i].second; }
    void search(size_t lo, size_t hi, double x, double y, double& best);

    const std::vector<std::pair<double, double>>& m_at;
    std::vector<size_t> m_order;
    std::vector<char> m_axis;
};

} // namespace Velmora
