#include "Shared/Arrays/Tools_Array_Float_1D.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Event.h"

namespace Velmora {

Tools_Array_Float_1D::Tools_Array_Float_1D() = default;

void Tools_Array_Float_1D::computePeakEvents()
{
    m_events.clear();
    if (!m_array || m_array->m_length < 3)
        return;
    const float* v = m_array->m_data;
    const uint64_t n = m_array->m_length;
    for (uint64_t i = 1; i + 1 < n; ++i) {
        const float left = v[i - 1];
        const float b = v[i];
        const float right = v[i + 1];
        // A flat top of two samples gives two events, one from each side.
        if (!(b > 0.0f) || !isPeak(left, b, right))
            continue;
        const double position = static_cast<double>(i) + (static_cast<double>(left) - right) /
                                                             (2.0 * (static_cast<double>(left) + right - 2.0 * b));
        const double time = position * m_sampleInterval + m_startTime;
        m_events.push_back(std::make_shared<Event>(static_cast<int32_t>(i), static_cast<float>(position),
                                                   static_cast<float>(time), b));
    }
}

void Tools_Array_Float_1D::computeAllEvents()
{
    computePeakEvents();
}

} // namespace Velmora
