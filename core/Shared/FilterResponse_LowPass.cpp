/*
 * Gives a gain of 1 up to the pass corner, falling linearly to 0 at the stop corner.
 */
#include "Shared/FilterResponse_LowPass.h"

#include <algorithm>

namespace Velmora {

FilterResponse_LowPass::FilterResponse_LowPass()
{
    m_changed = true;
}

void FilterResponse_LowPass::setCorners(float a, float b)
{
    m_changed = true;
    m_passCorner = std::min(a, b);
    // Equal corners still get a ramp: 30 and 30 become 30 and 30.01.
    m_stopCorner = std::max(std::max(a, b), m_passCorner + 0.01f);
}

float FilterResponse_LowPass::response(float f)
{
    if (f <= m_passCorner)
        return 1.0f;
    if (f >= m_stopCorner)
        return 0.0f;
    return (m_stopCorner - f) / (m_stopCorner - m_passCorner);
}

} // namespace Velmora
