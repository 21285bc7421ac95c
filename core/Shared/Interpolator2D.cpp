/*
 * Sorts scattered samples into square bins. add turns each coordinate into a bin index through
 * binIndex, widens the index bounds and appends the sample to its bin, which is made on first use.
 */
#include "Shared/Interpolator2D.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

Interpolator2D::Interpolator2D(double binSize, double second) : m_binSize(binSize), m_second(second) {}

int32_t Interpolator2D::binIndex(double c) const
{
    // A non-positive bin size would make every index infinite: everything goes to bin 0.
    if (!(m_binSize > 0))
        return 0;
    const double v = std::trunc(c / m_binSize + 0.5);
    // Written as a negated test so that NaN lands here too; the cast below would be undefined for
    // it.
    if (!(v > -2.0e9))
        return -2000000000;
    if (v > 2.0e9)
        return 2000000000;
    return static_cast<int32_t>(v);
}

void Interpolator2D::add(double x, double y, double value, double weight)
{
    const int32_t ix = binIndex(x);
    const int32_t iy = binIndex(y);
    m_ixMin = std::min(m_ixMin, ix);
    m_ixMax = std::max(m_ixMax, ix);
    m_iyMin = std::min(m_iyMin, iy);
    m_iyMax = std::max(m_iyMax, iy);
    auto& bin = m_bins[{ix, iy}];
    if (!bin)
        bin = std::make_shared<Interp2D_Location>(ix * m_binSize, iy * m_binSize, ix, iy);
    bin->m_points.push_back(std::make_shared<Interp2D_Point>(x, y, value, weight));
    ++m_count;
}

} // namespace Velmora
