#pragma once

#include <cmath>

namespace Velmora {

// a before b for the surface-wave sorts: numbers ascending, NaN (from a damaged file) after every
// number, so that the ordering stays a strict weak order.
inline bool swi_lessNaNLast(double a, double b)
{
    if (std::isnan(a))
        return false;
    if (std::isnan(b))
        return true;
    return a < b;
}

} // namespace Velmora
