#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Velmora {

// The (z, value) samples at one (x, y) bin; the position is that of the first sample added.
class Interp3D_Location {
public:
    Interp3D_Location(double x, double y, int ix, int iy) : m_ix(ix), m_iy(iy), m_x(x), m_y(y) {}
    int32_t m_ix = 0;
    int32_t m_iy = 0;
    double m_x = 0;
    double m_y = 0;
    std::vector<std::pair<double, double>> m_samples;
};

// A bin of 5 × 5 location bins, holding the locations that fall in it in the order created.
class Interp3D_BigBin {
public:
    Interp3D_BigBin(double x, double y, int bx, int by) : m_bx(bx), m_by(by), m_x(x), m_y(y) {}
    int32_t m_bx = 0;
    int32_t m_by = 0;
    double m_x = 0;
    double m_y = 0;
    std::vector<std::shared_ptr<Interp3D_Location>> m_locations;
};

// (z, value) samples at scattered (x, y) locations, answered by a distance-weighted average
// in three dimensions. Queries change nothing; an empty interpolator, or one that cannot
// answer, gives the caller's default.
class Interpolator3D {
public:
    // A bin size of 0 or less is reported; such an interpolator holds nothing.
    Interpolator3D(double binSize, double horizontalScale, double verticalScale);

    void add(double x, double y, double z, double value);
    double interpolate(double x, double y, double z, double defaultValue) const;
    // The value of the nearest sample, vertical differences weighing three times.
    double closest(double x, double y, double z, double defaultValue) const;

    double m_binSize = 0;
    double m_bigBinSize = 0;
    double m_horizontalScale = 0;
    double m_verticalScale = 0;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Interp3D_Location>> m_locations;
    std::map<std::pair<int32_t, int32_t>, std::shared_ptr<Interp3D_BigBin>> m_bigBins;

private:
    static bool index(double c, double size, int32_t& out);
    // Every big bin with |i - bx| ≤ t and |j - by| ≤ t, in (i, j) order.
    template <typename Visit>
    void forSquare(int64_t bx, int64_t by, int64_t t, Visit&& visit) const;
    // Half-width from which a square around (bx, by) reaches the occupied big-bin range.
    int64_t gap(int64_t bx, int64_t by) const;

    int32_t m_bxMin = 1000000000;
    int32_t m_bxMax = -1000000000;
    int32_t m_byMin = 1000000000;
    int32_t m_byMax = -1000000000;
};

} // namespace Velmora
