#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora {

// One scattered sample of an Interpolator2D.
class Interp2D_Point {
public:
    Interp2D_Point(double x, double y, double value, double weight) : m_x(x), m_y(y), m_value(value), m_weight(weight) {}
    double m_x = 0;
    double m_y = 0;
    double m_value = 0;
    double m_weight = 0;
};

// One occupied square bin: its indices, its centre and its points in the order added.
class Interp2D_Location {
public:
    Interp2D_Location(double x, double y, int ix, int iy) : m_ix(ix), m_iy(iy), m_x(x), m_y(y) {}
    int32_t m_ix = 0;
    int32_t m_iy = 0;
    double m_x = 0;
    double m_y = 0;
    std::vector<std::shared_ptr<Interp2D_Point>> m_points;
};

// Values at scattered (x, y) points kept in square bins anchored at the origin (bin k covers
// the interval around k × bin size), found through an ordered map of the bin indices. Only
// grows: add is the one change.
class Interpolator2D {
public:
    Interpolator2D(double binSize, double second);

    void add(double x, double y, double value, double weight);

    // The bin index of a coordinate: integer part of (c / bin size + 0.5), toward zero.
    int32_t binIndex(double c) const;

    int64_t m_count = 0;
    double m_binSize = 0;
    double m_second = 0;
    double m_lastDistance = 1e40;
    int32_t m_ixMin = 1000000000;
    int32_t m_ixMax = -1000000000;
    int32_t m_iyMin = 1000000000;
    int32_t m_iyMax = -1000000000;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Interp2D_Location>> m_bins;
};

} // namespace Velmora
