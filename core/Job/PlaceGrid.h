#pragma once

// Places by square cells of one tolerance: the places within the tolerance of a point lie in
// the 3 x 3 cells around it. The places are held by reference and must outlive the grid.

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Velmora {

class PlaceGrid {
public:
    PlaceGrid(const std::vector<std::pair<double, double>>& at, double tolerance);

    // (squared distance, place) of the places within the tolerance of (x, y), nearest first.
    std::vector<std::pair<double, size_t>> near(double x, double y) const;

private:
    int64_t index(double v) const;
    static uint64_t key(int64_t i, int64_t j) { return uint64_t(i) * 0x9E3779B97F4A7C15ull ^ uint64_t(j); }

    const std::vector<std::pair<double, double>>& m_at;
    double m_cell;
    std::unordered_map<uint64_t, std::vector<size_t>> m_cells;
};

} // namespace Velmora
