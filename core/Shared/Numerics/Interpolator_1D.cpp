/*
 * Reads a regularly sampled function by linear interpolation between the two samples around x,
 * holding the end values outside the axis.
 */
#include "Shared/Numerics/Interpolator_1D.h"

#include "Shared/Arrays/Array_Float_1D.h"

#include <cmath>

namespace Velmora {

Interpolator_1D::Interpolator_1D(int n, double top, double step)
    : m_n(n > 0 ? n : 0)
    , m_top(top)
    , m_step(step)
{
    m_values = Array_Float_1D::instance(static_cast<uint64_t>(m_n));
    if (m_n > 0)
        m_values->confirm_length(static_cast<uint64_t>(m_n));
    m_bottom = top - (m_n - 1) * step;
}

float Interpolator_1D::get(double x)
{
    if (m_n < 1)
        return 0;
    const float* v = m_values->m_data;
    // The negated test sends NaN to the first sample too.
    if (!(x < m_top))
        return v[0];
    if (x <= m_bottom)
        return v[m_n - 1];
    // With top 100 and step 10, x = 75 gives t = 2.5: half of v[2] plus half of v[3].
    const double t = (m_top - x) / m_step;
    const double k = std::trunc(t);
    // Guards the read of v[i + 1] when rounding puts t at the last sample.
    if (!(k + 1 < m_n))
        return v[m_n - 1];
    const int32_t i = static_cast<int32_t>(k);
    const float f = static_cast<float>(t - k);
    return v[i] * (1 - f) + v[i + 1] * f;
}

} // namespace Velmora
