#pragma once

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Grids/Interpolator_EmptyGrid_Double.h"

#include <memory>

namespace Velmora {

// The nodes that received a value before the interpolator's last finish. The interpolator keeps
// the mask of an earlier use across clear(), so one that received nothing since gives an
// all-false mask of its size instead.
inline std::shared_ptr<Array_Bool_2D> gravity_dataMask(const Interpolator_EmptyGrid_Double& interpolator)
{
    if (interpolator.m_count > 0 && interpolator.m_dataMask)
        return interpolator.m_dataMask->clone();
    return Array_Bool_2D::instance(interpolator.m_numX, interpolator.m_numY);
}

} // namespace Velmora
