#include "Shared/Numerics/FilterResponse_LowPass.h"

#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* const kSource = "Shared/filter";
} // namespace

FilterResponse_LowPass::FilterResponse_LowPass()
{
    m_changed = true;
}

void FilterResponse_LowPass::setCorners(float a, float b)
{
    // A NaN or infinite corner would make the gain of every frequency bin undefined.
    if (!std::isfinite(a) || !std::isfinite(b)) {
        Errors::handle("bad corner", __LINE__, kSource);
        return;
    }
    m_changed = true;
    m_passCorner = std::min(a, b);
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
