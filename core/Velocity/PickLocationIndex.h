#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace Velmora {

class PickCollection;
class PickLocation;

// PickCollection::location_get for many calls on one radius: the collection's locations sorted
// into square cells of the radius, so a look-up reads only the 3 × 3 cells around the point.
// It returns what location_get returns (the nearest closer than the radius, the first of equals
// in collection order, else a new location appended), provided locations reach the collection
// only through this index while it is used.
class PickLocationIndex {
public:
    PickLocationIndex(PickCollection& collection, double radius);

    std::shared_ptr<PickLocation> location_get(double x, double y);

private:
    using Cell = std::pair<int64_t, int64_t>;
    struct CellHash {
        size_t operator()(const Cell& c) const { return std::hash<int64_t>()(c.first * 1000003 ^ c.second); }
    };
    Cell cellOf(double x, double y) const;
    void add(size_t index);

    PickCollection& m_collection;
    double m_radius;
    std::unordered_map<Cell, std::vector<size_t>, CellHash> m_cells;
    std::vector<size_t> m_candidates;
};

} // namespace Velmora
