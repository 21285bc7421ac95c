/*
 * Answers point queries from scattered samples kept in a two-level grid. add files each sample
 * under a small location bin and links every new location into a big bin, while the min and max
 * members track the occupied big-bin range. Both queries turn (x, y) into a big-bin index, use gap
 * to skip squares that cannot reach that range, and widen a square through forSquare until they
 * have an answer.
 */
#include "Shared/Numerics/Interpolator3D.h"

#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

Interpolator3D::Interpolator3D(double binSize, double horizontalScale, double verticalScale)
    : m_binSize(binSize)
    , m_bigBinSize(5 * binSize)
    , m_horizontalScale(horizontalScale)
    , m_verticalScale(verticalScale)
{
    if (!(binSize > 0))
        Errors::handle("Interpolator3D bin size must be positive", __LINE__, "Shared/interpolators");
}

bool Interpolator3D::index(double c, double size, int32_t& out)
{
    if (!(size > 0))
        return false;
    // Adding a half before truncating rounds a non-negative c to the nearest bin: with size 10, 14
    // gives bin 1 and 16 gives bin 2.
    const double v = std::trunc(c / size + 0.5);
    // Checked before the cast, because converting an out-of-range double to int32_t is undefined.
    // NaN fails the test as well.
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        return false;
    out = static_cast<int32_t>(v);
    return true;
}

void Interpolator3D::add(double x, double y, double z, double value)
{
    int32_t ix = 0, iy = 0, bx = 0, by = 0;
    // All four indices are worked out before either map is touched, so a rejected sample leaves no
    // empty entry behind.
    if (!index(x, m_binSize, ix) || !index(y, m_binSize, iy) || !index(x, m_bigBinSize, bx) ||
        !index(y, m_bigBinSize, by))
        return;
    // operator[] inserts a null pointer for a new key, so null here means the first sample of this
    // location. Later samples join it without changing its position or its big bin.
    auto& location = m_locations[{ix, iy}];
    if (!location) {
        location = std::make_shared<Interp3D_Location>(x, y, ix, iy);
        auto& big = m_bigBins[{bx, by}];
        if (!big)
            big = std::make_shared<Interp3D_BigBin>(bx * m_bigBinSize, by * m_bigBinSize, bx, by);
        big->m_locations.push_back(location);
        m_bxMin = std::min(m_bxMin, bx);
        m_bxMax = std::max(m_bxMax, bx);
        m_byMin = std::min(m_byMin, by);
        m_byMax = std::max(m_byMax, by);
    }
    location->m_samples.emplace_back(z, value);
}

template <typename Visit>
void Interpolator3D::forSquare(int64_t bx, int64_t by, int64_t t, Visit&& visit) const
{
    const int64_t iLo = std::max<int64_t>(bx - t, m_bxMin);
    const int64_t iHi = std::min<int64_t>(bx + t, m_bxMax);
    const int64_t jLo = std::max<int64_t>(by - t, m_byMin);
    const int64_t jHi = std::min<int64_t>(by + t, m_byMax);
    if (iLo > iHi || jLo > jHi)
        return;
    // The map is ordered by i, then j, so the walk jumps over rows outside the square instead of
    // testing every bin. With i from 1 to 3 and j from 4 to 6, meeting (1, 9) jumps to the first
    // key not below (2, 4).
    auto it = m_bigBins.lower_bound({static_cast<int32_t>(iLo), static_cast<int32_t>(jLo)});
    while (it != m_bigBins.end() && it->first.first <= iHi) {
        const int32_t i = it->first.first;
        if (it->first.second < jLo) {
            it = m_bigBins.lower_bound({i, static_cast<int32_t>(jLo)});
            continue;
        }
        if (it->first.second > jHi) {
            // i + 1 would overflow here, and no later column can exist.
            if (i == INT32_MAX)
                break;
            it = m_bigBins.lower_bound({i + 1, static_cast<int32_t>(jLo)});
            continue;
        }
        visit(*it->second);
        ++it;
    }
}

int64_t Interpolator3D::gap(int64_t bx, int64_t by) const
{
    // Zero inside the occupied range, otherwise the larger of the distances along the two axes:
    // with columns 0 to 10 occupied, a query in column 14 and an occupied row gives 4.
    return std::max({int64_t{0}, m_bxMin - bx, bx - m_bxMax, m_byMin - by, by - m_byMax});
}

double Interpolator3D::interpolate(double x, double y, double z, double defaultValue) const
{
    // With no horizontal scale every weight is 0 and no square would ever answer.
    if (m_bigBins.empty() || !(m_horizontalScale > 0))
        return defaultValue;
    int32_t bx = 0, by = 0;
    if (!index(x, m_bigBinSize, bx) || !index(y, m_bigBinSize, by))
        return defaultValue;
    // Squares that do not reach the occupied range add nothing (H stays 0): skip them.
    const int64_t g = gap(bx, by);
    int64_t t = 2;
    // Rounds up to an even half-width, as t grows by 2 from 2: a gap of 5 or 6 starts at 6.
    if (g > t)
        t = g % 2 ? g + 1 : g;
    for (;; t += 2) {
        // The horizontal reach grows with the square, so all weights change and the sums restart
        // on each pass. At a distance of r a location weighs one half.
        const double r = t * m_horizontalScale;
        const double r2 = r * r;
        double s = 0, w = 0, h = 0;
        forSquare(bx, by, t, [&](const Interp3D_BigBin& big) {
            for (const auto& location : big.m_locations) {
                const double dx = x - location->m_x;
                const double dy = y - location->m_y;
                const double m = 1 / (1 + (dx * dx + dy * dy) / r2);
                // Counted once per location and without the vertical term, so samples far away in
                // z do not make the square grow. As r grows, each weight tends to 1, which ends
                // the loop once a location is inside.
                h += m;
                for (const auto& [zk, vk] : location->m_samples) {
                    const double dz = (z - zk) / m_verticalScale;
                    const double weight = m / (1 + dz * dz);
                    s += vk * weight;
                    w += weight;
                }
            }
        });
        if (h > 0.001)
            return s / w;
    }
}

double Interpolator3D::closest(double x, double y, double z, double defaultValue) const
{
    if (m_bigBins.empty())
        return defaultValue;
    int32_t bx = 0, by = 0;
    if (!index(x, m_bigBinSize, bx) || !index(y, m_bigBinSize, by))
        return defaultValue;
    const int64_t g = gap(bx, by);
    int64_t t = 1;
    // Rounds up to an odd half-width, as t grows by 2 from 1: a gap of 4 or 5 starts at 5.
    if (g > t)
        t = g % 2 ? g : g + 1;
    for (;; t += 2) {
        double best = 1e60;
        double answer = defaultValue;
        bool found = false;
        forSquare(bx, by, t, [&](const Interp3D_BigBin& big) {
            for (const auto& location : big.m_locations) {
                const double dx = x - location->m_x;
                const double dy = y - location->m_y;
                for (const auto& [zk, vk] : location->m_samples) {
                    found = true;
                    // A sample 2 away vertically scores 36 and loses to one 5 away horizontally,
                    // which scores 25.
                    const double dz = 3 * (z - zk);
                    const double d = dz * dz + dx * dx + dy * dy;
                    // On equal distances the sample visited first is kept.
                    if (d < best) {
                        best = d;
                        answer = vk;
                    }
                }
            }
        });
        if (found)
            return answer;
        // Every occupied big bin lies inside the square: nothing more can be found.
        if (bx - t <= m_bxMin && bx + t >= m_bxMax && by - t <= m_byMin && by + t >= m_byMax)
            return defaultValue;
    }
}

} // namespace Velmora
