#pragma once

// The distinct places of a set of points: points within SamePlace of one cell of that size are
// one place (a station surveyed twice, co-located receivers). Each place keeps the indices of
// its points in increasing order, so that the first of equals is always the same one.

#include <cstddef>
#include <utility>
#include <vector>

namespace Velmora {

struct PlaceSet {
    static constexpr double SamePlace = 1e-3;

    std::vector<std::pair<double, double>> at;  // one point of each place
    std::vector<std::vector<size_t>> members;   // the points of each place

    static PlaceSet of(const std::vector<std::pair<double, double>>& points);
};

} // namespace Velmora
