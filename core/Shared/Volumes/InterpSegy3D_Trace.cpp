/*
 * Builds a trace around shared samples; its weight stays 0 until prepLocation visits it.
 */
#include "Shared/Volumes/InterpSegy3D_Trace.h"

#include "Shared/Arrays/Array_Float_1D.h"

#include <utility>

namespace Velmora {

InterpSegy3D_Trace::InterpSegy3D_Trace(std::shared_ptr<Array_Float_1D> samples, double x, double y, double top,
                                       double step)
    : m_samples(std::move(samples)), m_x(x), m_y(y), m_top(top), m_step(step)
{
}

} // namespace Velmora
