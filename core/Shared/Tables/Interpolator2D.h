#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class Table;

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
// grows: add is the one change. Queries answer -9999 when nothing can be found. nearest()
// writes m_lastDistance, so one object serves one thread at a time.
class Interpolator2D {
public:
    // A bin size of 0 or less is reported; such an interpolator holds nothing.
    Interpolator2D(double binSize, double second);

    // A point whose bin index is not a finite int32 is not added.
    void add(double x, double y, double value, double weight);
    // The live rows (Killed 0, or every row without that column) of a geometry table.
    void add(const std::shared_ptr<Table>& table, const std::string& column);

    // The best point (sum of coordinate differences) of the first square of bins around the
    // query that holds any point; -9999 when empty or beyond 99999 bins.
    double nearest(double x, double y);
    // Average weighted by (R² / (d² + R²))² × point weight over a square grown until it holds
    // min(occupied bins, 20) points; -9999 when empty or past a half-width of 900 bins.
    double inverse_square(double x, double y, double radius) const;
    // Writes nearest() of every row's position into the column, killed rows included.
    void extract(const std::shared_ptr<Table>& table, const std::string& column);

    // The bin index of a coordinate: integer part of (c / bin size + 0.5), toward zero; false
    // when that is not a finite int32 (NaN, huge, or no valid bin size).
    bool binIndex(double c, int32_t& index) const;
    // As above, clamped to ±2·10⁹ (0 without a valid bin size), for callers that only group.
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

private:
    // nearest()'s copy of the bins, made again after adds: every point side by side in the
    // map's (i, j) order and, per bin of the occupied index range, where its points start.
    // Kept only while that range is small beside the point count; else nearest() walks the map.
    struct NearestCells {
        int64_t count = -1; // m_count when made
        int64_t ny = 0;
        std::vector<uint32_t> start; // (nx · ny + 1) offsets, bin (i, j) at (i − m_ixMin) · ny + j − m_iyMin
        std::vector<double> x, y, value;
    };
    NearestCells m_cells;
    void prepareCells();

    // Calls visit(location) for every occupied bin of the square of half-width h around
    // (ix, iy), in (i, j) order: rows of the map clipped to the occupied range, never every
    // index of the square.
    template <typename Visit>
    void forSquare(int64_t ix, int64_t iy, int64_t h, Visit&& visit) const;
};

} // namespace Velmora
