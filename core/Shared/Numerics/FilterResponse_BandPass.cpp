/*
 * Computes a trapezoid gain per frequency from four corners. The setter forces the corners into
 * rising order, and the response relies on that order to pick a ramp and divide by its width.
 */
#include "Shared/Numerics/FilterResponse_BandPass.h"

#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* const kSource = "Shared/filter";
constexpr float kSeparation = 0.01f;
constexpr float kTolerance = 0.001f;
} // namespace

FilterResponse_BandPass::FilterResponse_BandPass()
{
    m_changed = true;
}

bool FilterResponse_BandPass::setCorners(float f1, float f2, float f3, float f4)
{
    // A NaN or infinite corner would make the gain of every frequency bin undefined.
    if (!std::isfinite(f1) || !std::isfinite(f2) || !std::isfinite(f3) || !std::isfinite(f4)) {
        Errors::handle("bad corner", __LINE__, kSource);
        return false;
    }
    // Compared before the corners are overwritten. Smaller differences are still stored, though
    // the result is false, as it is for a refused corner.
    m_changed = std::fabs(m_corner1 - f1) > kTolerance || std::fabs(m_corner2 - f2) > kTolerance ||
                std::fabs(m_corner3 - f3) > kTolerance || std::fabs(m_corner4 - f4) > kTolerance;
    m_corner1 = f1 > 0.0f ? f1 : 0.0f;
    // Each corner is pushed above the one already adjusted: 10, 5, 5, 20 becomes about 10, 10.01,
    // 10.02, 20.
    m_corner2 = std::max(f2, m_corner1 + kSeparation);
    m_corner3 = std::max(f3, m_corner2 + kSeparation);
    m_corner4 = std::max(f4, m_corner3 + kSeparation);
    return m_changed;
}

float FilterResponse_BandPass::response(float f)
{
    if (f <= m_corner1 || f >= m_corner4)
        return 0.0f;
    if (f >= m_corner2 && f <= m_corner3)
        return 1.0f;
    if (f >= m_corner1 && f <= m_corner2)
        return (f - m_corner1) / (m_corner2 - m_corner1);
    // With corners 35 and 45.55, f = 40 gives 5.55 / 10.55, about 0.53.
    if (f >= m_corner3 && f <= m_corner4)
        return (m_corner4 - f) / (m_corner4 - m_corner3);
    // A NaN frequency fails every comparison above and ends here.
    Errors::handle("Should not reach here ", __LINE__, kSource);
    return 0.0f;
}

} // namespace Velmora
